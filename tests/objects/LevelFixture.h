#pragma once
// The fixture of the game screen and game object suites.
#include "ObjectsTestSupport.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/Pointer.h"
#include "framework/application/Console.h"
#include "render/ResourceCache.h"
#include "render/Sprite.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace objtest {

// A windowless game application showing one recording game screen, "level",
// and a 20 x 20 picture "pic.png" in a temporary application folder. Owns all
// of them; the calls the screen notes are kept here.
class LevelFixture : public ::testing::Test {
protected:
    // `colour(x, y)` gives the picture's pixels as 0xAARRGGBB.
    void OpenLevel(const std::function<uint32_t(int x, int y)>& colour)
    {
        test::WritePng(env.Path("pic.png"), 20, 20, colour);
        app.reset(new TestApp);
        screen = new RecordingGameScreen(calls, "level");
        screen->Release();
        app->Add(screen.get());
        animation = new pr::Animation("pic.png");
        animation->Release();
    }
    void TearDown() override
    {
        {
            ph::AutoreleasePool inner;
            screen.reset();
            app.reset();  // empties the sound bank and closes the device
        }
        wf::Console::DestroyMainConsole();
    }

    test::RenderEnv env;
    pr::ResourceCache cache;
    ph::AutoreleasePool pool;
    Calls calls;
    std::unique_ptr<TestApp> app;
    ph::Pointer<RecordingGameScreen> screen;
    ph::Pointer<pr::Animation> animation;
};

}  // namespace objtest
