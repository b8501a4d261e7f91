#pragma once

struct lua_State;

// Class "ParticleSystem" (base "Element", no constructor) and function
// "CreateParticleSystem". Register after "Element" and "Animation"; its
// rectangles are "Rect" values.
bool RegisterParticleSystemBindings(lua_State* L);
