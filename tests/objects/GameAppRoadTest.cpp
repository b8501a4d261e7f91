// The click road inside a running game application (real window under the
// offscreen driver, recorded input): records become input events in the frame
// loop, the update's hover search finds the game object by its picture, and the
// game screen's hooks follow in order with the object's cursor shown over it.
#include "ObjectsTestSupport.h"

#include "foundation/AutoreleasePool.h"
#include "framework/application/Console.h"
#include "render/Cursor.h"
#include "render/Sprite.h"
#include "support/LogCapture.h"
#include "support/RenderFixtures.h"
#include "system/HGE.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using objtest::Calls;

class GameApp : public gf::GFApp {
public:
    GameApp()
    {
        gf::ScreenStack* stack = new gf::ScreenStack(this);
        SetMainScreenStack(stack);
        stack->Release();
    }
};

// Notes the hooks, and the cursor at each left press.
class Level : public objtest::RecordingGameScreen {
public:
    explicit Level(Calls& calls) : RecordingGameScreen(calls, "level"), calls_(calls) {}
    bool onGameObjectLeftDown(gf::GameObject* o) override
    {
        RecordingGameScreen::onGameObjectLeftDown(o);
        wf::Cursor* cursor = wf::GetApplication()->GetCursor();
        calls_.push_back("cursor " + (cursor ? cursor->GetName() : std::string("none")));
        return true;
    }

private:
    Calls& calls_;
};

}  // namespace

TEST(GameObjectsInApplication, RecordedClicksReachTheLevelHooks)
{
    test::TempDir dir;
    test::WritePng(dir.file("pic.png"), 20, 20, [](int, int) { return 0xFFFFFFFFu; });
    Calls calls;
    {
        std::unique_ptr<GameApp> app(new GameApp);
        app->GetSystem()->System_SetStateString(HGE_APPPATH, dir.path().c_str());
        wf::TestSwitches switches;
        switches.frames = 10;
        dir.write("input.txt",
                  "2 move 60 60\n"
                  "3 down left 60 60\n"
                  "3 up left 60 60\n"
                  "4 down left 60 60\n"
                  "5 move 160 60\n"
                  "6 up left 160 60\n"
                  "7 move 400 400\n"
                  "8 down left 400 400\n");
        switches.inputPath = dir.file("input.txt");
        app->SetTestSwitches(switches);
        ASSERT_TRUE(app->InitSystem());
        {
            ph::AutoreleasePool pool;
            app->setDefaultCursor(wf::CreateCursorByTextureName("arrow", "pic.png"));
            app->addCursor(wf::CreateCursorByTextureName("hand", "pic.png"));
            ph::Pointer<Level> level(new Level(calls));
            level->Release();
            app->getMainScreenStack()->Push(level.get());
            ph::Pointer<pr::Animation> picture(new pr::Animation("pic.png"));
            picture->Release();
            // Placed by their centres: A covers (50, 50)-(70, 70), B (150, 50)-(170, 70).
            static_cast<gf::GameObject*>(level->CreateObject("A", picture.get(), 60, 60, 0, 0, 1, 1))
                ->SetCursorName("hand");
            level->CreateObject("B", picture.get(), 160, 60, 0, 0, 1, 1);
        }
        app->Run();
        EXPECT_EQ(app->GetCursor()->GetName(), "arrow");
        ph::AutoreleasePool pool;
        app.reset();
    }
    wf::Console::DestroyMainConsole();
    EXPECT_EQ(calls, (Calls{"in A", "down A", "cursor hand", "up A", "click A", "down A", "cursor hand", "out A",
                            "in B", "up B", "out B", "screen down 400,400"}));
}
