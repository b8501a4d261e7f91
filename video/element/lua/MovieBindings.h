#pragma once

struct lua_State;

// Class "MovieElement" (base "SpriteElement") and the functions beside it:
// "CreateMovie", "Seek", "SetOnFinish" and "Resume". Registered after
// "SpriteElement"; returns true.
bool RegisterMovieElementBindings(lua_State* L);
