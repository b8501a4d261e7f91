#include "framework/app/Timer.h"

#include "foundation/AutoreleasePool.h"
#include "scene/CompositeObject.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace {

using wf::Timer;

// Counts firings and can act on the timer from inside its callback.
struct Listener : ph::RefCounter {
    int fired = 0;
    float clock = 0;  // the test's time, for recording when firings happen
    std::vector<float> times;
    int frame = 0;  // the frame being stepped, counted from 1
    std::vector<int> frames;
    Timer* seen = nullptr;
    bool stopCyclingAt2 = false;
    bool killOnFire = false;
    float retimeTo = -1;
    std::function<void(Timer*)> onEcho;

    void Fire()
    {
        ++fired;
        times.push_back(clock);
        frames.push_back(frame);
    }
    void Echo(Timer* t)
    {
        Fire();
        seen = t;
        if (stopCyclingAt2 && fired == 2)
            t->SetCyclic(false);
        if (killOnFire)
            t->Destroy();
        if (retimeTo >= 0)
            t->SetTimeToFire(retimeTo);
        if (onEcho)
            onEcho(t);
    }
};

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent = new wf::CompositeObject;
        parent->Release();
        other = new wf::CompositeObject;
        other->Release();
        listener = new Listener;
        listener->Release();
    }

    Timer* attachTimer(float seconds, bool echo)
    {
        Timer* t = echo ? new Timer(seconds, wf::MakeInvocationArg<Timer*>(listener.get(), &Listener::Echo))
                        : new Timer(seconds, wf::MakeInvocation(listener.get(), &Listener::Fire));
        parent->Add(t);
        t->Release();  // the parent holds it now
        return t;
    }
    // One frame of the tree: the other composite, then the parent, update
    // their children.
    void step(float dt)
    {
        ph::AutoreleasePool framePool;
        listener->clock += dt;
        ++listener->frame;
        other->update(dt);
        parent->update(dt);
        parent->CompactChildren();
    }
    bool attached(Timer* t, const wf::CompositeObject* to = nullptr) const
    {
        if (!to)
            to = parent.get();
        for (size_t i = 0; i < to->GetChildCount(); ++i) {
            if (to->GetChildAt(i) == t)
                return true;
        }
        return false;
    }

    ph::AutoreleasePool pool;
    ph::Pointer<wf::CompositeObject> parent;
    ph::Pointer<wf::CompositeObject> other;  // updated before the parent in each frame
    ph::Pointer<Listener> listener;
};

TEST_F(TimerTest, FiresOnceOrPeriodicallyWithFixedSteps)
{
    struct Case {
        const char* what;
        float interval;
        bool cyclic;
        float dt;
        int steps;
        std::vector<float> firedAt;  // test clock at each firing
    };
    const Case cases[] = {
        {"one-shot 2 s at 0.5 s steps", 2.0f, false, 0.5f, 8, {2.0f}},
        {"one-shot 1 s at 0.3 s steps", 1.0f, false, 0.3f, 8, {1.2f}},
        // the overshoot carries over into the next period
        {"cyclic 1 s at 0.3 s steps", 1.0f, true, 0.3f, 10, {1.2f, 2.1f, 3.0f}},
        {"cyclic 2 s at 0.5 s steps", 2.0f, true, 0.5f, 12, {2.0f, 4.0f, 6.0f}},
        // zero and negative times fire at the first update; a cyclic zero every frame
        {"one-shot 0 s", 0.0f, false, 0.1f, 3, {0.1f}},
        {"one-shot -1 s", -1.0f, false, 0.1f, 3, {0.1f}},
        {"cyclic 0 s", 0.0f, true, 0.1f, 3, {0.1f, 0.2f, 0.3f}},
    };
    for (const Case& c : cases) {
        SetUp();
        Timer* t = attachTimer(c.interval, false);
        t->SetCyclic(c.cyclic);
        for (int i = 0; i < c.steps; ++i)
            step(c.dt);
        ASSERT_EQ(listener->times.size(), c.firedAt.size()) << c.what;
        for (size_t i = 0; i < c.firedAt.size(); ++i)
            EXPECT_NEAR(listener->times[i], c.firedAt[i], 1e-4f) << c.what << " firing " << i;
        EXPECT_EQ(attached(t), c.cyclic) << c.what << ": a one-shot timer leaves its parent";
    }
}

TEST_F(TimerTest, LongStepCatchesUpOneFiringPerFrame)
{
    Timer* t = attachTimer(1.0f, false);
    t->SetCyclic(true);
    step(3.5f);
    EXPECT_EQ(listener->fired, 1);
    EXPECT_FLOAT_EQ(t->GetTimeToFire(), -1.5f);
    step(0.016f);
    EXPECT_EQ(listener->fired, 2);
    EXPECT_NEAR(t->GetTimeToFire(), -0.516f, 1e-5f);
    step(0.016f);
    EXPECT_EQ(listener->fired, 3);
    EXPECT_NEAR(t->GetTimeToFire(), 0.468f, 1e-5f);
    step(0.016f);
    EXPECT_EQ(listener->fired, 3);
}

TEST_F(TimerTest, EchoCallbackSeesAndChangesItsTimer)
{
    // Turning "cyclic" off inside the callback makes this firing the last.
    Timer* t = attachTimer(1.0f, true);
    t->SetCyclic(true);
    listener->stopCyclingAt2 = true;
    for (int i = 0; i < 10; ++i)
        step(0.5f);
    EXPECT_EQ(listener->fired, 2);
    EXPECT_EQ(listener->seen, t);
    EXPECT_EQ(parent->GetChildCount(), 0u);
}

TEST_F(TimerTest, KillFromTheCallbackEndsACyclicTimer)
{
    Timer* t = attachTimer(0.5f, true);
    t->SetCyclic(true);
    listener->killOnFire = true;
    for (int i = 0; i < 6; ++i)
        step(0.25f);
    EXPECT_EQ(listener->fired, 1);
    EXPECT_FALSE(attached(t));
}

TEST_F(TimerTest, SetTimeToFireSetsPeriodAndTimeLeft)
{
    Timer* t = attachTimer(2.0f, false);
    t->SetCyclic(true);
    step(1.0f);
    t->SetTimeToFire(0.5f);
    EXPECT_FLOAT_EQ(t->GetTimeToFire(), 0.5f);
    EXPECT_FLOAT_EQ(t->GetInterval(), 0.5f);
    step(0.25f);
    EXPECT_EQ(listener->fired, 0);
    step(0.25f);
    EXPECT_EQ(listener->fired, 1);
    step(0.5f);
    EXPECT_EQ(listener->fired, 2);
}

TEST_F(TimerTest, PausedOrUnattachedTimersKeepTheirTime)
{
    Timer* t = attachTimer(1.0f, false);
    t->SetPaused(true);
    for (int i = 0; i < 5; ++i)
        step(0.5f);
    EXPECT_EQ(listener->fired, 0);
    EXPECT_FLOAT_EQ(t->GetTimeToFire(), 1.0f);
    t->SetPaused(false);
    step(1.0f);
    EXPECT_EQ(listener->fired, 1);

    // Never attached: it never fires and dies with the pool it was left in.
    struct WatchedTimer : Timer {
        WatchedTimer(Listener* l, bool* g) : Timer(0.0f, wf::MakeInvocation(l, &Listener::Fire)), gone(g) {}
        ~WatchedTimer() override { *gone = true; }
        bool* gone;
    };
    bool gone = false;
    {
        ph::AutoreleasePool callbackPool;
        ph::Autorelease(new WatchedTimer(listener.get(), &gone));
        step(1.0f);
        EXPECT_FALSE(gone);
    }
    EXPECT_TRUE(gone);
}


// Steps of 1/16 s: every time below is a whole number of frames, exactly.
TEST_F(TimerTest, CallbackReArmsOrMovesItsOwnTimer)
{
    enum Where { kParent, kOther, kNowhere };
    using Change = void (*)(Timer*, wf::CompositeObject* parent, wf::CompositeObject* other);
    struct Case {
        const char* what;
        float seconds;
        bool cyclic;
        Change atFirstFiring;
        std::vector<int> firedAt;  // frames
        Where endsIn;
    };
    const Case cases[] = {
        // The new time is the next count; no interval is added on top of it.
        {"cyclic, re-armed", 0.25f, true, [](Timer* t, auto, auto) { t->SetTimeToFire(0.5f); }, {4, 12, 20}, kParent},
        // A re-arm keeps a one-shot timer for one more firing.
        {"one-shot, re-armed", 0.25f, false, [](Timer* t, auto, auto) { t->SetTimeToFire(0.25f); }, {4, 8}, kNowhere},
        {"one-shot, re-armed to 0", 0.25f, false, [](Timer* t, auto, auto) { t->SetTimeToFire(0); }, {4, 5}, kNowhere},
        {"cyclic, re-armed, then one-shot", 0.25f, true,
         [](Timer* t, auto, auto) {
             t->SetTimeToFire(0.125f);
             t->SetCyclic(false);
         },
         {4, 6}, kNowhere},
        // Moved, a fired one-shot timer is still finished: its new parent does
        // not run it again.
        {"one-shot, moved", 0.125f, false, [](Timer* t, auto, auto other) { t->AttachTo(other); }, {2}, kNowhere},
        {"one-shot, moved and back", 0.125f, false,
         [](Timer* t, auto parent, auto other) {
             t->AttachTo(other);
             t->AttachTo(parent);
         },
         {2}, kNowhere},
        {"one-shot, moved and re-armed", 0.125f, false,
         [](Timer* t, auto, auto other) {
             t->AttachTo(other);
             t->SetTimeToFire(0.25f);
         },
         {2, 6}, kNowhere},
        {"cyclic, moved", 0.125f, true, [](Timer* t, auto, auto other) { t->AttachTo(other); },
         {2, 4, 6, 8, 10, 12, 14, 16, 18, 20}, kOther},
        {"one-shot, killed and re-armed", 0.125f, false,
         [](Timer* t, auto, auto) {
             t->Destroy();
             t->SetTimeToFire(0.125f);
         },
         {2}, kNowhere},
    };
    for (const Case& c : cases) {
        SetUp();
        Timer* t = attachTimer(c.seconds, true);
        const ph::Pointer<Timer> hold(t);
        t->SetCyclic(c.cyclic);
        wf::CompositeObject* p = parent.get();
        wf::CompositeObject* o = other.get();
        listener->onEcho = [&](Timer* fired) {
            if (listener->fired == 1)
                c.atFirstFiring(fired, p, o);
        };
        for (int i = 0; i < 20; ++i)
            step(1.0f / 16);
        EXPECT_EQ(listener->frames, c.firedAt) << c.what;
        EXPECT_EQ(attached(t, p), c.endsIn == kParent) << c.what;
        EXPECT_EQ(attached(t, o), c.endsIn == kOther) << c.what;
        EXPECT_EQ(t->Parent() != nullptr, c.endsIn != kNowhere) << c.what;
    }
}

// Float steps are a little off the decimal steps: 0.001f is above 1 ms and
// 0.0001f below 0.1 ms. A timer fires at the first update whose steps add up to
// its time: its time divided by the step, rounded up.
TEST_F(TimerTest, LongWaitsFireInTheFrameTheirTimeIsReached)
{
    struct Case {
        const char* what;
        float seconds;
        bool cyclic;
        float dt;
        int updates;
        std::vector<int> firedAt;
    };
    std::vector<int> everySeven;
    for (int k = 1; k <= 14; ++k)
        everySeven.push_back(7000 * k);
    const Case cases[] = {
        {"one-shot 50 s at 1 ms", 50, false, 0.001f, 50100, {50000}},
        {"one-shot 90 s at 1 ms", 90, false, 0.001f, 90100, {90000}},
        {"cyclic 7 s at 1 ms", 7, true, 0.001f, 100000, everySeven},
        {"one-shot 9 s at 0.1 ms", 9, false, 0.0001f, 90100, {90001}},
        {"cyclic 3 s at 0.1 ms", 3, true, 0.0001f, 90100, {30001, 60001, 90001}},
    };
    for (const Case& c : cases) {
        SetUp();
        attachTimer(c.seconds, false)->SetCyclic(c.cyclic);
        for (int i = 0; i < c.updates; ++i)
            step(c.dt);
        EXPECT_EQ(listener->frames, c.firedAt) << c.what;
    }
}

TEST_F(TimerTest, TimesThatAreNoNumbersAreRefusedAndNegativeOnesCountAsZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float made;
        bool cyclic;
        std::optional<float> setTo;  // SetTimeToFire before the first frame
        const char* logged;          // a fragment of the one log line, or none
        std::vector<int> firedAt;    // frames of 0.25 s
    };
    const Case cases[] = {
        {"made with NaN", nan, false, {}, "not a finite number", {}},
        {"made with NaN, cyclic", nan, true, {}, "not a finite number", {}},
        {"made with infinity", inf, true, {}, "not a finite number", {}},
        {"made with NaN, then given 0.5 s", nan, true, 0.5f, "not a finite number", {2, 4, 6, 8}},
        {"made with -1", -1, false, {}, "negative", {1}},
        {"made with -1, cyclic", -1, true, {}, "negative", {1, 2, 3, 4, 5, 6, 7, 8}},
        // Zero is a time of its own: the next update, or every update.
        {"made with 0, cyclic", 0, true, {}, nullptr, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"1 s, given NaN", 1, false, nan, "not a finite number", {4}},
        {"1 s cyclic, given infinity", 1, true, inf, "not a finite number", {4, 8}},
        {"1 s, given -2", 1, false, -2.0f, "negative", {1}},
    };
    for (const Case& c : cases) {
        SetUp();
        test::LogCapture cap(1);
        Timer* t = attachTimer(c.made, false);
        const ph::Pointer<Timer> hold(t);  // read after a one-shot timer left
        t->SetCyclic(c.cyclic);
        if (c.setTo)
            t->SetTimeToFire(*c.setTo);
        for (int i = 0; i < 8; ++i)
            step(0.25f);
        EXPECT_EQ(listener->frames, c.firedAt) << c.what;
        EXPECT_EQ(cap.count("Timer"), c.logged ? 1 : 0) << c.what << ": " << cap.joined();
        if (c.logged) {
            EXPECT_TRUE(cap.contains(c.logged)) << c.what << ": " << cap.joined();
        }
        EXPECT_FALSE(std::isnan(t->GetTimeToFire())) << c.what;
        EXPECT_FALSE(std::isnan(t->GetInterval())) << c.what;
        EXPECT_GE(t->GetInterval(), 0.0f) << c.what;
    }
}

}  // namespace
