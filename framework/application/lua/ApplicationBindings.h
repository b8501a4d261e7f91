#pragma once
struct lua_State;

// Script interfaces of the application and its console. Each registers its Lua
// names and returns true; "Element" (scene/lua) comes first.

// Class "Console" (base "Element"), the global object "Console" (the main
// console), "ShowConsole", the commands "exit", "collectGarbage" and
// "dropTextureCache" and the functions "ConsoleCommands" and
// "ProcessConsoleCommand" that run typed commands.
bool RegisterConsoleBindings(lua_State* L);

// Class "Application" (base "CompositeObject") and the free functions
// "GetApplication", "GetMousePosX", "GetMousePosY", "SetMousePos", "DoFile",
// "SetScreenEffect", "SetScreenExeption", "SetMaskStencil",
// "GetMaskStencilSpriteEl", "GetAnimForScreenEffect" and "IsOpenGL".
bool RegisterApplicationBindings(lua_State* L);
