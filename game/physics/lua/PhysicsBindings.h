#pragma once

struct lua_State;

// Script interfaces of the meshes and the physics toys. Each registers its Lua
// names and returns true. They come after "SpriteElement" and "Element" (the
// scene's registrations), "Point" may come before or after; "WaterMesh" after
// "DistortionMesh".

// Class "DistortionMesh" (base "SpriteElement").
bool RegisterDistortionMeshBindings(lua_State* L);
// Class "WaterMesh" (base "DistortionMesh").
bool RegisterWaterMeshBindings(lua_State* L);
// Class "PhysCloth" (base "Element").
bool RegisterPhysClothBindings(lua_State* L);
// Class "PhysTree" (base "Element") and function "createPhysTree" in two forms.
bool RegisterPhysTreeBindings(lua_State* L);
