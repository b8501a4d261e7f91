#include "framework/lua/LuaHolder.h"

#include "framework/app/lua/AppBindings.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/Log.h"
#include "framework/app/Timer.h"
#include "framework/lua/ScriptCall.h"

namespace {

using luabind::object;
using wf::Timer;

// A callback is a function's name or the function itself; anything else makes a
// timer that fires into nothing, so say so.
void checkCallback(const char* factory, const object& callback)
{
    const int type = luabind::type(callback);
    if (type != LUA_TSTRING && type != LUA_TFUNCTION) {
        PH_LOG(1) << factory << ": the callback is neither a function nor a function name ("
                  << lua_typename(callback.interpreter(), type) << ")";
    }
}

// The timer holds the only reference to its callback and goes to the current
// pool: the script must attach it before the callback that made it ends.
Timer* adopt(Timer* timer) { return ph::Autorelease(timer); }

Timer* createTimer(float seconds, const object& callback)
{
    checkCallback("CreateTimer", callback);
    wf::Invocation* action = wf::NewScriptInvocation(callback);
    Timer* timer = new Timer(seconds, action);
    action->Release();
    return adopt(timer);
}

Timer* createTimerWithTarget(float seconds, const object& callback, const object& target)
{
    checkCallback("CreateTimer", callback);
    wf::Invocation* action = wf::NewScriptInvocation(callback, target);
    Timer* timer = new Timer(seconds, action);
    action->Release();
    return adopt(timer);
}

Timer* createEchoTimer(float seconds, const object& callback)
{
    checkCallback("CreateEchoTimer", callback);
    wf::InvocationArg<Timer*>* action = wf::NewScriptInvocationArg<Timer*>(callback);
    Timer* timer = new Timer(seconds, action);
    action->Release();
    return adopt(timer);
}

Timer* createEchoTimerWithTarget(float seconds, const object& callback, const object& target)
{
    checkCallback("CreateEchoTimer", callback);
    wf::InvocationArg<Timer*>* action = wf::NewScriptInvocationArg<Timer*>(callback, target);
    Timer* timer = new Timer(seconds, action);
    action->Release();
    return adopt(timer);
}

}  // namespace

bool RegisterTimerBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<Timer, wf::Object, ph::Pointer<Timer>>("Timer")
            .def("SetTimeToFire", &Timer::SetTimeToFire)
            .def("GetTimeToFire", &Timer::GetTimeToFire)
            .property("timeToFire", &Timer::GetTimeToFire, &Timer::SetTimeToFire)
            .property("cyclic", &Timer::IsCyclic, &Timer::SetCyclic),
        // One entry per arity; the callback's Lua type picks the form inside, so
        // a string never competes with a function in luabind's overload choice.
        def("CreateTimer", &createTimer),
        def("CreateTimer", &createTimerWithTarget),
        def("CreateEchoTimer", &createEchoTimer),
        def("CreateEchoTimer", &createEchoTimerWithTarget)
    ];
    return true;
}
