#pragma once
// The Lua errors that the holder's rules raise from inside a bound call (a dead
// object, a reference the script does not hold, a constructor's wrong first
// argument), and the names they give. framework/lua only.
#include "framework/lua/LuaHolder.h"

#include <luabind/detail/class_rep.hpp>

#include <string>

namespace wf {
namespace script {

// The class registered under `id` (a wrapper's id finds its class), or null.
luabind::detail::class_rep* RegisteredClass(lua_State* L, class_id id);

// The engine class a script class derives from, or the class itself.
luabind::detail::class_rep* EngineClass(luabind::detail::class_rep* cls);

// The engine class of the instance at `index`, or null for anything else.
// A finished instance answers the class it was finished with (its script
// class may be gone by then, at the state's close).
luabind::detail::class_rep* EngineClassOf(lua_State* L, int index);

// "ScreenStack" reads "screen stack", "GUIControl" "GUI control".
std::string InWords(const std::string& name);

// "Class:name" when the running bound function sits in `cls`'s table (a
// method or a property), else the name the calling code used (a function
// that took the object as an argument), else "?".
std::string RunningMember(lua_State* L, luabind::detail::class_rep* cls);

// "file:line: " of the nearest Lua function below the running bound call.
std::string ScriptPlace(lua_State* L);

// Whether the innermost running function of `L` is a luabind function: its
// entry point catches C++ exceptions and raises them as Lua errors.
bool InsideBoundCall(lua_State* L);

// The thread running now: `L` itself, or the coroutine it resumed (through
// coroutine.resume or a function of coroutine.wrap), and so on down.
lua_State* RunningThread(lua_State* L);

// Inside a bound call on the engine's state or a coroutine of it: raises the
// error naming the running method and `dead` (an engine class) as destroyed.
// Returns elsewhere.
void ReportDeadClass(luabind::detail::class_rep* dead);

// Ends the running bound call with a Lua error of exactly `text`. Only from
// inside a bound call, where luabind turns the exception into the error.
[[noreturn]] void RaiseInBoundCall(std::string text);

}  // namespace script
}  // namespace wf
