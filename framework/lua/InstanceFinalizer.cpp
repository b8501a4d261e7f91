#include "framework/lua/InstanceFinalizer.h"

#include "framework/lua/LuaHolder.h"

#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/object_rep.hpp>
#include <lua.hpp>

namespace wf {
namespace script {

namespace {

// The instance's __gc, as luabind's own: __finalize, then the dependencies
// and the instance holder go. Here the finalizer runs protected and its error
// is raised only once the instance is freed.
int collectInstance(lua_State* L)
{
    auto* instance = static_cast<luabind::detail::object_rep*>(lua_touserdata(L, 1));
    lua_pushstring(L, "__finalize");
    lua_gettable(L, 1);
    int status = LUA_OK;
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
    } else {
        lua_pushvalue(L, 1);
        status = lua_pcall(L, 1, 0, 0);
    }
    instance->release_dependency_refs(L);
    instance->~object_rep();
    if (status != LUA_OK)
        return lua_error(L);
    return 0;
}

}  // namespace

void FreeInstancesWhenFinalizersFail(lua_State* L)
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
