// The checks of constructors: an engine class's __init builds only a new
// instance of its class, and a script class's __init runs its base's.
#include "framework/lua/BoundCallErrors.h"

#include <luabind/detail/call.hpp>
#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/object_rep.hpp>
#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

// The name of the registered class that a signature's result type names
// ("Timer*", "custom [ph::Pointer<ph::IInputStream>]"), or empty.
std::string resultClass(const std::string& signature, const std::string& function)
{
    const size_t end = signature.rfind(" " + function + "(");
    if (end == std::string::npos)
        return std::string();
    std::string type = signature.substr(0, end);
    const std::string custom = "custom [";
    if (type.compare(0, custom.size(), custom) == 0 && type.back() == ']')
        type = type.substr(custom.size(), type.size() - custom.size() - 1);
    const std::string pointer = "ph::Pointer<";
    if (type.compare(0, pointer.size(), pointer) == 0 && type.back() == '>')
        type = type.substr(pointer.size(), type.size() - pointer.size() - 1);
    while (!type.empty() && (type.back() == '*' || type.back() == '&' || type.back() == ' '))
        type.pop_back();
    const size_t scope = type.rfind("::");
    return scope == std::string::npos ? type : type.substr(scope + 2);
}

bool derivesFrom(const class_rep* cls, const class_rep* base)
{
    if (cls == base)
        return true;
    for (const class_rep* b : cls->bases())
        if (derivesFrom(b, base))
            return true;
    return false;
}

// Whether a global function's name reads as one that makes or finds objects:
// the factories' "Create...", and "Get..." for the singletons.
bool namesAMaker(const std::string& name)
{
    for (const char* prefix : {"Create", "Get", "get"})
        if (name.compare(0, std::strlen(prefix), prefix) == 0)
            return true;
    return false;
}

// The global functions that make or find an object of `cls` ("CreateTimer or
// CreateEchoTimer"); when none does, those answering a class derived from it.
// At most a few names.
std::string factoriesOf(lua_State* L, class_rep* cls)
{
    class_registry* registry = class_registry::get_registry(L);
    std::vector<std::string> exact;
    std::vector<std::string> derived;
    lua_pushglobaltable(L);
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        if (lua_type(L, -2) == LUA_TSTRING && namesAMaker(lua_tostring(L, -2)) &&
            luabind::detail::is_luabind_function(L, -1) && lua_getupvalue(L, -1, 1)) {
            const std::string name = lua_tostring(L, -3);
            const auto* first = *static_cast<luabind::detail::function_object* const*>(lua_touserdata(L, -1));
            lua_pop(L, 1);
            for (const luabind::detail::function_object* f = first; f; f = f->next) {
                f->format_signature(L, name.c_str());
                const std::string made = resultClass(lua_tostring(L, -1), name);
                lua_pop(L, 1);
                const class_rep* madeClass = nullptr;
                for (const auto& entry : registry->get_classes())
                    if (made == entry.second->name())
                        madeClass = entry.second;
                if (!madeClass || !derivesFrom(madeClass, cls))
                    continue;
                std::vector<std::string>& list = madeClass == cls ? exact : derived;
                if (std::find(list.begin(), list.end(), name) == list.end())
                    list.push_back(name);
            }
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    std::vector<std::string>& names = exact.empty() ? derived : exact;
    std::sort(names.begin(), names.end());
    const size_t kMostNamed = 4;
    std::string text;
    for (size_t i = 0; i < names.size() && i < kMostNamed; ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    if (names.size() > kMostNamed)
        text += " and " + std::to_string(names.size() - kMostNamed) + " more";
    if (names.empty())
        return "scripts receive its objects from the engine";
    return (exact.empty() ? "objects of classes derived from it come from " : "its objects come from ") + text;
}

// Raises, for a call of `called` whose engine class `engine` has no script
// constructor, the error that says so and where its objects come from.
int refuseConstruction(lua_State* L, const class_rep* called, class_rep* engine)
{
    {
        const std::string text = (called == engine ? "" : std::string(called->name()) + ": ") + engine->name() +
                                 " cannot be constructed from scripts: " + factoriesOf(L, engine);
        luaL_where(L, 1);
        lua_pushlstring(L, text.data(), text.size());
    }
    lua_concat(L, 2);
    return lua_error(L);
}

// Whether the engine class has a constructor scripts can call.
bool hasScriptConstructor(lua_State* L, const class_rep* engine)
{
    engine->get_table(L);
    lua_pushliteral(L, "__init");
    lua_rawget(L, -2);
    const bool has = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return has;
}

// The __call of engine classes: luabind's own (the upvalue), unless the class
// has no constructor (luabind would call a nil __init).
int constructEngineClass(lua_State* L)
{
    auto* cls = static_cast<class_rep*>(lua_touserdata(L, 1));
    if (cls && !hasScriptConstructor(L, cls))
        return refuseConstruction(L, cls, cls);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// The __call of script classes: luabind's own (the upvalue) makes the instance
// and runs its __init; an instance whose engine object was never built would
// answer every call with "No matching overload found". A class of an engine
// class without a constructor is refused first.
int constructScriptClass(lua_State* L)
{
    auto* called = static_cast<class_rep*>(lua_touserdata(L, 1));
    class_rep* engine = called ? EngineClass(called) : nullptr;
    if (engine && engine != called && engine->get_class_type() == class_rep::cpp_class &&
        !hasScriptConstructor(L, engine))
        return refuseConstruction(L, called, engine);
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
    const std::pair<int, lua_CFunction> guards[] = {{registry->lua_class(), &constructScriptClass},
                                                    {registry->cpp_class(), &constructEngineClass}};
    for (const auto& guard : guards) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, guard.first);
        lua_getfield(L, -1, "__call");
        if (!lua_isfunction(L, -1) || lua_tocfunction(L, -1) == guard.second) {
            lua_pop(L, 2);
            continue;
        }
        lua_pushcclosure(L, guard.second, 1);
        lua_setfield(L, -2, "__call");
        lua_pop(L, 1);
    }
}

}  // namespace script
}  // namespace wf
