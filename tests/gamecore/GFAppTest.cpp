/*
 * Exercises a windowless application through its cursors, its screen stack and the order in which
 * keys are offered to responders. The fixture gives each test a fresh TestApp, which has already
 * set up a stack rooted at itself. Screens write their hooks into the fixture's shared log, while
 * keys they decline land in the application's own list, so the two records together show who took
 * a key. Where objects have to go before a test ends, an inner autorelease pool is opened, since
 * references parked in the fixture's pool would last longer.
 */
#include "GameCoreTestSupport.h"

#include "foundation/AutoreleasePool.h"
#include "framework/application/Console.h"
#include "render/Cursor.h"
#include "render/ResourceCache.h"
#include "scene/gui/GUIControl.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using gctest::Calls;
using gctest::RecordingScreen;
using gctest::TestApp;

// A game application over the recording system layer, with cursor pictures.
class GFAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to exist before a test body runs, since cursor() makes each cursor from this one
        // picture, whatever name it is given.
        test::WritePng(env.Path("arrow.png"), 8, 8, [](int, int) { return 0xFFFFFFFFu; });
        app.reset(new TestApp);
    }
    void TearDown() override
    {
        {
            // Drains right after the application goes, so what its destruction autoreleases is let
            // go while env, cache and the outer pool still stand.
            ph::AutoreleasePool inner;
            app.reset();
        }
        wf::Console::DestroyMainConsole();
    }

    ph::Pointer<RecordingScreen> screen(const std::string& name)
    {
        ph::Pointer<RecordingScreen> s(new RecordingScreen(calls, name));
        // The pointer has taken its own reference, so this gives up the one from new and leaves
        // the returned pointer as sole owner.
        s->Release();
        return s;
    }
    wf::Cursor* cursor(const std::string& name) { return wf::CreateCursorByTextureName(name, "arrow.png"); }
    // Offers a key-down to the current key responder first. The chain moves on when a handler
    // returns false, which is how a key gets past a screen to the application.
    void key(int code)
    {
        wf::InputEvent event(wf::InputEvent::kKeyDown, 0, 0, code);
        app->SendToResponderChain(app->GetKeyResponder(), &wf::Responder::OnKeyDown, event);
    }

    // Members go in reverse order, so the pool drains while the resource cache and the environment
    // are still there.
    test::RenderEnv env;
    pr::ResourceCache cache;
    ph::AutoreleasePool pool;
    Calls calls;
    std::unique_ptr<TestApp> app;
};

TEST_F(GFAppTest, CursorsByNameKeepTheLastOfAName)
{
    wf::Cursor* first = cursor("hand");
    wf::Cursor* second = cursor("hand");
    ASSERT_TRUE(first && second);
    app->addCursor(first);
    // One reference is the pool's and the other was taken by addCursor. Replacing the cursor under
    // the same name has to give back the second.
    EXPECT_EQ(first->GetCount(), 2);
    app->addCursor(second);
    EXPECT_EQ(first->GetCount(), 1);  // the pool's reference alone
    EXPECT_EQ(app->getCursorByName("hand"), second);
    EXPECT_EQ(app->getCursorByName("arrow"), nullptr);
    app->addCursor(nullptr);
    app->setDefaultCursor(nullptr);
    EXPECT_EQ(app->GetCursor(), nullptr);
}

TEST_F(GFAppTest, DefaultCursorIsMadeCurrentAndRegistered)
{
    wf::Cursor* arrow = cursor("arrow");
    app->setDefaultCursor(arrow);
    EXPECT_EQ(app->GetCursor(), arrow);
    EXPECT_EQ(app->getCursorByName("arrow"), arrow);
}

// A GUI control finds its cursor among the game's cursors: entering shows it,
// renaming it while hovered shows the new one at once and enters again, and
// leaving restores the cursor from before the first entry.
TEST_F(GFAppTest, GUIControlsShowTheGamesCursorsByName)
{
    wf::Cursor* arrow = cursor("arrow");
    wf::Cursor* hand = cursor("hand");
    wf::Cursor* eye = cursor("eye");
    app->setDefaultCursor(arrow);
    app->addCursor(hand);
    app->addCursor(eye);
    ph::Pointer<wf::GUIControl> control(new wf::GUIControl);
    control->Release();
    int entries = 0;
    struct CountEntries : wf::InvocationArg<wf::GUIControl*> {
        int* count;
        explicit CountEntries(int* c) : count(c) {}
        void Invoke(wf::GUIControl*) override { ++*count; }
    };
    auto* onEnter = new CountEntries(&entries);
    control->SetActionIn(onEnter);
    // The control must hold its own reference by now, since the action still has to run twice
    // after this release.
    onEnter->Release();
    control->SetCursorName("hand");
    const wf::InputEvent hover(wf::InputEvent::kMouseMove, 5, 5, -1);

    control->OnMouseIn(hover);
    EXPECT_EQ(app->GetCursor(), hand);
    control->SetCursorName("eye");
    EXPECT_EQ(app->GetCursor(), eye);
    EXPECT_EQ(entries, 2);
    control->OnMouseOut(hover);
    // Had the second entry saved the current cursor again, hand would come back here instead of
    // arrow.
    EXPECT_EQ(app->GetCursor(), arrow);
}

TEST_F(GFAppTest, KeyboardGoesToTheTopScreenThenTheApplication)
{
    gf::ScreenStack* stack = app->getMainScreenStack();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetRoot(), app.get());
    // With an empty stack the application is its own key responder. The push and pop below move
    // the responder without another call to this from the test.
    app->UpdateKeyResponder();
    EXPECT_EQ(app->GetKeyResponder(), app.get());

    ph::Pointer<RecordingScreen> a = screen("a");
    stack->Push(a.get());
    EXPECT_EQ(app->GetKeyResponder(), a.get());
    EXPECT_EQ(a->GetNextResponder(), app.get());
    key(27);
    // From here the screen still logs a key but declines it, so 13 shows up in both records and 27
    // in the screen's log alone.
    a->consumeKeys = false;
    key(13);
    EXPECT_EQ(calls, (Calls{"a Load", "a key 27", "a key 13"}));
    EXPECT_EQ(app->keys, std::vector<int>{13});  // declined by the screen

    stack->Pop();
    EXPECT_EQ(app->GetKeyResponder(), app.get());
}

TEST_F(GFAppTest, VisibleConsoleKeepsTheKeyboardUntilHidden)
{
    wf::Console* console = wf::Console::GetMainConsole();
    console->Show();
    gf::ScreenStack* stack = app->getMainScreenStack();
    ph::Pointer<RecordingScreen> a = screen("a");
    stack->Push(a.get());
    EXPECT_EQ(app->GetKeyResponder(), console);
    EXPECT_EQ(console->GetNextResponder(), app.get());
    console->Hide();
    ph::Pointer<RecordingScreen> b = screen("b");
    stack->Push(b.get());
    EXPECT_EQ(app->GetKeyResponder(), b.get());
}

TEST_F(GFAppTest, ClearingTheStackTakesTheKeyboardBack)
{
    gf::ScreenStack* stack = app->getMainScreenStack();
    {
        // The screen's pointer is a temporary that dies with the Push statement, so Clear and the
        // drain of this pool take away the last references.
        ph::AutoreleasePool inner;
        stack->Push(screen("a").get());
        EXPECT_NE(app->GetKeyResponder(), app.get());
        stack->Clear();
    }
    // The screen is gone; a key must not reach it.
    EXPECT_EQ(app->GetKeyResponder(), app.get());
    key(65);
    EXPECT_EQ(app->keys, std::vector<int>{65});
}

TEST_F(GFAppTest, DestroyingTheApplicationLetsEnteredScreensLeave)
{
    ph::Pointer<RecordingScreen> a = screen("a");
    app->getMainScreenStack()->Push(a.get());
    // Push does not enter a screen, and a screen that was not entered has no onLeave to run.
    a->Enter();
    {
        ph::AutoreleasePool inner;
        app.reset();
    }
    EXPECT_EQ(calls.back(), "a onLeave");
    EXPECT_EQ(a->GetCount(), 1);
    EXPECT_EQ(a->Parent(), nullptr);
}

}  // namespace
