// The frame loop against a scripted clock and scripted window events.
#include "FakePlatform.h"

#include <gtest/gtest.h>

#include <functional>

using test::FakeSystem;

namespace {

// The loop calls plain functions; they forward to whatever the running test set.
std::function<bool()> gFrame;
std::function<bool()> gFocus;
// A true result ends the loop and a false one lets it go on. gFrame has to be set before the loop
// starts, because calling an empty std::function throws.
bool FrameThunk() { return gFrame(); }
bool RenderThunk() { return false; }
// Global because the focus callbacks are plain functions without a context argument. They outlive
// a test, so they have to be zeroed before each use.
int gFocusLost = 0, gFocusGained = 0;
bool FocusLost()
{
    ++gFocusLost;
    return false;
}
bool FocusGained()
{
    ++gFocusGained;
    return false;
}

PlatformEvent Event(PlatformEvent::Kind kind)
{
    PlatformEvent e;
    e.kind = kind;
    return e;
}

PlatformEvent Activate(bool on)
{
    PlatformEvent e = Event(PlatformEvent::Activate);
    e.active = on;
    return e;
}

// Each test puts a lambda into gFrame, queues window events and calls System_Start, which runs on
// the test's own thread until the lambda returns true or a close is accepted. Everything that
// happens between two frames is thus decided by the queue and by the fake clock.
struct LoopFixture : ::testing::Test {
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running on a system that did not start.
        ASSERT_TRUE(sys.Start());
        sys.hge->System_SetStateFunc(HGE_FRAMEFUNC, FrameThunk);
        sys.hge->System_SetStateFunc(HGE_RENDERFUNC, RenderThunk);
        gFocusLost = gFocusGained = 0;
        sys.clock.now += 25;  // the first pass finds a frame due
    }
    // The lambdas capture locals of the test body by reference, so they must not stay callable
    // once the body has returned.
    void TearDown() override { gFrame = nullptr; }
    // Moves the clock to `ms` after the start of the frame now running.
    void FrameTakes(uint32_t ms) { sys.clock.now = sys.clock.last + ms; }
    FakeSystem sys;
};

}  // namespace

TEST_F(LoopFixture, LongStepsAreClampedToTheFixedStepOrTenMilliseconds)
{
    struct Case {
        uint32_t gap;
        int fps;
        float delta;
    };
    // Steps up to and including 200 ms are reported as they are, while 201 ms already gives 0.01
    // s. With a fixed rate the replacement is the frame length instead: 1000 / 50 = 20 ms, so 0.02
    // s. The first element names Case because the list's element type can't be deduced from bare
    // braces.
    for (Case c : {Case{250, 0, 0.01f}, {250, 50, 0.02f}, {200, 0, 0.2f}, {30, 0, 0.03f}, {201, 0, 0.01f}}) {
        sys.hge->System_SetStateInt(HGE_FPS, c.fps);
        sys.hge->Timer_Reset();
        sys.clock.now += 25;
        int frame = 0;
        float delta = -1;
        // The first frame sets the gap, and only the second can see it as its delta. Starting
        // delta at -1 makes a missing second frame show up as a mismatch.
        gFrame = [&] {
            if (++frame == 1) {
                FrameTakes(c.gap);
                return false;
            }
            delta = sys.hge->Timer_GetDelta();
            return true;
        };
        ASSERT_TRUE(sys.hge->System_Start());
        EXPECT_FLOAT_EQ(c.delta, delta) << "gap " << c.gap << " fps " << c.fps;
    }
}

TEST_F(LoopFixture, FixedStepSleepsOnlyWithMoreThanThreeMillisecondsToWait)
{
    struct Case {
        uint32_t gap;
        size_t sleeps;
    };
    // At 60 frames per second the step is 1000 / 60 = 16 whole milliseconds. After 12 ms there are
    // 4 left, which is more than three, so the loop sleeps once. After 14 ms only 2 are left and
    // it polls; the fake clock's creep then carries it up to 16.
    for (Case c : {Case{12, 1}, {14, 0}}) {
        sys.hge->System_SetStateInt(HGE_FPS, 60);
        sys.hge->Timer_Reset();
        sys.clock.now += 25;
        int frame = 0;
        gFrame = [&] {
            if (++frame == 1) {
                // Drops the sleeps from before this frame, so that only the wait for the second
                // frame is counted.
                sys.clock.sleeps.clear();
                FrameTakes(c.gap);
                return false;
            }
            return true;
        };
        ASSERT_TRUE(sys.hge->System_Start());
        EXPECT_EQ(c.sleeps, sys.clock.sleeps.size()) << "a pass at " << c.gap << " ms";
        EXPECT_FLOAT_EQ(0.016f, sys.hge->Timer_GetDelta()) << "the frame runs when 16 ms are up";
    }
}

TEST_F(LoopFixture, TheRolloverFrameCountsInNeitherSecondAndRefreshesPower)
{
    int frame = 0;
    int fpsAfter11 = -1;
    sys.display->power = 57;
    // Frame n starts at 25 + (n - 1) * 100 ms. Frame 11, at 1025 ms, is the first past one second
    // and reports the 10 frames before it. Counting starts again from there: frame 21 is exactly
    // 1000 ms later and still counts, so frame 22 reports frames 12 to 21, again 10.
    gFrame = [&] {
        ++frame;
        if (frame == 11)
            fpsAfter11 = sys.hge->Timer_GetFPS();
        FrameTakes(100);
        return frame == 22;
    };
    ASSERT_TRUE(sys.hge->System_Start());
    EXPECT_EQ(10, fpsAfter11);
    EXPECT_EQ(10, sys.hge->Timer_GetFPS());
    EXPECT_EQ(57, sys.hge->System_GetStateInt(HGE_POWERSTATUS));
    // The first step is the 25 ms from SetUp, and the 21 frames after it add 100 ms each: 2.125 s.
    EXPECT_NEAR(0.025f + 21 * 0.1f, sys.hge->Timer_GetTime(), 1e-4);
}

TEST_F(LoopFixture, InactiveWindowSuspendsFramesUnlessToldNotTo)
{
    sys.hge->System_SetStateFunc(HGE_FOCUSLOSTFUNC, FocusLost);
    sys.hge->System_SetStateFunc(HGE_FOCUSGAINFUNC, FocusGained);
    for (bool dontSuspend : {false, true}) {
        sys.hge->System_SetStateBool(HGE_DONTSUSPEND, dontSuspend);
        gFocusLost = gFocusGained = 0;
        auto& ev = sys.display->events;
        // Each None closes one pump, so the window is inactive for three passes and becomes active
        // in the fourth. When suspended, the loop sleeps once in each of the three, and the first
        // frame finds three sleeps. When told not to suspend, a frame runs in the very first pass
        // and finds none.
        ev.push_back(Activate(false));
        ev.push_back(Event(PlatformEvent::None));
        ev.push_back(Event(PlatformEvent::None));
        ev.push_back(Event(PlatformEvent::None));
        ev.push_back(Activate(true));
        sys.clock.sleeps.clear();
        int frames = 0;
        size_t sleepsAtFirstFrame = 0;
        gFrame = [&] {
            if (++frames == 1)
                sleepsAtFirstFrame = sys.clock.sleeps.size();
            FrameTakes(5);
            // Six frames are enough for the unsuspended round to reach the fourth pump, where the
            // activation is read; stopping earlier would miss the focus gain.
            return frames == 6;
        };
        ASSERT_TRUE(sys.hge->System_Start());
        EXPECT_EQ(dontSuspend ? 0u : 3u, sleepsAtFirstFrame) << "dont suspend " << dontSuspend;
        EXPECT_EQ(1, gFocusLost);
        EXPECT_EQ(1, gFocusGained);
        ev.clear();
    }
}

TEST_F(LoopFixture, NestedLoopEndsAndTheOuterOneGoesOnActive)
{
    int outer = 0, inner = 0;
    bool nested = false;
    // Both loops call this same function, so the nested flag tells which one is asking. The inner
    // loop ends on its second frame, and the outer one must then still run frames 2 and 3.
    gFrame = [&] {
        FrameTakes(5);
        if (nested)
            return ++inner == 2;
        if (++outer == 1) {
            nested = true;
            EXPECT_TRUE(sys.hge->System_Start());
            nested = false;
            return false;
        }
        return outer == 3;
    };
    ASSERT_TRUE(sys.hge->System_Start());
    EXPECT_EQ(2, inner);
    EXPECT_EQ(3, outer);
    // A sleep here would mean that the end of the inner loop had left the outer one treating its
    // window as inactive.
    EXPECT_TRUE(sys.clock.sleeps.empty()) << "the outer loop never saw an inactive window";
}

TEST_F(LoopFixture, InputLastsOneFrame)
{
    PlatformEvent key = Event(PlatformEvent::KeyDown);
    key.vk = 'A';
    sys.display->events.push_back(key);
    int frame = 0;
    // Both start as the opposite of what is expected, so a frame that never ran can't pass for a
    // correct answer.
    bool downFirst = false, downSecond = true;
    gFrame = [&] {
        FrameTakes(5);
        if (++frame == 1) {
            downFirst = sys.hge->Input_KeyDown('A');
            return false;
        }
        downSecond = sys.hge->Input_KeyDown('A');
        return true;
    };
    ASSERT_TRUE(sys.hge->System_Start());
    EXPECT_TRUE(downFirst);
    EXPECT_FALSE(downSecond);
    hgeInputEvent e;
    EXPECT_FALSE(sys.hge->Input_GetEvent(&e)) << "the queue is empty after the loop";
}

TEST_F(LoopFixture, CloseRequestEndsTheLoopUnlessRefused)
{
    bool allow = false;
    int asked = 0;
    sys.hge->SetCloseQuery([&] {
        ++asked;
        return allow;
    });
    // The first request is refused, so frames 1 and 2 run. Frame 2 allows closing and queues a
    // second request, which is accepted before a third frame can start.
    sys.display->events.push_back(Event(PlatformEvent::CloseRequest));
    int frames = 0;
    gFrame = [&] {
        FrameTakes(5);
        if (++frames == 2) {
            allow = true;
            sys.display->events.push_back(Event(PlatformEvent::CloseRequest));
        }
        // Only a stop for a loop that fails to end by itself; the frame count checked below would
        // then be 50.
        return frames == 50;
    };
    ASSERT_TRUE(sys.hge->System_Start());
    EXPECT_EQ(2, asked);
    EXPECT_EQ(2, frames) << "the accepted close ends the loop before another frame";
    EXPECT_FALSE(sys.display->shown);
}

// A close that reaches the window procedure from inside a frame (a replayed
// close record) ends the loop before the next frame, without waiting for a
// window event to carry the quit: some video drivers send none.
TEST_F(LoopFixture, CloseFromInsideAFrameEndsTheLoopWithoutAnotherWindowEvent)
{
    auto& events = sys.display->events;
    const PlatformEvent endOfPass = Event(PlatformEvent::None);
    // Two passes take two of the three markers, and the close arrives within the second frame. One
    // marker and the mouse move must then be left, which gives the 2 events checked at the end.
    for (int pass = 0; pass < 3; ++pass)
        events.push_back(endOfPass);
    events.push_back(Event(PlatformEvent::MouseMove));  // a late window event
    int frames = 0;
    gFrame = [&] {
        FrameTakes(5);
        if (++frames == 2)
            sys.hge->WindowProc(Event(PlatformEvent::CloseRequest));
        return frames == 50;
    };
    sys.clock.sleeps.clear();
    ASSERT_TRUE(sys.hge->System_Start());
    EXPECT_EQ(2, frames);
    EXPECT_TRUE(sys.clock.sleeps.empty()) << "the loop idled, waiting for the quit";
    EXPECT_EQ(2u, events.size()) << "the loop read window events after the quit";
}

TEST_F(LoopFixture, TemporaryWindowReturnsToFullScreenASecondAfterActivation)
{
    ASSERT_TRUE(sys.hge->System_GetStateBool(HGE_WINDOWED));
    sys.hge->Window_BeginTemporaryWindowed();
    sys.display->events.push_back(Activate(true));
    int frames = 0;
    float switchedAt = -1;
    gFrame = [&] {
        FrameTakes(100);
        ++frames;
        // Only the first frame that finds the switch done records the time. Frames come 100 ms
        // apart, so the switch is noticed up to one frame late, which the tolerance of 0.15 s
        // allows for.
        if (!sys.hge->System_GetStateBool(HGE_WINDOWED) && switchedAt < 0)
            switchedAt = sys.hge->Timer_GetTime();
        // Thirty frames cover about 2.9 s of clock time, well beyond the expected switch.
        return frames == 30;
    };
    ASSERT_TRUE(sys.hge->System_Start());
    EXPECT_FALSE(sys.hge->System_GetStateBool(HGE_WINDOWED));
    EXPECT_NEAR(1.1f, switchedAt, 0.15f);
}

// The mouse is over the window where the window procedure last saw the pointer
// (or while a button holds it), whatever the device says: replayed input, which
// never moves the device's pointer, hovers as real input does.
TEST_F(LoopFixture, MouseOverFollowsThePointerThatTheWindowProcedureSaw)
{
    auto mouse = [](PlatformEvent::Kind kind, float x, float y, int button = 0) {
        PlatformEvent e = Event(kind);
        e.x = x;
        e.y = y;
        e.button = button;
        return e;
    };
    const PlatformEvent endOfPass = Event(PlatformEvent::None);
    // The device denies it throughout, so a true result can come only from the events.
    sys.display->mouseOver = false;
    struct Pass {
        std::vector<PlatformEvent> events;
        bool over;
        const char* what;
    };
    // The passes build on each other. The button pressed in the fourth is still held when the
    // pointer goes to x = 2000, so that counts as over; the fifth releases it at the same place,
    // and the result turns false without any movement.
    const Pass passes[] = {
        {{mouse(PlatformEvent::MouseMove, 100, 100)}, true, "moved in"},
        {{mouse(PlatformEvent::MouseMove, -5, 100)}, false, "moved out past the left edge"},
        {{mouse(PlatformEvent::MouseMove, 100, 900)}, false, "moved out past the bottom"},
        {{mouse(PlatformEvent::ButtonDown, 10, 10, 1), mouse(PlatformEvent::MouseMove, 2000, 10)}, true,
         "held outside"},
        {{mouse(PlatformEvent::ButtonUp, 2000, 10, 1)}, false, "released outside"},
        {{mouse(PlatformEvent::MouseMove, 50, 50), Event(PlatformEvent::PointerLeft)}, false, "left the window"},
    };
    for (const Pass& p : passes) {
        for (const PlatformEvent& e : p.events)
            sys.display->events.push_back(e);
        // One marker per entry makes one pump, and so one frame, out of each, which is why seen[i]
        // belongs to passes[i].
        sys.display->events.push_back(endOfPass);
    }
    std::vector<bool> seen;
    gFrame = [&] {
        seen.push_back(sys.hge->Input_IsMouseOver());
        FrameTakes(20);
        return seen.size() == std::size(passes);
    };
    ASSERT_TRUE(sys.hge->System_Start());
    // Fatal, because the loop below uses the index of seen for both lists.
    ASSERT_EQ(std::size(passes), seen.size());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(passes[i].over, seen[i]) << passes[i].what;
}
