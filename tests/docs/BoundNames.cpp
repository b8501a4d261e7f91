/*
 * Collects the names a Lua state has beyond the standard ones, as a map from name to overload
 * text. Classes come first, from luabind's registry, each with its bases and the entries it does
 * not share with them. The walk over the globals then skips these classes and the names a plain
 * Lua state also has. The helpers work on the caller's Lua stack and leave its height as they
 * found it, which the surrounding lua_next loops depend on.
 */
#include "docs/BoundNames.h"

#include <lua.hpp>
#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>
#include <luabind/luabind.hpp>

#include <set>

namespace docs {
namespace {

using luabind::detail::class_rep;

// Luabind's overload texts of the function on the stack top, when its
// introspection is bound.
std::string signatures(lua_State* L)
{
    const int top = lua_gettop(L);
    std::string text;
    lua_getglobal(L, "function_info");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "get_function_overloads");
        // The call consumes this copy, so the function itself stays at its old place for the
        // caller.
        lua_pushvalue(L, top);
        if (lua_pcall(L, 1, 1, 0) == LUA_OK && lua_istable(L, -1)) {
            for (int i = 1;; ++i) {
                lua_rawgeti(L, -1, i);
                if (!lua_isstring(L, -1))
                    break;
                text += (text.empty() ? "" : " | ") + std::string(lua_tostring(L, -1));
                lua_pop(L, 1);
            }
        }
    }
    // Drops whatever the path taken left behind: the overload table and the entry that ended the
    // loop, an error message, or a nil where function_info is not bound.
    lua_settop(L, top);
    return text;
}

// The global names of a state with Lua's standard libraries alone.
std::set<std::string> standardGlobals()
{
    std::set<std::string> names;
    lua_State* plain = luaL_newstate();
    luaL_openlibs(plain);
    lua_pushglobaltable(plain);
    lua_pushnil(plain);
    while (lua_next(plain, -2)) {
        lua_pop(plain, 1);
        // The type is tested before reading because lua_tostring turns a number key into a string
        // in place, which would confuse the next lua_next.
        if (lua_type(plain, -1) == LUA_TSTRING)
            names.insert(lua_tostring(plain, -1));
    }
    lua_close(plain);
    return names;
}

void addClass(lua_State* L, class_rep* cls, std::map<std::string, std::string>& out)
{
    const std::string name = cls->name();
    std::string bases;
    for (class_rep* base : cls->bases())
        bases += (bases.empty() ? "" : ", ") + std::string(base->name());
    out["class " + name] = bases;

    cls->get_table(L);
    const int table = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, table)) {
        if (lua_type(L, -2) != LUA_TSTRING) {
            lua_pop(L, 1);
            continue;
        }
        const std::string key = lua_tostring(L, -2);
        // Inherited: the very value a base's table holds under that name
        // (luabind copies a base's entries into its derived classes' tables).
        bool inherited = false;
        for (class_rep* base : cls->bases()) {
            base->get_table(L);
            lua_getfield(L, -1, key.c_str());
            // The stack holds the class's value, the base's table and the base's value, so -3 is
            // the class's own. An override is a different value and stays listed.
            inherited = inherited || lua_rawequal(L, -1, -3);
            lua_pop(L, 2);
        }
        if (!inherited) {
            // Luabind stores a property as a C closure over property_tag, so the function pointer
            // tells it from a method.
            const bool property = lua_tocfunction(L, -1) == &luabind::detail::property_tag;
            if (key == "__init")
                out[name + "()"] = signatures(L);
            else if (property)
                out[name + "." + key] = "";
            else
                out[name + ":" + key] = signatures(L);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

}  // namespace

std::map<std::string, std::string> BoundNames(lua_State* L)
{
    std::map<std::string, std::string> out;
    const int top = lua_gettop(L);
    std::set<class_rep*> seen;
    for (const auto& entry : luabind::detail::class_registry::get_registry(L)->get_classes()) {
        class_rep* cls = entry.second;
        // Classes defined in Lua are passed over, and a class registered under several type ids is
        // added once.
        if (cls->get_class_type() == class_rep::cpp_class && seen.insert(cls).second)
            addClass(L, cls, out);
    }

    // A class's global value is its class_rep itself.
    const std::set<std::string> standard = standardGlobals();
    lua_pushglobaltable(L);
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        // The pointer is only compared with those seen, never followed, so a userdata of another
        // kind does no harm.
        const bool isClass = lua_type(L, -1) == LUA_TUSERDATA &&
                             seen.count(static_cast<class_rep*>(lua_touserdata(L, -1))) != 0;
        if (lua_type(L, -2) == LUA_TSTRING && !standard.count(lua_tostring(L, -2)) && !isClass) {
            const std::string key = lua_tostring(L, -2);
            if (lua_isfunction(L, -1))
                out[key + "()"] = signatures(L);
            else
                out[key] = luaL_typename(L, -1);
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return out;
}

}  // namespace docs
