#pragma once
// The game core's binding sets on top of the scene's, for the script suites
// that run a game application. Header-only: only suites that link the game
// core bindings include it.
#include "foundation/AutoreleasePool.h"
#include "framework/application/Console.h"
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

// Ends a suite's game application inside a pool (its screens leave, then the
// Lua state closes) and the main console it made.
template <class App>
void CloseGameApp(App*& app)
{
    {
        ph::AutoreleasePool pool;
        delete app;
    }
    app = nullptr;
    wf::Console::DestroyMainConsole();
}

}  // namespace test
