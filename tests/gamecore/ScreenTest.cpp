/*
 * Tests a single screen: the search for an element under the mouse, entering and leaving, creating
 * and finding children, and fades. Most tests leave the screen off the stack and call its update
 * by hand, so the mouse search and the fades move exactly when told to. Box elements give the
 * search known rectangles to hit and count the updates they receive. The mouse position comes from
 * the application, where the test places it. The last test pushes the screen and follows a
 * fade-out through stack, tree and application.
 */
#include "GameCoreTestSupport.h"

#include "foundation/AutoreleasePool.h"
#include "framework/app/Timer.h"
#include "framework/application/Console.h"
#include "scene/animation/Animator.h"
#include "render/ResourceCache.h"
#include "render/Sprite.h"
#include "scene/SpriteElement.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using gctest::Calls;
using gctest::RecordingScreen;
using gctest::TestApp;

// A rectangle (screen coordinates) that counts its updates.
class Box : public wf::Element {
public:
    Box(float x, float y, float w, float h) : x_(x), y_(y), w_(w), h_(h) {}
    // The left and top edges belong to the box, the right and bottom ones do not: with x 0 and
    // width 10, 0 hits and 10 misses.
    bool HitTest(ph::Vector<float> p) override { return p.x >= x_ && p.x < x_ + w_ && p.y >= y_ && p.y < y_ + h_; }
    bool update(float dt) override
    {
        // Counts the call before the base class runs, so the number shows whether the parent
        // passed the frame on.
        ++updates;
        return Element::update(dt);
    }
    int updates = 0;

private:
    float x_, y_, w_, h_;
};

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::WritePng(env.Path("pic.png"), 16, 8, [](int, int) { return 0xFFFFFFFFu; });
        app.reset(new TestApp);
        screen = new RecordingScreen(calls, "menu");
        screen->Release();
    }
    void TearDown() override
    {
        {
            // Opened before both resets, so what they autorelease is gone before the console is
            // destroyed.
            ph::AutoreleasePool inner;
            screen.reset();
            app.reset();
        }
        wf::Console::DestroyMainConsole();
    }

    // Adds a 10 by 10 box to the screen and returns a borrowed pointer, which is good while the
    // screen or another owner holds the box. A passive box ignores the mouse, and such boxes are
    // the ones the screen reports.
    Box* box(float x, float y, bool passive, float opacity = 1.0f)
    {
        Box* b = new Box(x, y, 10, 10);
        b->SetIgnoresMouse(passive);
        b->SetOpacity(opacity);
        screen->Add(b);
        b->Release();
        return b;
    }

    test::RenderEnv env;
    pr::ResourceCache cache;
    ph::AutoreleasePool pool;
    Calls calls;
    std::unique_ptr<TestApp> app;
    ph::Pointer<RecordingScreen> screen;
};

TEST_F(ScreenTest, ReportsOnlyClearlyVisiblePassiveElementsUnderTheMouse)
{
    struct Case {
        const char* what;
        bool passive;
        float opacity;
        float mouseX;
        bool reported;
    };
    // The first case is reported, and each later one changes a single thing in it. The opacity
    // limit itself is excluded: 0.15 is not reported and 0.16 is.
    const Case cases[] = {
        {"passive and hit", true, 1.0f, 5, true},
        {"takes the mouse itself", false, 1.0f, 5, false},
        {"opacity exactly 0.15", true, 0.15f, 5, false},
        {"opacity just above", true, 0.16f, 5, true},
        {"missed", true, 1.0f, 50, false},
    };
    for (const Case& c : cases) {
        ph::AutoreleasePool inner;
        // Takes away the box of the case before, which would otherwise still lie under the mouse.
        screen->RemoveAllChildren();
        Box* b = box(0, 0, c.passive, c.opacity);
        app->SetMouse(c.mouseX, 5);
        screen->update(0.0f);
        EXPECT_EQ(screen->GetElementUnderMouse(), c.reported ? b : nullptr) << c.what;
        // In these cases the screen counts as hit exactly when it has an element to report.
        EXPECT_EQ(screen->HitTest(ph::Vector<float>(c.mouseX, 5)), c.reported) << c.what;
        // Searched again where asked: input since the update counts.
        EXPECT_FALSE(screen->HitTest(ph::Vector<float>(1000, 1000))) << c.what;
        EXPECT_EQ(screen->GetElementUnderMouse(), nullptr) << c.what;
    }
}

TEST_F(ScreenTest, ReportedElementRemovedBeforeTheNextFrameStaysValid)
{
    Box* b = box(0, 0, true);
    app->SetMouse(5, 5);
    screen->update(0.0f);
    {
        ph::AutoreleasePool inner;
        b->Destroy();  // a click handler removes it; its last reference goes
    }
    // Neither the tree nor the pool holds b any more, so it can be read here only because the
    // screen keeps its own reference until the next search.
    ASSERT_EQ(screen->GetElementUnderMouse(), b);
    EXPECT_TRUE(b->IsDead());
    screen->update(0.0f);
    EXPECT_EQ(screen->GetElementUnderMouse(), nullptr);
}

TEST_F(ScreenTest, ThePassiveScreenItselfIsNeverReported)
{
    // The screen has no children, so it is the one candidate, and being passive it would qualify
    // if the search did not leave it out.
    screen->SetIgnoresMouse(true);
    app->SetMouse(5, 5);
    screen->update(0.0f);
    EXPECT_EQ(screen->GetElementUnderMouse(), nullptr);
}

TEST_F(ScreenTest, DeadScreenRefreshesAndCallsItsHookButSkipsItsChildren)
{
    Box* b = box(0, 0, true);
    screen->update(0.1f);
    EXPECT_EQ(b->updates, 1);
    screen->SetPaused(false);
    app->SetMouse(5, 5);
    ph::Pointer<wf::Element> root(new wf::Element);
    root->Release();
    root->Add(screen.get());
    {
        ph::AutoreleasePool inner;
        screen->Destroy();
    }
    calls.clear();
    EXPECT_FALSE(screen->update(0.1f));
    EXPECT_EQ(calls, Calls{"menu onUpdate"});
    EXPECT_EQ(b->updates, 1);
    // The mouse was placed after the first update, so finding b comes from a search made since
    // then, although b itself received no further update.
    EXPECT_EQ(screen->GetElementUnderMouse(), b);
}

TEST_F(ScreenTest, EnterAndLeaveRunOncePerEntry)
{
    // Leaving before any entry returns false and runs no hook, like the repeated Enter and Leave
    // below, so five calls log just two entries.
    EXPECT_FALSE(screen->Leave());
    EXPECT_TRUE(screen->Enter());
    EXPECT_FALSE(screen->Enter());
    EXPECT_TRUE(screen->Leave());
    EXPECT_FALSE(screen->Leave());
    EXPECT_EQ(calls, (Calls{"menu onEnter", "menu onLeave"}));
}

TEST_F(ScreenTest, CreateObjectMakesAPassiveSpriteChildThatOutlivesThePool)
{
    wf::SpriteElement* sprite = nullptr;
    {
        ph::AutoreleasePool inner;
        ph::Pointer<pr::Animation> animation(new pr::Animation("pic.png"));
        animation->Release();
        sprite = screen->CreateObject("apple", animation.get(), 10, 20, 3, 180, 2, 0.5f);
        ASSERT_NE(sprite, nullptr);
    }
    // With the pool drained one reference is left, the parent's, so the returned pointer is good
    // while the sprite stays on the screen.
    EXPECT_EQ(sprite->GetCount(), 1);
    EXPECT_EQ(sprite->Parent(), screen.get());
    EXPECT_EQ(sprite->GetName(), "apple");
    // The angle is passed in degrees and read back in radians, so 180 becomes pi.
    EXPECT_FLOAT_EQ(sprite->GetAngle(), float(M_PI));
    EXPECT_TRUE(sprite->GetIgnoresMouse());
    EXPECT_EQ(sprite->GetNextResponder(), screen.get());
    EXPECT_EQ(sprite->GetZ(), 3);
    EXPECT_FLOAT_EQ(sprite->GetScaleX(), 2);
    EXPECT_FLOAT_EQ(sprite->GetScaleY(), 0.5f);
    EXPECT_FLOAT_EQ(sprite->GetX(), 10);
    EXPECT_EQ(screen->GetElementByName("apple"), sprite);
    EXPECT_EQ(screen->FindFirstElementByString("apple"), sprite);
}

TEST_F(ScreenTest, ElementByNameSearchesDeepAndSkipsNonElements)
{
    Box* outer = box(0, 0, false);
    Box* inner = new Box(0, 0, 1, 1);
    inner->SetName("deep");
    // Puts inner two levels below the screen, out of reach of a search through direct children
    // alone.
    outer->Add(inner);
    inner->Release();
    wf::Object* plain = new wf::Object;
    plain->SetName("plain");
    screen->Add(plain);
    plain->Release();
    EXPECT_EQ(screen->GetElementByName("deep"), inner);
    EXPECT_EQ(screen->GetElementByName("plain"), nullptr);
    EXPECT_EQ(screen->GetElementByName("none"), nullptr);
}

TEST_F(ScreenTest, NeverPushedScreenHasNoStackAndUnloadDoesNothing)
{
    test::LogCapture cap(1);
    EXPECT_EQ(screen->GetScreenStack(), nullptr);
    // The request is logged even though there is no stack to return.
    EXPECT_TRUE(cap.contains("getting screen stack from menu"));
    screen->Unload();
    EXPECT_EQ(screen->Parent(), nullptr);
}

TEST_F(ScreenTest, FadeInRaisesOpacityOverAQuarterSecond)
{
    screen->FadeIn();
    EXPECT_FLOAT_EQ(screen->GetOpacity(), 0.0f);
    // Half of the 0.25 s fade, so the opacity should be about 0.5.
    screen->update(0.125f);
    EXPECT_NEAR(screen->GetOpacity(), 0.5f, 1e-6);
    screen->update(0.125f);
    EXPECT_FLOAT_EQ(screen->GetOpacity(), 1.0f);
    // A step past the end must not carry the opacity above 1.
    screen->update(0.125f);
    EXPECT_FLOAT_EQ(screen->GetOpacity(), 1.0f);
    ASSERT_EQ(screen->GetChildCount(), 1u);  // the finished animator stays, stopped
    EXPECT_TRUE(screen->GetChildAt(0)->IsPaused());
}

TEST_F(ScreenTest, FadeOutOfAStoppedScreenPopsItAndDestroysItAQuarterSecondLater)
{
    gf::ScreenStack* stack = app->getMainScreenStack();
    ph::Pointer<RecordingScreen> top(new RecordingScreen(calls, "top"));
    top->Release();
    stack->Push(screen.get());
    stack->Push(top.get());
    EXPECT_TRUE(screen->IsPaused());
    {
        ph::AutoreleasePool inner;
        screen->FadeOut();
    }
    EXPECT_EQ(stack->GetSize(), 1u);
    // Resumed although top still stands on the stack, because the fade needs the screen's updates
    // to advance.
    EXPECT_FALSE(screen->IsPaused());
    // Off the stack but still a child of the application, which is how the frames below reach it.
    EXPECT_EQ(screen->Parent(), app.get());
    {
        ph::AutoreleasePool inner;
        // Two steps of 0.125 s make up the quarter second. The first leaves the opacity near one
        // half, and the second ends the fade and destroys the screen.
        app->update(0.125f);
        EXPECT_NEAR(screen->GetOpacity(), 0.5f, 1e-6);
        EXPECT_FALSE(screen->IsDead());
        app->update(0.125f);
    }
    EXPECT_TRUE(screen->IsDead());
    EXPECT_EQ(screen->Parent(), nullptr);
    EXPECT_EQ(screen->GetCount(), 1);  // only the test holds it now
}

}  // namespace
