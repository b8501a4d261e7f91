/*
 * Checks what a screen stack does to the screens put on it: which are paused, what z they get,
 * which stack they link to, whether they are children of the root and which hooks run. The fixture
 * sets a stack over a plain element and hands out screens that log their hooks into one shared
 * list. Pushing ties a screen to both the stack and the root, popping undoes only the stack's
 * part, and clearing undoes both after entered screens have left. Fades move only when a test runs
 * frames on the root, so their progress is known exactly.
 */
#include "GameCoreTestSupport.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/StringUtils.h"
#include "scene/Element.h"
#include "support/EndsInChild.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>

namespace {

using gctest::Calls;
using gctest::RecordingScreen;

// A stack over a plain element root (no application), with screens made on demand.
class StackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = new wf::Element;
        root->Release();
        stack = new gf::ScreenStack(root.get());
        stack->Release();
    }
    void TearDown() override
    {
        ph::AutoreleasePool pool;
        // The stack goes first, while the screens it has to detach and the root it detaches them
        // from are still held by the fixture.
        stack.reset();
        screens.clear();
        root.reset();
    }

    // Returns a borrowed pointer. The fixture's list owns the screen until TearDown, so it can
    // still be inspected after a pop, a clear or a fade that destroyed it. A z of 0 leaves the
    // choice of layer to the stack.
    RecordingScreen* make(const std::string& name, int z = 0)
    {
        RecordingScreen* screen = new RecordingScreen(calls, name);
        screen->SetZ(z);
        screens.push_back(screen);
        // Has to follow push_back: before that the list holds no reference, and this would free
        // the screen.
        screen->Release();
        return screen;
    }

    // [a, b, a]: a stands twice, stopped at the bottom.
    void standTwiceAround(gf::Screen* a, gf::Screen* b)
    {
        stack->Push(a);
        stack->Push(b);
        stack->Push(a);
    }

    // Looks at the root's direct children, the level at which the stack puts its screens. A popped
    // screen may still be found here.
    bool isChild(gf::Screen* screen) const
    {
        for (size_t i = 0; i < root->GetChildCount(); ++i) {
            if (root->GetChildAt(i) == screen)
                return true;
        }
        return false;
    }

    ph::AutoreleasePool pool;
    Calls calls;
    ph::Pointer<wf::Element> root;
    ph::Pointer<gf::ScreenStack> stack;
    std::vector<ph::Pointer<RecordingScreen>> screens;
};

TEST_F(StackTest, PushLoadsOnceStopsTheScreenBelowAndNeverEnters)
{
    RecordingScreen* a = make("a");
    RecordingScreen* b = make("b");
    stack->Push(a);
    stack->Push(b);
    // b comes back already loaded, so its Load must not run again. The log ending with two entries
    // also shows that no push entered a screen.
    stack->Pop(b);
    stack->Push(b);
    EXPECT_EQ(calls, (Calls{"a Load", "b Load"}));
    EXPECT_TRUE(a->IsPaused());
    EXPECT_FALSE(b->IsPaused());
    EXPECT_EQ(stack->Top(), b);
    EXPECT_EQ(a->ScreenStackLink(), stack.get());
    EXPECT_FALSE(a->IsEntered());
    EXPECT_TRUE(isChild(a));
    EXPECT_TRUE(isChild(b));
}

TEST_F(StackTest, PushPauseWithoutPausingLeavesTheScreenBelowRunning)
{
    RecordingScreen* a = make("a");
    stack->Push(a);
    // Passing false is what keeps a running beneath b, where Push would have paused it.
    stack->PushPause(make("b"), false);
    EXPECT_FALSE(a->IsPaused());
}

TEST_F(StackTest, NewLayerIsOneAboveTheTopUnlessTheScreenHasItsOwn)
{
    struct Case {
        int bottomZ, pushedZ, expectedZ;
    };
    const Case cases[] = {
        {3, 0, 4},
        {3, 7, 7},
        {-2, 0, 0},  // top z -1 gives layer -1 + 1 = 0
        {0, 0, 1},
        {INT32_MAX, 0, INT32_MAX},  // the top layer has no layer above it
    };
    for (const Case& c : cases) {
        // A new stack for each case keeps the top of the case before out of the sum.
        ph::Pointer<gf::ScreenStack> s(new gf::ScreenStack(root.get()));
        s->Release();
        // The table's -2 becomes a real z of -1 here; the other values are used as they stand.
        RecordingScreen* bottom = make("bottom", c.bottomZ == -2 ? -1 : c.bottomZ);
        s->Push(bottom);
        RecordingScreen* pushed = make("pushed", c.pushedZ);
        // A screen with z 0 gets the top's z plus one, so 3 gives 4, while a z of 7 is kept. Over
        // INT32_MAX the sum would overflow, so the screen is expected to share the top's layer.
        s->Push(pushed);
        EXPECT_EQ(pushed->GetZ(), c.expectedZ) << c.bottomZ << " " << c.pushedZ;
        ph::AutoreleasePool inner;
        s->Clear();
    }
    // Onto an empty stack the screen keeps its z.
    RecordingScreen* first = make("first", 0);
    stack->Push(first);
    EXPECT_EQ(first->GetZ(), 0);
}

TEST_F(StackTest, FailedLoadPushesNothingAndTriesAgainNextTime)
{
    RecordingScreen* a = make("a");
    a->loadResult = false;
    test::LogCapture cap(2);
    stack->Push(a);
    EXPECT_EQ(stack->GetSize(), 0u);
    EXPECT_FALSE(isChild(a));
    EXPECT_EQ(a->ScreenStackLink(), nullptr);
    // The attempt is logged although the load fails, but the success line is not, so the two
    // counts tell a refused push from a finished one.
    EXPECT_EQ(cap.count(">-- try push in stack(0) screen [0x"), 1);
    EXPECT_EQ(cap.count("==> OK pushed"), 0);
    // A failed load must not be remembered as done, so the second push calls Load again and the
    // log holds two entries.
    a->loadResult = true;
    stack->Push(a);
    EXPECT_EQ(calls, (Calls{"a Load", "a Load"}));
    EXPECT_EQ(stack->Top(), a);
}

TEST_F(StackTest, PopResumesOnlyWhenTheTopGoes)
{
    RecordingScreen* a = make("a");
    RecordingScreen* b = make("b");
    RecordingScreen* c = make("c");
    stack->Push(a);
    stack->Push(b);
    stack->Push(a);
    // The stack now reads [a, b, a, c] from the bottom. Pop(a) takes both entries of a and leaves
    // [b, c].
    stack->Push(c);
    // Not the top: every entry of a goes, nothing resumes.
    stack->Pop(a);
    EXPECT_EQ(stack->GetSize(), 2u);
    EXPECT_EQ(stack->GetScreenAt(0), b);
    EXPECT_EQ(stack->GetScreenAt(1), c);
    // c still covers b, so resuming it here would leave two screens running.
    EXPECT_TRUE(b->IsPaused());
    // The top: the one below resumes. Popped screens stay in the tree.
    stack->Pop();
    EXPECT_FALSE(b->IsPaused());
    EXPECT_EQ(stack->Top(), b);
    EXPECT_TRUE(isChild(a));
    EXPECT_TRUE(isChild(c));
    EXPECT_EQ(c->ScreenStackLink(), nullptr);
    EXPECT_EQ(a->ScreenStackLink(), nullptr);
}

TEST_F(StackTest, ScreenPushedTwiceKeepsItsLinkWhileAnEntryOfItStands)
{
    RecordingScreen* a = make("a");
    RecordingScreen* b = make("b");
    standTwiceAround(a, b);
    // Without an argument one entry goes, [a, b, a] becoming [a, b], whereas Pop(a) would take
    // both entries of a.
    stack->Pop();
    ASSERT_EQ(stack->GetSize(), 2u);
    EXPECT_EQ(stack->GetScreenAt(0), a);
    EXPECT_EQ(a->ScreenStackLink(), stack.get());
    EXPECT_TRUE(a->IsPaused());  // under b again, which stopped it
    EXPECT_FALSE(b->IsPaused());
    // The last entry of a goes from below the top, so b stays where it is and the link goes too.
    a->Unload();
    EXPECT_EQ(stack->GetSize(), 1u);
    EXPECT_EQ(stack->Top(), b);
    EXPECT_EQ(a->ScreenStackLink(), nullptr);

    RecordingScreen* c = make("c");
    stack->Push(c);
    // The screen below and the screen on top are now the same one. Pausing the one below must not
    // leave c paused once the upper entry is popped.
    stack->Push(c);
    stack->Pop();
    EXPECT_EQ(stack->Top(), c);
    EXPECT_EQ(c->ScreenStackLink(), stack.get());
    EXPECT_FALSE(c->IsPaused());
    c->Unload();
    EXPECT_EQ(stack->Top(), b);
    EXPECT_EQ(c->ScreenStackLink(), nullptr);
}

TEST_F(StackTest, ScreenOnTwoStacksKeepsALinkToTheOneItStillStandsOn)
{
    ph::Pointer<gf::ScreenStack> other(new gf::ScreenStack(root.get()));
    other->Release();
    RecordingScreen* a = make("a");
    stack->Push(a);
    // A screen has a single link but may stand on two stacks. When it leaves one, the link has to
    // name the other, which is tried in both directions.
    other->Push(a);
    other->Pop();
    EXPECT_EQ(a->ScreenStackLink(), stack.get());
    other->Push(a);
    stack->Pop();
    EXPECT_EQ(a->ScreenStackLink(), other.get());
    ph::AutoreleasePool inner;
    other.reset();  // clears: no stack holds the screen any more
    EXPECT_EQ(a->ScreenStackLink(), nullptr);
}

// Runs the root's frames for `seconds` in steps of 1/16 s, which add up exactly.
void runFrames(wf::Element* root, float seconds)
{
    // The step is a power of two, so t reaches the end without rounding and the number of frames
    // is exact: 0.5 gives 8 and 1.0 gives 16.
    for (float t = 0.0f; t < seconds; t += 0.0625f) {
        // A pool for each frame lets go at once of what the frame autoreleased, instead of leaving
        // it to the caller's pool.
        ph::AutoreleasePool pool;
        root->update(0.0625f);
    }
}

int updatesOf(const Calls& calls, const std::string& name)
{
    // Compares whole log entries, so a name that is the start of a longer one does not pick up the
    // other's updates.
    return static_cast<int>(std::count(calls.begin(), calls.end(), name + " onUpdate"));
}

TEST_F(StackTest, ScreenPushedAgainRunsWhateverTookItOff)
{
    struct Case {
        const char* what;
        // Starts from [a, b] with a paused and takes a off in its own way. The checks after the
        // second push are the same for each way.
        std::function<void(gf::ScreenStack&, RecordingScreen* a, RecordingScreen* b)> takeOff;
    };
    const Case cases[] = {
        {"stopped under another, then the stack cleared",
         [](gf::ScreenStack& s, RecordingScreen*, RecordingScreen*) { s.Clear(); }},
        {"stopped under another, then unloaded",
         [](gf::ScreenStack&, RecordingScreen* a, RecordingScreen*) { a->Unload(); }},
        {"faded out, pushed again during the fade",
         [this](gf::ScreenStack& s, RecordingScreen* a, RecordingScreen* b) {
             // b goes first, so a is running and on top when its fade begins.
             s.Pop(b);
             a->FadeOut();
             // One frame is a quarter of the 0.25 s fade, so a is pushed again while still fading.
             runFrames(root.get(), 0.0625f);
         }},
        {"faded out to the end and destroyed",
         [this](gf::ScreenStack& s, RecordingScreen* a, RecordingScreen* b) {
             s.Pop(b);
             a->FadeOut();
             // Twice the length of the fade, so a has been destroyed before it is pushed again.
             runFrames(root.get(), 0.5f);
             EXPECT_TRUE(a->IsDead());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ph::AutoreleasePool inner;
        RecordingScreen* a = make("a");
        RecordingScreen* b = make("b");
        stack->Push(a);
        stack->Push(b);
        c.takeOff(*stack, a, b);
        stack->Push(a);
        // Drops the entries made while a was being taken off, so the count below covers only
        // frames after the second push.
        calls.clear();
        // Four times the length of a fade: one left running from before would have destroyed a by
        // the end.
        runFrames(root.get(), 1.0f);
        EXPECT_EQ(stack->Top(), a);
        EXPECT_FALSE(a->IsDead());
        EXPECT_FALSE(a->IsFadingOut());
        EXPECT_TRUE(isChild(a));
        EXPECT_EQ(a->ScreenStackLink(), stack.get());
        // 16 frames with one update in each. Fewer would mean that a stayed paused for a while,
        // more that it is updated twice in a frame.
        EXPECT_EQ(updatesOf(calls, "a"), 16);
        EXPECT_FLOAT_EQ(a->GetOpacity(), 1.0f);
        stack->Clear();
    }
}

TEST_F(StackTest, FadeOutTakesOneEntryAndFadesOnlyAScreenThatStandsNoMore)
{
    RecordingScreen* a = make("a");
    RecordingScreen* b = make("b");
    standTwiceAround(a, b);
    // Takes the top entry of [a, b, a]. As a still stands at the bottom no fade may start, and the
    // half second that follows would be enough to show one.
    a->FadeOut();
    runFrames(root.get(), 0.5f);
    EXPECT_EQ(stack->Top(), b);
    EXPECT_EQ(stack->GetScreenAt(0), a);
    EXPECT_FALSE(a->IsDead());
    EXPECT_TRUE(a->IsPaused());
    EXPECT_FLOAT_EQ(a->GetOpacity(), 1.0f);

    // A second FadeOut while the first runs changes nothing of its course.
    stack->Pop(b);
    b->FadeOut();
    runFrames(root.get(), 0.125f);
    // The fade is half done here. If this call started it over, the remaining 0.125 s would bring
    // it only halfway and b would not be dead.
    b->FadeOut();
    runFrames(root.get(), 0.125f);
    EXPECT_TRUE(b->IsDead());
    EXPECT_FALSE(isChild(b));
}

TEST_F(StackTest, PopOfAScreenNotInTheStackClearsItsLinkAndLogsBothLines)
{
    RecordingScreen* a = make("a");
    RecordingScreen* stranger = make("stranger");
    stack->Push(a);
    // Sets the link by hand without a push, which gives a screen that names a stack it does not
    // stand on.
    stranger->SetScreenStack(stack.get());
    test::LogCapture cap(2);
    stack->Pop(stranger);
    EXPECT_EQ(stranger->ScreenStackLink(), nullptr);
    EXPECT_EQ(stack->GetSize(), 1u);
    EXPECT_EQ(cap.count("--< pop from stack(1) screen [0x"), 1);
    // The closing line is logged even though nothing was removed; the count of 1 is the same
    // before and after.
    EXPECT_EQ(cap.count("<== OK popped (1) screen [0x"), 1);
    // Pop without argument on an empty stack does nothing.
    stack->Pop();
    // The pop before this one took a, so this one meets an empty stack.
    stack->Pop();
    EXPECT_EQ(stack->Top(), nullptr);
}

TEST_F(StackTest, PushAndPopLinesCarryTheScreenTagAndCount)
{
    RecordingScreen* a = make("menu");
    test::LogCapture cap(2);
    stack->Push(a);
    stack->Pop(a);
    const std::string tag = "0x" + ph::formatAddress(a) + "] {menu} (refCount=";
    // Before the push only the fixture's list holds the screen, hence a count of 1; by the success
    // line it has risen to 3.
    EXPECT_TRUE(cap.contains(">-- try push in stack(0) screen [" + tag + "1)")) << cap.joined();
    EXPECT_TRUE(cap.contains("==> OK pushed (1) screen [" + tag + "3)")) << cap.joined();
    // The tag ends at the equals sign, so the count in this line is left open.
    EXPECT_TRUE(cap.contains("--< pop from stack(1) screen [" + tag)) << cap.joined();
    EXPECT_TRUE(cap.contains("<== OK popped (0) screen [0x" + ph::formatAddress(a) + "]")) << cap.joined();
    EXPECT_TRUE(cap.contains("clearing screen stack for menu"));
}

TEST_F(StackTest, ClearLeavesTopFirstAndDetachesEveryScreen)
{
    RecordingScreen* a = make("a");
    RecordingScreen* b = make("b");
    stack->Push(a);
    stack->Push(b);
    a->Enter();
    b->Enter();
    // Drops the Load and onEnter entries, so that the comparison sees just the order of leaving.
    calls.clear();
    stack->Clear();
    EXPECT_EQ(calls, (Calls{"b onLeave", "a onLeave"}));
    EXPECT_EQ(stack->GetSize(), 0u);
    EXPECT_FALSE(isChild(a));
    EXPECT_FALSE(isChild(b));
    EXPECT_EQ(a->ScreenStackLink(), nullptr);
}

// A screen whose leaving shows another screen on the stack it leaves, as a
// script's onLeave may: pushes while the stack is being cleared are refused, so
// Clear ends with the stack empty.
TEST_F(StackTest, ClearEndsWhenLeavingScreensPushScreens)
{
    class ShowingScreen : public RecordingScreen {
    public:
        using RecordingScreen::RecordingScreen;
        // Called from onLeave once the leaving is logged. It is handed the screen itself, so one
        // callback can serve several screens.
        std::function<void(ShowingScreen*)> show;
        bool onLeave() override
        {
            RecordingScreen::onLeave();
            show(this);
            return true;
        }
    };
    // Owns the screens, including those made inside a hook, until the attempt ends. Its size
    // numbers them s0, s1 and so on.
    std::vector<ph::Pointer<ShowingScreen>> made;
    // Hides the fixture's make within this test; these screens belong to made and not to the
    // fixture's list.
    auto make = [&](const std::function<void(ShowingScreen*)>& show) {
        ph::Pointer<ShowingScreen> screen(new ShowingScreen(calls, "s" + std::to_string(made.size())));
        screen->Release();
        screen->show = show;
        made.push_back(screen);
        return screen.get();
    };
    struct Case {
        const char* what;
        std::function<void(ShowingScreen*)> show;
    };
    // Declared before it gets its body, because the body hands showNew itself on to the next
    // screen.
    std::function<void(ShowingScreen*)> showNew;
    showNew = [&](ShowingScreen*) {
        ShowingScreen* next = make(showNew);
        // If this push were accepted, each leaving screen would add another that has to leave as
        // well, and Clear would never find the stack empty.
        stack->Push(next);
        next->Enter();
    };
    const Case cases[] = {
        {"itself again", [&](ShowingScreen* self) { stack->Push(self); self->Enter(); }},
        {"a new screen that does the same", showNew},
        {"a clear of its own", [&](ShowingScreen* self) { stack->Clear(); stack->Push(self); self->Enter(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto attempt = [&] {
            test::LogCapture cap(1);
            ShowingScreen* below = make(c.show);
            ShowingScreen* top = make(c.show);
            stack->Push(below);
            stack->Push(top);
            // Both screens have to be entered, since otherwise their onLeave would not run and no
            // push would happen during the clear.
            below->Enter();
            top->Enter();
            stack->Clear();
            EXPECT_EQ(stack->GetSize(), 0u);
            EXPECT_FALSE(isChild(below));
            EXPECT_FALSE(isChild(top));
            EXPECT_TRUE(cap.contains("while the stack is being cleared")) << cap.joined();
            made.clear();
        };
        EXPECT_EQ(test::InChildThenHere(attempt, 3), "");
    }
}

TEST_F(StackTest, StopAllThenResumeAllLeavesEveryScreenRunning)
{
    RecordingScreen* a = make("a");
    RecordingScreen* b = make("b");
    stack->Push(a);
    stack->Push(b);
    stack->stopAllScreens(true);
    EXPECT_TRUE(a->IsPaused() && b->IsPaused());
    // a was paused by the push of b even before stopAllScreens, yet it resumes too: the earlier
    // mix of paused and running is not restored.
    stack->stopAllScreens(false);
    EXPECT_FALSE(a->IsPaused() || b->IsPaused());
}

TEST_F(StackTest, FindScreenAsksBottomToTopUntilOneAnswers)
{
    RecordingScreen* a = make("a");
    RecordingScreen* b = make("b");
    RecordingScreen* c = make("c");
    stack->Push(a);
    stack->Push(b);
    stack->Push(c);
    std::vector<std::string> asked;
    // The answer is yes for b and for c. Finding b without asking c shows that the search starts
    // at the bottom and stops at the first yes.
    ph::Pointer<gf::Screen> found = stack->FindScreen([&](gf::Screen* s) {
        asked.push_back(s->GetName());
        return s->GetName() != "a";
    });
    EXPECT_EQ(found.get(), b);
    EXPECT_EQ(asked, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(stack->FindScreen([](gf::Screen*) { return false; }).get(), nullptr);
}

TEST_F(StackTest, DestroyingTheStackLeavesAndDetachesItsScreens)
{
    RecordingScreen* a = make("a");
    stack->Push(a);
    a->Enter();
    test::LogCapture cap(2);
    // Read before the reset, since the pointer is null afterwards and the log line names the old
    // address.
    const std::string address = ph::formatAddress(stack.get());
    {
        ph::AutoreleasePool inner;
        stack.reset();
    }
    EXPECT_EQ(calls.back(), "a onLeave");
    EXPECT_FALSE(isChild(a));
    EXPECT_TRUE(cap.contains("-- deleted [0x" + address + "] {ScreenStack}"));
    // Only the test holds the screen now.
    EXPECT_EQ(a->GetCount(), 1);
}

}  // namespace
