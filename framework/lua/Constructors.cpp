// The checks of constructors: an engine class's __init builds only a new
// instance of its class, and a script class's __init runs its base's.
#include "framework/lua/BoundCallErrors.h"

#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/object_rep.hpp>
#include <lua.hpp>

#include <string>

namespace wf {
namespace script {
namespace {

using luabind::detail::class_registry;
using luabind::detail::class_rep;
using luabind::detail::object_rep;

// The class object at `index` (what `Screen` names in a script), or null.
class_rep* classObject(lua_State* L, int index)
{
    class_registry* registry = class_registry::get_registry(L);
    if (!registry || !lua_isuserdata(L, index) || !lua_getmetatable(L, index))
        return nullptr;
    bool isClass = false;
    for (int ref : {registry->cpp_class(), registry->lua_class()}) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        isClass = isClass || lua_rawequal(L, -1, -2);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return isClass ? static_cast<class_rep*>(lua_touserdata(L, index)) : nullptr;
}

// Whether `cls` is the engine class of `type` or a script class derived from
// it through script classes only: a new instance of an engine class derived
// from it is built by that class's own constructor.
bool madeFrom(const class_rep* cls, const luabind::type_id& type)
{
    while (cls && cls->get_class_type() == class_rep::lua_class && !cls->bases().empty())
        cls = cls->bases().front();
    return cls && cls->get_class_type() == class_rep::cpp_class && cls->type() == type;
}

// What a first argument is that no constructor of `constructed` builds.
std::string wrongInstance(lua_State* L, int index, const class_rep* constructed)
{
    if (const class_rep* cls = classObject(L, index))
        return cls == constructed ? std::string("the class ") + cls->name() + " itself"
                                  : std::string("the class ") + cls->name();
    if (const object_rep* instance = luabind::detail::get_instance(L, index))
        return std::string("an instance of ") + instance->crep()->name();
    if (lua_isnil(L, index))
        return "nil";
    return std::string("a ") + luaL_typename(L, index);
}

// Whether a constructor has built the instance's engine object (alive or since
// dead): an engine holder answers the liveness probe, any other the class.
bool built(const object_rep* instance, class_rep* engineClass)
{
    if (instance->get_instance(luabind::detail::registered_class<LivenessProbe>::id).second >= 0)
        return true;
    return instance->get_instance(engineClass->classes().get(engineClass->type())).second >= 0;
}

// The __call of script classes: luabind's own (the upvalue) makes the instance
// and runs its __init; an instance whose engine object was never built would
// answer every call with "No matching overload found".
int constructScriptClass(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    const object_rep* instance = luabind::detail::get_instance(L, -1);
    class_rep* cls = instance ? const_cast<class_rep*>(instance->crep()) : nullptr;
    class_rep* base = EngineClass(cls);
    // A class made of script classes alone has no engine object to build.
    if (!base || base == cls || base->get_class_type() != class_rep::cpp_class || built(instance, base))
        return 1;
    luaL_where(L, 1);
    lua_pushfstring(L, "%s: %s:__init did not run the base constructor %s.__init on the new instance", cls->name(),
                    cls->name(), base->name());
    lua_concat(L, 2);
    return lua_error(L);
}

}  // namespace

object_rep* InstanceToConstruct(const luabind::argument& self, const luabind::type_id& constructed, class_id built)
{
    lua_State* L = self.interpreter();
    self.push(L);
    const int index = lua_gettop(L);
    object_rep* instance = luabind::detail::get_instance(L, index);
    if (instance && madeFrom(instance->crep(), constructed) && instance->get_instance(built).second < 0) {
        lua_pop(L, 1);
        return instance;
    }
    class_registry* registry = class_registry::get_registry(L);
    const class_rep* cls = registry ? registry->find_class(constructed) : nullptr;
    const std::string wrong = instance && madeFrom(instance->crep(), constructed) ? "one already built"
                                                                                 : wrongInstance(L, index, cls);
    lua_pop(L, 1);
    const std::string name = cls ? cls->name() : "?";
    RaiseInBoundCall(ScriptPlace(L) + name + ".__init: the base constructor runs only on a new instance of " + name +
                     " or of a script class derived from it, not on " + wrong);
}

void GuardScriptClassConstruction(lua_State* L)
{
    class_registry* registry = class_registry::get_registry(L);
    if (!registry)
        return;
    lua_rawgeti(L, LUA_REGISTRYINDEX, registry->lua_class());
    lua_getfield(L, -1, "__call");
    if (!lua_isfunction(L, -1) || lua_tocfunction(L, -1) == &constructScriptClass) {
        lua_pop(L, 2);
        return;
    }
    lua_pushcclosure(L, &constructScriptClass, 1);
    lua_setfield(L, -2, "__call");
    lua_pop(L, 1);
}

}  // namespace script
}  // namespace wf
