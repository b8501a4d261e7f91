#pragma once

struct lua_State;

// Script interfaces of the GUI elements and controls. Each registers its Lua
// names and returns true. They need "Element" and "RenderClipper" (scene/lua),
// "Animation" and "Rect" first; then, in this order: "GUIElement", "Cursor",
// and later "GUIControl", "ScrollView", "ProgressBar", "Slider", "TextField",
// "ListView", "wfButton".
//
// The action setters of "GUIElement" and "GUIControl" ("SetAction",
// "SetRightAction", "SetActionIn", "SetActionOut") take (name): the global
// function of that name is called with the element, or (name, target): the
// target's method of that name is called with the target and the element.

// Class "GUIElement" (base "Element").
bool RegisterGUIElementBindings(lua_State* L);
// Class "Cursor" (no base; "name" is read-only) and "CreateCursorByTextureName".
bool RegisterCursorBindings(lua_State* L);
// Class "GUIControl" (bases "Element" and "RenderClipper").
bool RegisterGUIControlBindings(lua_State* L);
// Class "ScrollView" (base "GUIControl") and "CreateScrollView".
bool RegisterScrollViewBindings(lua_State* L);
// Class "ProgressBar" (base "GUIControl") and "CreateProgressBar".
bool RegisterProgressBarBindings(lua_State* L);
// Class "Slider" (base "ProgressBar") and "CreateSlider".
bool RegisterSliderBindings(lua_State* L);
// Class "TextField" (base "GUIControl") and "CreateTextField".
bool RegisterTextFieldBindings(lua_State* L);
// Class "ListView" (base "GUIControl") and "CreateListView".
bool RegisterListViewBindings(lua_State* L);
// Class "wfButton" (base "GUIControl"; constructor wfButton(name, textureName))
// and "CreateButton". Needs "TextField" for its captions.
bool RegisterButtonBindings(lua_State* L);
