#pragma once

struct lua_State;

// Class "Task" (bases "EventDispatcher" and "RefCounter"), constructor
// Task(name); Lua classes may derive from it and override "Evaluate",
// "OnSubtaskChanges" and "OnComplete". "AddSubtask" adopts its argument.
// Registered after RegisterEventDispatcherBindings (game/core/lua).
bool RegisterTaskBindings(lua_State* L);
