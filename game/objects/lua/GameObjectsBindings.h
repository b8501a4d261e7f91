#pragma once

struct lua_State;

// Script interfaces of game screens and game objects. Each registers its Lua
// names and returns true. Order: "GameScreen" after "Screen" (game core);
// "GameObject" after "SpriteElement" and "EventDispatcher". "Task" (game
// tasks), "ParticleSystem", "Point" and "Rect" are needed when the methods that
// take or return them are called, not at registration.

// Class "GameScreen" (base "Screen"), constructor GameScreen(name); Lua level
// classes derive from it and override the game object hooks and the point
// forms of "onLeftMouseDown" and "onRightMouseDown". "SetTask" adopts its task.
// The random pickers take their exclusions as a "vector_string" or a table of
// strings (nil: none).
bool RegisterGameScreenBindings(lua_State* L);
// Class "GameObject" (bases "SpriteElement" and "EventDispatcher"), no
// constructor: game objects come from a game screen's "CreateObject".
bool RegisterGameObjectBindings(lua_State* L);
