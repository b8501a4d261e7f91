#pragma once

struct lua_State;

// Script interfaces of the animator, the element animation helpers and the
// compositions. Each registers its Lua names and returns true. Order, after the
// scene's own (scene/lua/SceneBindings.h): RegisterAnimatorBindings after
// "Object"; RegisterCompositionElementBindings after "SpriteElement" and
// "Animator"; RegisterCompositionSequenceBindings after "CompositionElement" and
// "RenderClipper"; RegisterElementAnimationBindings after "Element" and
// "Animator" (it hands out "Point" values: "Point" must be registered before
// the first call, not before registration).

// Class "Animator" (base "Object", constructor Animator()), functions
// "CreateAnimator" and "MakePositionKeysBySpline".
bool RegisterAnimatorBindings(lua_State* L);
// Class "CompositionElement" (base "SpriteElement"), function "CreateCompositionElement".
bool RegisterCompositionElementBindings(lua_State* L);
// Class "CompositionSequence" (bases "CompositionElement" and "RenderClipper"),
// function "CreateCompositionSequence".
bool RegisterCompositionSequenceBindings(lua_State* L);
// Functions "getElementWorldPosition", "moveElementToPath", "scaleElementTo",
// "angleElementTo", "opacityElementTo" and "moveElementTo".
bool RegisterElementAnimationBindings(lua_State* L);
