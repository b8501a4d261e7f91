#pragma once
// The game core's binding sets on top of the scene's, for the script suites
// that run a game application. Header-only: only suites that link the game
// core bindings include it.
#include "framework/application/lua/ApplicationBindings.h"
#include "game/core/lua/GameCoreBindings.h"
#include "support/lua/SceneScript.h"

namespace test {

// The scene's sets, geometry, the log, the application, events and their
// dispatchers, screens, their stack and the game application.
inline void RegisterGameCoreBindings(lua_State* L)
{
    RegisterSceneBindings(L);
    RegisterGeometryBindings(L);
    RegisterLogBindings(L);
    RegisterApplicationBindings(L);
    RegisterEventDispatcherBindings(L);
    RegisterEventBindings(L);
    RegisterScreenStackBindings(L);
    RegisterScreenBindings(L);
    RegisterGFAppBindings(L);
}

}  // namespace test
