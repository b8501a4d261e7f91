#pragma once
// The names a Lua state binds beyond standard Lua, as the scripting reference
// lists them: "class Name", "Name()" (a constructor or a global function),
// "Name:method", "Name.property" and "name" (a global value that is neither).
// A class's own names only: what it inherits from a base is the base's.
#include <map>
#include <string>

struct lua_State;

namespace docs {

// Each name with luabind's signatures of it ("" when it has none), overloads
// separated by " | ". The state must have luabind's function introspection
// bound when the signatures are wanted.
std::map<std::string, std::string> BoundNames(lua_State* L);

}  // namespace docs
