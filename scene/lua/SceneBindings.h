#pragma once

struct lua_State;

// Script interfaces of the scene tree and of the pictures it draws. Each
// registers its Lua names and returns true. Order: "RefCounter" (the
// foundation's RegisterRefCounterBindings) first, then these in the order
// below, each after the classes it derives from.

// Class "Object" (base "RefCounter").
bool RegisterObjectBindings(lua_State* L);
// Class "CompositeObject" (base "Object").
bool RegisterCompositeObjectBindings(lua_State* L);
// Class "Element" (base "CompositeObject"). Its "center" is a "Point".
bool RegisterElementBindings(lua_State* L);
// Classes "Sprite" (base "RefCounter") and "Animation" (base "Sprite"),
// functions "CreateAnimationByTextureName" and "CreateAnimation".
bool RegisterSpriteAnimationBindings(lua_State* L);
// Class "SpriteElement" (base "Element") and function "CreateSprite".
bool RegisterSpriteElementBindings(lua_State* L);
// Class "RenderClipper" (no base; not reference-counted).
bool RegisterRenderClipperBindings(lua_State* L);

// The first half of RegisterSpriteAnimationBindings: class "Sprite" alone.
bool RegisterSpriteBindings(lua_State* L);
