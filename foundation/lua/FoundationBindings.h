#pragma once

struct lua_State;

// Script interfaces of the foundation. Each registers its Lua names on the state
// and returns true; the program entry calls them before any script runs.

// Class "RefCounter" ("AddRef", "Release", "Autorelease": a script gives up
// only the references its values hold): the base of every scriptable engine
// class, so it is registered before all of them; with it, the check that a
// script class's __init runs its base's.
bool RegisterRefCounterBindings(lua_State* L);
// Classes "Point" and "Rect", functions "TableToDWORD" and "TestPointInRect".
bool RegisterGeometryBindings(lua_State* L);
// Functions "VLog" and "VSetLogLevel".
bool RegisterLogBindings(lua_State* L);
// Function "split_string" in its four forms.
bool RegisterSplitStringBindings(lua_State* L);
