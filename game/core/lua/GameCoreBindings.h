#pragma once

struct lua_State;

// Script interfaces of the game framework's core. Each registers its Lua names
// and returns true. Order (each after its bases): "EventDispatcher", "Event"
// (after "RefCounter"), "ScreenStack" (after "RefCounter"), "BaseScreen" and
// "Screen" (after "Element"), "GFApp" (after "Application").

// Class "EventDispatcher" (no base, no constructor): "addEventListener",
// "removeEventListener", "dispatchEvent" (adopts its event).
bool RegisterEventDispatcherBindings(lua_State* L);
// Class "Event" (base "RefCounter"), constructor Event(type); Lua classes may
// derive from it.
bool RegisterEventBindings(lua_State* L);
// Class "ScreenStack" (base "RefCounter"); "Push" and "PushPause" adopt.
bool RegisterScreenStackBindings(lua_State* L);
// Classes "BaseScreen" (base "Element") and "Screen" (base "BaseScreen",
// constructor Screen(name), hooks with engine defaults), function "CreateScreen".
bool RegisterScreenBindings(lua_State* L);
// Class "GFApp" (base "Application"), functions "trackMouse" and
// "stopMouseTracking".
bool RegisterGFAppBindings(lua_State* L);
