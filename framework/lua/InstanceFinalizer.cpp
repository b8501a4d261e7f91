#include "framework/lua/InstanceFinalizer.h"

#include "framework/lua/BoundCallErrors.h"

#include "framework/ScriptEngine.h"

#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/object_rep.hpp>
#include <lua.hpp>

#include <new>
#include <utility>

namespace wf {
namespace script {

namespace {

using luabind::detail::class_rep;
using luabind::detail::object_rep;

// What a finished instance holds: nothing. Its userdata outlives the
// finalizer whenever something of the same cycle, or a value the cycle's
// finalizers brought back, still reaches it; every use then raises the dead
// object's error with the engine class it had. Lives in the instance's own
// buffer and is never destroyed (the userdata's memory goes with Lua's).
class FinishedHolder : public luabind::detail::instance_holder {
public:
    explicit FinishedHolder(class_rep* engineClass) : instance_holder(false), engineClass_(engineClass) {}

    std::pair<void*, int> get(const luabind::detail::cast_graph&, class_id target) const override
    {
        if (target == luabind::detail::registered_class<LivenessProbe>::id)
            return {engineClass_, kProbeFinished};
        ReportDeadClass(engineClass_);
        return {nullptr, -1};
    }

    void release() override {}

private:
    class_rep* engineClass_;  // null for an instance of a script class of no engine class
};
static_assert(sizeof(FinishedHolder) <= 32, "fits the instance's own buffer (luabind's instance_buffer_size)");

// The instance at 1: its __finalize, looked up and called (the lookup runs the
// class's __index, which may raise too).
int runFinalize(lua_State* L)
{
    lua_getfield(L, 1, "__finalize");
    if (lua_isnil(L, -1))
        return 0;
    lua_pushvalue(L, 1);
    lua_call(L, 1, 0);
    return 0;
}

// The instance's __gc, as luabind's own: __finalize, then the dependencies
// and the instance holder go. Lua runs it from any allocation that ends a
// collection cycle, often outside every protected call, so the finalizer's
// error is logged here and goes no further. The userdata is left finished,
// never with a holder that has gone.
int collectInstance(lua_State* L)
{
    auto* instance = static_cast<object_rep*>(lua_touserdata(L, 1));
    lua_pushcfunction(L, &runFinalize);
    lua_pushvalue(L, 1);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
        ScriptEngine::LogFinalizerError(L);
        lua_pop(L, 1);
    }
    // The class it goes on naming: an engine class, registered before any
    // script ran, outlives every instance even at the state's close, where a
    // script class may go first.
    class_rep* engineClass = EngineClassOf(L, 1);
    if (engineClass && engineClass->get_class_type() != class_rep::cpp_class)
        engineClass = nullptr;
    class_rep* shownAs = engineClass ? engineClass : instance->crep();
    instance->release_dependency_refs(L);
    instance->~object_rep();
    instance = new (instance) object_rep(nullptr, shownAs);
    instance->set_instance(new (instance->allocate(sizeof(FinishedHolder))) FinishedHolder(engineClass));
    return 0;
}

}  // namespace

void CollectInstancesProtected(lua_State* L)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, luabind::detail::class_registry::get_registry(L)->lua_instance());
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, &collectInstance);
        lua_setfield(L, -2, "__gc");
    }
    lua_pop(L, 1);
}

}  // namespace script
}  // namespace wf
