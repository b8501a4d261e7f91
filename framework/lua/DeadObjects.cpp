// The Lua error of a script value whose engine object has died.
#include "framework/lua/BoundCallErrors.h"

#include "framework/ScriptEngine.h"

#include <luabind/detail/object_rep.hpp>
#include <lua.hpp>

#include <string>

namespace wf {
namespace script {

using luabind::detail::class_rep;

// "Screen:GetName: the screen was destroyed", after the script's place. The
// method's class is the first argument's; the dead object may be another one.
// A function that is no method of the first argument goes by its own name.
void ReportDeadClass(class_rep* dead)
{
    if (!ScriptEngine::IsOpen())
        return;
    // A coroutine's calls run on its own thread, which the engine's state
    // resumed.
    lua_State* L = RunningThread(ScriptEngine::GetState());
    if (!InsideBoundCall(L))
        return;
    RaiseInBoundCall(ScriptPlace(L) + RunningMember(L, EngineClassOf(L, 1)) + ": the " +
                     (dead ? InWords(dead->name()) : "object") + " was destroyed");
}

void ReportDeadObject(class_id dynamicClass, class_id staticClass)
{
    if (!ScriptEngine::IsOpen())
        return;
    lua_State* L = ScriptEngine::GetState();
    // Outside a bound call there is nobody to tell.
    if (!InsideBoundCall(RunningThread(L)))
        return;
    class_rep* dead = RegisteredClass(L, dynamicClass);
    if (!dead)
        dead = RegisteredClass(L, staticClass);
    ReportDeadClass(EngineClass(dead));
}

ValueLiveness LivenessOf(lua_State* L, int index)
{
    const luabind::detail::object_rep* rep = luabind::detail::get_instance(L, index);
    if (!rep)
        return ValueLiveness::kNotWatched;
    const std::pair<void*, int> answer =
        rep->get_instance(luabind::detail::registered_class<LivenessProbe>::id);
    if (answer.second == kProbeDead || answer.second == kProbeFinished)
        return ValueLiveness::kDead;
    if (answer.second == kProbeAlive && answer.first)
        return ValueLiveness::kAlive;
    return ValueLiveness::kNotWatched;
}

}  // namespace script
}  // namespace wf
