#include "framework/app/Timer.h"

#include "foundation/AutoreleasePool.h"
#include "scene/CompositeObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using wf::Timer;

// Counts firings and can act on the timer from inside its callback.
struct Listener : ph::RefCounter {
    int fired = 0;
    float clock = 0;  // the test's time, for recording when firings happen
    std::vector<float> times;
    Timer* seen = nullptr;
    bool stopCyclingAt2 = false;
    bool killOnFire = false;
    float retimeTo = -1;

    void Fire()
    {
        ++fired;
        times.push_back(clock);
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
    }
};

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent = new wf::CompositeObject;
        parent->Release();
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
    // One frame of the tree: the parent updates its children.
    void step(float dt)
    {
        ph::AutoreleasePool framePool;
        listener->clock += dt;
        parent->update(dt);
        parent->CompactChildren();
    }
    bool attached(Timer* t) const
    {
        for (size_t i = 0; i < parent->GetChildCount(); ++i) {
            if (parent->GetChildAt(i) == t)
                return true;
        }
        return false;
    }

    ph::AutoreleasePool pool;
    ph::Pointer<wf::CompositeObject> parent;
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

}  // namespace
