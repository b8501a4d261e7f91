#pragma once

struct lua_State;

// Script interfaces of the application-level framework. Each registers its Lua
// names and returns true; "Object" (scene/lua) must be registered first.

// Class "Timer" (base "Object") and the factories "CreateTimer" and
// "CreateEchoTimer", each taking (seconds, callback) or (seconds, callback,
// target), where the callback is a global function's name (with a target: the
// target's method name) or a function.
bool RegisterTimerBindings(lua_State* L);
