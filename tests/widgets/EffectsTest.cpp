// The game GUI element and GUI effects: suspension and hit testing, detaching
// with an event, effect ids and trace lines, starting on a widget's event, the
// pulse driven by the manager's update, and the manager's end.
#include "GuiTestSupport.h"
#include "app/widgets/GUIEffects.h"
#include "app/widgets/MorvaleGUIElement.h"
#include "foundation/AutoreleasePool.h"
#include "game/core/Event.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <log4cplus/logger.h>

#include <cmath>
#include <cstdint>

using guitest::Make;

namespace {

// SetEffect and send() must be given the same type string, or the effect does not hear the event.
const char* kLeftDown = "InputEvent.Mouse.LeftDown";

// A widget on the screen: 100 x 50 at (10, 20).
ph::Pointer<MorvaleGUIElement> makeWidget(float sx = 1.0f, float sy = 1.0f)
{
    auto w = Make<MorvaleGUIElement>();
    // The bounds are local and SetXY moves them, so at scale 1 the widget covers x from 10 to 110
    // and y from 20 to 70.
    w->SetBounds(0, 0, 100, 50);
    w->SetXY(10, 20);
    w->SetScaleXY(sx, sy);
    return w;
}

bool send(gf::EventDispatcher& origin, const char* type)
{
    // The smart pointer holds the event until the dispatch has returned.
    auto event = Make<gf::Event>(type);
    return origin.dispatchEvent(event.get());
}

// Counts the events it hears.
struct CountingListener : gf::EventListener {
    int heard = 0;
    void Invoke(gf::Event*) override { ++heard; }
};

// Trace lines reach the appenders only while the root logger lets them through
// (its threshold is DEBUG); captures them at the engine threshold meanwhile.
class TraceCapture : public test::LogCapture {
public:
    // The base starts capturing first, then the root level is saved, and only then does the body
    // change it. The default threshold of 4 takes trace lines in; a threshold of 3 keeps them out.
    explicit TraceCapture(int threshold = 4) : test::LogCapture(threshold), saved_(log4cplus::Logger::getRoot().getLogLevel())
    {
        log4cplus::Logger::getRoot().setLogLevel(log4cplus::TRACE_LOG_LEVEL);
    }
    // The level goes back before the base class destructor runs.
    ~TraceCapture() { log4cplus::Logger::getRoot().setLogLevel(saved_); }

private:
    log4cplus::LogLevel saved_;
};

// The effects manager is a single shared object, so it is destroyed after each test to keep
// running instances from reaching the next. TearDown runs before the members are destroyed, so the
// pool is still open while the manager lets its instances go.
class EffectTest : public ::testing::Test {
protected:
    void TearDown() override { CGUIEffectsManager::DestroyInstance(); }
    CGUIEffectsManager& manager() { return *CGUIEffectsManager::Instance(); }
    ph::AutoreleasePool pool;
};

}  // namespace

TEST_F(EffectTest, ASuspendedWidgetIsNeverUnderTheMouseUntilItIsResumed)
{
    auto root = Make<wf::Element>();
    auto widget = makeWidget();
    root->Add(widget.get());
    // Hit testing works on the computed transforms, so they are brought up to date by hand, first
    // the parent's and then the child's.
    root->UpdateTransform(1);
    widget->UpdateTransform(1);
    // (50, 40) lies inside the widget's area of 10 to 110 by 20 to 70.
    wf::ElementHitTestPredicate at(ph::Vector<float>(50, 40));
    EXPECT_EQ(wf::FindElement(root.get(), at), widget.get());
    widget->SetSuspended(true);
    EXPECT_EQ(wf::FindElement(root.get(), at), nullptr);
    widget->SetSuspended(false);
    EXPECT_EQ(wf::FindElement(root.get(), at), widget.get());  // no update needed
}

TEST_F(EffectTest, DetachWithEventLeavesTheParentOnlyWithoutListeners)
{
    auto parent = Make<wf::Element>();
    auto alone = makeWidget();
    auto listened = makeWidget();
    parent->Add(alone.get());
    parent->Add(listened.get());
    auto listener = Make<CountingListener>();
    listened->addEventListener("NodeEvent.Detach", listener.get());

    alone->DetachWithEvent();
    // With a listener the event is only delivered and the widget stays where it is: leaving is
    // then up to the listener, and this one just counts.
    listened->DetachWithEvent();

    EXPECT_TRUE(alone->IsDead());
    // The test's own pointer keeps the widget alive after the parent has let it go, so it can
    // still be asked.
    EXPECT_EQ(alone->Parent(), nullptr);
    EXPECT_FALSE(listened->IsDead());
    EXPECT_EQ(listened->Parent(), parent.get());
    EXPECT_EQ(listener->heard, 1);
}

TEST_F(EffectTest, EffectsGetConsecutiveIdsAndTraceLinesOnlyAtTraceLevel)
{
    {
        // At threshold 3 neither the creation nor the deletion may leave a line, which is why the
        // effect is destroyed inside this scope.
        TraceCapture cap(3);
        auto a = Make<PulsatingEffect>(0.1f, 1.0f, 1, false);
        auto b = Make<PulsatingEffect>(0.1f, 1.0f, 1, false);
        EXPECT_EQ(b->GetId(), a->GetId() + 1);
        a.reset();
        EXPECT_EQ(cap.count("GUIEffect["), 0);
    }
    TraceCapture cap;
    auto c = Make<PulsatingEffect>(0.1f, 1.0f, 1, false);
    // Read now, because the effect is gone when its deletion line is checked.
    const std::string id = std::to_string(c->GetId());
    ASSERT_EQ(cap.count("+++++ GUIEffect[0x"), 1);
    EXPECT_TRUE(cap.contains("] created id: " + id)) << cap.joined();
    c.reset();
    EXPECT_TRUE(cap.contains("----- GUIEffect[0x")) << cap.joined();
    EXPECT_TRUE(cap.contains("] deleted id: " + id));
}

TEST_F(EffectTest, GettersAndTheRepeatCountOfLoopedEffects)
{
    // A looped effect reports -1 whatever count it was given; otherwise the count comes back
    // unchanged, 0 included.
    const struct {
        int repeat;
        bool looped;
        int expected;
    } rows[] = {{3, false, 3}, {3, true, -1}, {0, true, -1}, {0, false, 0}};
    for (const auto& row : rows) {
        auto e = Make<PulsatingEffect>(0.2f, 1.5f, row.repeat, row.looped);
        EXPECT_EQ(e->GetRepeatCount(), row.expected) << row.repeat << " " << row.looped;
        EXPECT_EQ(e->IsLooped(), row.looped);
        EXPECT_FLOAT_EQ(e->GetDuration(), 1.5f);
        EXPECT_FALSE(e->IsSuspendTarget());
        // Fading is on unless SetFading turns it off.
        EXPECT_TRUE(e->IsFading());
    }
}

TEST_F(EffectTest, AWidgetsEventStartsOneRegisteredInstance)
{
    auto widget = makeWidget(2.0f, 3.0f);
    auto effect = Make<PulsatingEffect>(0.2f, 1.0f, 1, false);
    widget->SetEffect(kLeftDown, effect.get());
    // SetEffect makes the effect a listener of the widget for that event type.
    EXPECT_TRUE(widget->hasEventListener(kLeftDown));

    TraceCapture cap;
    EXPECT_TRUE(send(*widget, kLeftDown));
    ASSERT_EQ(manager().GetInstanceCount(), 1u);
    // Instances are registered under their effect's id, one for each effect.
    GUIEffectInstance* first = manager().GetInstance(effect->GetId());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsRunning());
    EXPECT_EQ(first->GetIterations(), 1);
    EXPECT_EQ(first->GetTargetElement(), widget.get());
    EXPECT_FLOAT_EQ(widget->GetScaleX(), 2.0f);  // reset to the scale it had
    EXPECT_FLOAT_EQ(widget->GetScaleY(), 3.0f);
    EXPECT_EQ(cap.count("Effect started"), 1);
    EXPECT_EQ(cap.count("Effect finished"), 0);

    // A second event starts an instance that is not kept: it ends at once.
    EXPECT_TRUE(send(*widget, kLeftDown));
    EXPECT_EQ(manager().GetInstanceCount(), 1u);
    EXPECT_EQ(manager().GetInstance(effect->GetId()), first);
    // Two starts and one finish: the extra instance has ended while the registered one keeps
    // running undisturbed.
    EXPECT_EQ(cap.count("Effect started"), 2);
    EXPECT_EQ(cap.count("Effect finished"), 1);
    EXPECT_TRUE(first->IsRunning());
}

TEST_F(EffectTest, EventsFromOtherDispatchersStartNothing)
{
    struct NotAWidget : gf::EventDispatcher {};
    NotAWidget other;
    auto effect = Make<PulsatingEffect>(0.2f, 1.0f, 1, false);
    other.addEventListener(kLeftDown, effect.get());
    TraceCapture cap;
    // The event is delivered, but its origin is no GUI element, so the effect has no target to
    // start on.
    EXPECT_TRUE(send(other, kLeftDown));
    EXPECT_EQ(manager().GetInstanceCount(), 0u);
    EXPECT_EQ(cap.count("Effect started"), 0);
    other.removeAllEventListeners();
}

TEST_F(EffectTest, PulseFollowsASineOfTheRememberedScale)
{
    auto widget = makeWidget(2.0f, 3.0f);
    auto effect = Make<PulsatingEffect>(0.2f, 1.0f, 1, false);
    widget->SetEffect(kLeftDown, effect.get());
    send(*widget, kLeftDown);
    const struct {
        float factor;
    } steps[] = {{1.2f}, {1.0f}, {0.8f}};
    // The factor is 1 + 0.2 × sin(2π × t / duration). With a duration of 1 s the steps fall on t =
    // 0.25, 0.5 and 0.75, giving 1.2, 1.0 and 0.8. A width scale of 2 therefore goes through 2.4,
    // 2.0 and 1.6, and a height scale of 3 through 3.6, 3.0 and 2.4.
    for (const auto& step : steps) {
        manager().update(0.25f);
        EXPECT_NEAR(widget->GetScaleX(), 2.0f * step.factor, 1e-5f);
        EXPECT_NEAR(widget->GetScaleY(), 3.0f * step.factor, 1e-5f);
    }
}

TEST_F(EffectTest, FadingPulseHalvesInItsSecondIterationThenFinishesAtTheRememberedScale)
{
    auto widget = makeWidget(1.0f, 1.0f);
    auto effect = Make<PulsatingEffect>(0.2f, 1.0f, 2, false);
    widget->SetEffect(kLeftDown, effect.get());
    send(*widget, kLeftDown);
    GUIEffectInstance* instance = manager().GetInstance(effect->GetId());
    ASSERT_NE(instance, nullptr);

    manager().update(0.25f);
    EXPECT_NEAR(widget->GetScaleX(), 1.2f, 1e-5f);
    // 0.25 + 0.75 completes the duration of 1 s exactly, so the next iteration begins at its
    // start.
    manager().update(0.75f);  // end of the first iteration
    EXPECT_EQ(instance->GetIterations(), 2);
    manager().update(0.25f);
    // Of two iterations the second has half the amplitude: 1 + 0.2 × 1/2 = 1.1 at the sine's peak.
    EXPECT_NEAR(widget->GetScaleX(), 1.1f, 1e-5f);
    TraceCapture cap;
    manager().update(0.75f);
    EXPECT_FALSE(instance->IsRunning());
    EXPECT_EQ(cap.count("Effect finished"), 1);
    // At the end the remembered scale is restored, so no rounding from the sine stays on the
    // widget.
    EXPECT_NEAR(widget->GetScaleX(), 1.0f, 1e-6f);
    manager().update(0.25f);  // finished instances stay registered but still
    EXPECT_NEAR(widget->GetScaleX(), 1.0f, 1e-6f);
    EXPECT_EQ(manager().GetInstanceCount(), 1u);
}

TEST_F(EffectTest, LoopedAndNonFadingPulsesKeepTheirAmplitude)
{
    const struct {
        bool looped;
        // The first row leaves fading on to show that looping alone keeps the amplitude; the
        // second does not loop and has fading turned off.
        bool fading;
    } rows[] = {{true, true}, {false, false}};
    for (const auto& row : rows) {
        // Starts each row with an empty manager, without the instance left by the row before.
        CGUIEffectsManager::DestroyInstance();
        auto widget = makeWidget();
        auto effect = Make<PulsatingEffect>(0.2f, 1.0f, 3, row.looped);
        effect->SetFading(row.fading);
        widget->SetEffect(kLeftDown, effect.get());
        send(*widget, kLeftDown);
        for (int iteration = 0; iteration < 3; ++iteration) {
            manager().update(0.25f);
            // A quarter into each iteration the sine is at its peak, where a fade would show as
            // less than 1.2.
            EXPECT_NEAR(widget->GetScaleX(), 1.2f, 1e-5f) << "iteration " << iteration << " looped " << row.looped;
            manager().update(0.75f);
        }
        // Finished instances stay registered, so the lookup works for the row that has ended too.
        // Three full iterations use up the repeat count of 3, while the looped pulse goes on.
        EXPECT_EQ(manager().GetInstance(effect->GetId())->IsRunning(), row.looped);
    }
}

// Scripts give the repeat count: a pulse of none or fewer ends after its first
// iteration, one of INT32_MAX goes on, with no overflow on the way.
TEST_F(EffectTest, RepeatCountsAtTheEndsOfTheRange)
{
    // Running tells whether the pulse is still alive after one full iteration; that takes a count
    // of at least 2.
    const struct {
        int32_t repeat;
        bool running;
    } rows[] = {{INT32_MIN, false}, {-1, false}, {0, false}, {1, false}, {2, true}, {INT32_MAX, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.repeat);
        CGUIEffectsManager::DestroyInstance();
        auto widget = makeWidget();
        auto effect = Make<PulsatingEffect>(0.2f, 1.0f, row.repeat, false);
        widget->SetEffect(kLeftDown, effect.get());
        send(*widget, kLeftDown);
        GUIEffectInstance* instance = manager().GetInstance(effect->GetId());
        ASSERT_NE(instance, nullptr);
        manager().update(0.5f);
        manager().update(0.5f);  // the end of the first iteration
        EXPECT_EQ(instance->IsRunning(), row.running);
        manager().update(0.25f);
        // A fade worked out from a count of zero or less, or from the largest one, must not put
        // NaN or infinity into the scale.
        EXPECT_TRUE(std::isfinite(widget->GetScaleX()));
        // The counter goes to 2 only if a second iteration began; an ended pulse stays at 1
        // despite the further update.
        EXPECT_EQ(instance->GetIterations(), row.running ? 2 : 1);
    }
}

TEST_F(EffectTest, DestroyingTheManagerFinishesItsInstancesAndLetsTheWidgetsGo)
{
    auto widget = makeWidget();
    auto effect = Make<PulsatingEffect>(0.2f, 1.0f, 1, false);
    widget->SetEffect(kLeftDown, effect.get());
    send(*widget, kLeftDown);
    // Includes the reference the running instance holds on its target, which must be gone
    // afterwards.
    const int held = widget->GetCount();
    TraceCapture cap;
    CGUIEffectsManager::DestroyInstance();
    EXPECT_EQ(cap.count("Effect finished"), 1);
    EXPECT_EQ(widget->GetCount(), held - 1);
    // Instance() makes a new manager after the old one was destroyed, and it starts with no
    // instances.
    EXPECT_EQ(manager().GetInstanceCount(), 0u);  // a fresh one
}
