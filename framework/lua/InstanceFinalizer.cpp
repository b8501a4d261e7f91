#include "framework/lua/InstanceFinalizer.h"

#include "framework/lua/LuaHolder.h"

#include "framework/ScriptEngine.h"

#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/object_rep.hpp>
#include <lua.hpp>

namespace wf {
namespace script {

namespace {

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
// error is logged here and goes no further.
int collectInstance(lua_State* L)
{
    auto* instance = static_cast<luabind::detail::object_rep*>(lua_touserdata(L, 1));
    lua_pushcfunction(L, &runFinalize);
    lua_pushvalue(L, 1);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
        ScriptEngine::LogFinalizerError(L);
        lua_pop(L, 1);
    }
    instance->release_dependency_refs(L);
    instance->~object_rep();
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
