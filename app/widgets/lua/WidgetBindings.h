#pragma once

struct lua_State;

// Script interfaces of the game's widgets and GUI effects. Each registers its
// Lua names and returns true. Order (each after its bases): "BaseEffect",
// "PulsatingEffect", then, after "GUIElement" (scene/gui/lua) and
// "EventDispatcher" (game/core/lua), "MorvaleGUIElement", "SimpleButton",
// "SimpleLabel", "SimplePanel".

// Class "BaseEffect" (no base, no constructor): "IsSuspendTarget",
// "GetDuration", "GetRepeatCount", "IsLooped".
bool RegisterGUIEffectBindings(lua_State* L);
// Class "PulsatingEffect" (base "BaseEffect"), constructor
// PulsatingEffect(amplitude, duration, repeatCount, looped); the script value
// owns the new effect. "SetFading", "IsFading".
bool RegisterPulsatingEffectBindings(lua_State* L);
// Class "MorvaleGUIElement" (bases "GUIElement" and "EventDispatcher", no
// constructor): "SetEffect", "SetSuspended", "IsSuspended", property "suspended".
bool RegisterMorvaleGUIElementBindings(lua_State* L);
// Class "SimpleButton" (base "MorvaleGUIElement") and "CreateSimpleButton".
bool RegisterSimpleButtonBindings(lua_State* L);
// Class "SimpleLabel" (base "MorvaleGUIElement") and "CreateSimpleLabel".
bool RegisterSimpleLabelBindings(lua_State* L);
// Class "SimplePanel" (base "MorvaleGUIElement"), "CreateSimplePanelSolid"
// (name, width, height, r, g, b, a: alpha last) and "CreateSimplePanelTextured"
// (name, width, height, textureName).
bool RegisterSimplePanelBindings(lua_State* L);
