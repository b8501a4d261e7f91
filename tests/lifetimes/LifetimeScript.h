#pragma once
// The fixture of the script lifetime suites: the whole registration list on the
// process-wide Lua state and one game application without a window over a
// recording system layer with a texture cache, shared by every test of the
// suite, in a temporary application folder that holds a picture ("pic.png")
// and the profiles; frames run the application's update inside a pool.
#include "framework/lua/LuaHolder.h"

#include "app/MorvaleApp.h"
#include "app/lua/EntryBindings.h"
#include "app/profiles/Profiles.h"
#include "foundation/AutoreleasePool.h"
#include "framework/ScriptEngine.h"
#include "game/core/ScreenStack.h"
#include "render/ResourceCache.h"
#include "support/RenderFixtures.h"
#include "support/lua/GameScript.h"
#include "support/lua/ScriptTest.h"

namespace lifetimes {

class LifetimeScript : public test::ScriptTest {
protected:
    static void SetUpTestSuite()
    {
        env = new test::RenderEnv;
        test::WritePng(env->Path("pic.png"), 16, 16, [](int, int) { return 0xFF336699u; });
        app::SetProfileFolder(env->dir.path());
        cache = new pr::ResourceCache;
        test::RegisteredState<&RegisterGameBindings>();
        app = new MorvaleApp;
    }
    static void TearDownTestSuite()
    {
        EndApplication();
        delete cache;
        cache = nullptr;
        app::SetProfileFolder(ph::string());
        delete env;
        env = nullptr;
    }

    // The application's end: its screens leave, its children go, the Lua
    // state closes, and the main console goes.
    static void EndApplication() { test::CloseGameApp(app); }

    void SetUp() override
    {
        UseState(ScriptEngine::GetState());
        StartNotes();
    }
    void TearDown() override
    {
        if (!app)
            return;  // the application's end closed the Lua state
        {
            ph::AutoreleasePool pool;
            app->getMainScreenStack()->Clear();
        }
        run("collectgarbage() collectgarbage()");
        ExpectBalancedStack();
    }

    // `count` frames of `dt` seconds, each in a pool of its own, then a full
    // collection, as the run loop does.
    static void frames(int count, float dt)
    {
        for (int i = 0; i < count && app; ++i) {
            {
                ph::AutoreleasePool pool;
                app->update(dt);
            }
            ScriptEngine::CollectGarbage();
        }
    }

    static test::RenderEnv* env;
    static pr::ResourceCache* cache;
    static MorvaleApp* app;
};

inline test::RenderEnv* LifetimeScript::env = nullptr;
inline pr::ResourceCache* LifetimeScript::cache = nullptr;
inline MorvaleApp* LifetimeScript::app = nullptr;

}  // namespace lifetimes
