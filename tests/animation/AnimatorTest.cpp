/*
 * Exercises key tracks on their own, then an animator that plays them into a live element. Track
 * cases are built by trackOf, which sorts, and are sampled with Evaluate; animator cases set keys
 * on a child animator, start or place it, step the parent with frame, and read the outcome from
 * the element's own getters. The fixture's element owns the animator, so the bare animator pointer
 * holds only while that parent or another holder keeps it. Tests that run a table of animator
 * cases call SetUp again for each case to get a fresh pair. Expected values are linear
 * interpolation between keys and can be checked by hand.
 */
#include "scene/animation/Animator.h"

#include "foundation/AutoreleasePool.h"
#include "scene/CompositeObject.h"
#include "scene/Element.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using wf::Animator;
using wf::AnimationTrack;

struct Key {
    float time, value;
};

// Keys may be given in any order, because they are added as listed and sorted once at the end.
// Keys added to the result later make it unsorted again.
AnimationTrack trackOf(const std::vector<Key>& keys)
{
    AnimationTrack track;
    for (const Key& k : keys)
        track.AddKey(k.time, k.value);
    track.Sort();
    return track;
}

// An element with one animator child; the element holds the animator's only
// reference, as the helpers leave it.
class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        element = new wf::Element;
        // The pointer took its own reference, so dropping the one from new leaves element as the
        // sole owner. Assigning a new element in a repeated SetUp therefore lets go of the old one
        // and, with it, of its animator.
        element->Release();
        animator = new Animator;
        element->Add(animator);
        animator->Release();
    }
    // One frame of the element's update pass.
    void frame(float dt)
    {
        // A pool per frame drains what the update autoreleased before the test looks at the
        // result, instead of at the end of the whole test.
        ph::AutoreleasePool pool;
        element->update(dt);
    }

    // Declared before element, so it is destroyed after it: whatever the element autoreleases
    // while it is torn down still finds a pool.
    ph::AutoreleasePool pool;
    ph::Pointer<wf::Element> element;
    Animator* animator = nullptr;
};

}  // namespace

TEST(AnimationTrack, InterpolatesBetweenSortedKeysAndClampsOutside)
{
    struct Case {
        const char* name;
        std::vector<Key> keys;
        std::vector<Key> samples;  // time -> expected value
    };
    // Worked example: in "two keys" time 0.5 is a quarter of the way from 0 to 2, which gives 25.
    // In "added out of order" time 1.5 lies halfway between (1, 10) and (2, 100) once sorted,
    // which gives 55. Times before the first key or after the last take that key's value.
    const Case cases[] = {
        {"two keys", {{0, 0}, {2, 100}}, {{-1, 0}, {0, 0}, {0.5f, 25}, {1, 50}, {2, 100}, {3, 100}}},
        {"added out of order", {{2, 100}, {0, 0}, {1, 10}}, {{0.5f, 5}, {1.5f, 55}, {1, 10}}},
        {"single key", {{1, 7}}, {{0, 7}, {1, 7}, {5, 7}}},
        {"keys before 0", {{-1, 0}, {-0.5f, 10}}, {{-0.75f, 5}, {-0.25f, 10}, {0, 10}, {-2, 0}}},
        {"falling", {{0, 10}, {1, -10}}, {{0.25f, 5}, {0.75f, -5}}},
        // Walking back and forth moves the cursor both ways.
        {"cursor both ways", {{0, 0}, {1, 10}, {2, 30}, {3, 60}}, {{2.5f, 45}, {0.5f, 5}, {2.5f, 45}, {1.5f, 20}}},
    };
    for (const Case& c : cases) {
        AnimationTrack track = trackOf(c.keys);
        for (const Key& s : c.samples) {
            // Starting from NaN makes an Evaluate that returns true without writing a value fail
            // the comparison.
            float value = NAN;
            ASSERT_TRUE(track.Evaluate(s.time, &value)) << c.name;
            EXPECT_FLOAT_EQ(value, s.value) << c.name << " at " << s.time;
        }
    }
}

TEST(AnimationTrack, KeysAtOneTimeAreAJumpNeverNaN)
{
    // The two keys at time 1 span no time, so interpolating between them would divide 0 by 0.
    AnimationTrack track = trackOf({{0, 0}, {1, 10}, {1, 20}, {2, 30}});
    // The times reach the jump from below, stay on it, and come back to it from both sides, so the
    // track's cursor meets it from each direction.
    for (float t : {0.99f, 1.0f, 1.0f, 0.5f, 1.0f, 1.5f, 1.0f}) {
        float value = NAN;
        ASSERT_TRUE(track.Evaluate(t, &value));
        ASSERT_FALSE(std::isnan(value)) << t;
        // Exactly on the jump either key's value is accepted, but nothing between or beyond them.
        if (t == 1.0f) {
            EXPECT_TRUE(value == 10.0f || value == 20.0f) << value;
        }
    }
    float value = 0;
    // Halfway from (1, 20) to (2, 30) is 25. The result would be 20 if the segment started at (1,
    // 10), so keys at the same time must keep the order they were added in.
    track.Evaluate(1.5f, &value);
    EXPECT_FLOAT_EQ(value, 25.0f);
}

// Between two finite keys the value is finite and between them, whatever their
// distance: far apart values and times must not overflow on the way.
TEST(AnimationTrack, ExtremeKeysGiveValuesBetweenThem)
{
    // The difference of big and -big is 6e38, more than a float can hold, so a plain float
    // subtraction of the two keys would give infinity.
    const float big = 3e38f;
    const float max = 3.4028235e38f;
    struct Case {
        const char* name;
        Key k0, k1;
    };
    const Case cases[] = {
        {"values of opposite signs", {0, big}, {1, -big}},
        {"the whole float range", {0, -max}, {1, max}},
        {"times of opposite signs", {-big, 1}, {big, 2}},
        {"both at once", {-max, max}, {max, -max}},
        {"a tiny end after a huge start", {0, 1e30f}, {1, 1e-30f}},
        {"a tiny start before a huge end", {0, -1e-30f}, {1, -1e30f}},
    };
    for (const Case& c : cases) {
        AnimationTrack track = trackOf({c.k0, c.k1});
        const float lo = std::min(c.k0.value, c.k1.value);
        const float hi = std::max(c.k0.value, c.k1.value);
        for (int i = 0; i <= 64; ++i) {
            // The span is taken in double because the difference of two key times can overflow a
            // float. The steps i = 0 and i = 64 land on the two key times themselves.
            const float t = static_cast<float>(c.k0.time + (static_cast<double>(c.k1.time) - c.k0.time) * i / 64);
            float value = NAN;
            ASSERT_TRUE(track.Evaluate(t, &value)) << c.name;
            ASSERT_TRUE(std::isfinite(value)) << c.name << " at " << t;
            EXPECT_GE(value, lo) << c.name << " at " << t;
            EXPECT_LE(value, hi) << c.name << " at " << t;
        }
    }
    AnimationTrack track = trackOf({{0, big}, {1, -big}});
    float value = NAN;
    track.Evaluate(0.5f, &value);
    // The midpoint of two opposite values must be exactly 0, so this compares without a tolerance.
    EXPECT_EQ(value, 0.0f);
    // At a key's own time the value is that key's, not what is left of it after
    // a much larger one was added and taken away again.
    AnimationTrack steep = trackOf({{0, 1e30f}, {1, 1e-30f}, {2, 5}});
    // The third key makes time 1 an inner key, so clamping to the last key cannot produce the
    // answer.
    steep.Evaluate(1, &value);
    EXPECT_EQ(value, 1e-30f);
}

TEST(AnimationTrack, EmptyOrUnsortedTracksStayInsideTheirKeys)
{
    AnimationTrack empty;
    float value = 42;
    // With no keys Evaluate reports false and leaves the caller's value as it was, here 42.
    EXPECT_FALSE(empty.Evaluate(1, &value));
    EXPECT_EQ(value, 42);

    // Keys added after the sort: the values are free, the reads stay in bounds.
    AnimationTrack track = trackOf({{0, 0}, {2, 100}});
    // Stored behind the sorted keys, these give the time order 0, 2, 5, 1, -3, so a search that
    // relies on rising times can be led astray.
    track.AddKey(5, 1);
    track.AddKey(1, 2);
    track.AddKey(-3, 3);
    EXPECT_TRUE(track.IsUnsorted());
    // Steps of 0.25 are exact in a float. Going up and then down moves the cursor through the
    // disordered keys in both directions.
    for (float t = -4.0f; t <= 6.0f; t += 0.25f) {
        ASSERT_TRUE(track.Evaluate(t, &value));
        EXPECT_FALSE(std::isnan(value));
    }
    for (float t = 6.0f; t >= -4.0f; t -= 0.25f)
        ASSERT_TRUE(track.Evaluate(t, &value));
}

TEST_F(AnimatorTest, NewAnimatorIsPausedAndInvisibleAndPlaysOnlyWithAParent)
{
    // An animator without a parent has nothing to drive, so Play leaves it paused even though it
    // has a key.
    ph::Pointer<Animator> orphan(new Animator);
    orphan->Release();
    EXPECT_TRUE(orphan->IsPaused());
    EXPECT_FALSE(orphan->IsVisible());
    orphan->SetKey(wf::kTraceX, 0, 5);
    orphan->Play();
    EXPECT_TRUE(orphan->IsPaused());

    animator->SetKey(wf::kTraceX, 0, 5);
    animator->SetKey(wf::kTraceX, 1, 6);
    animator->Play();
    EXPECT_FALSE(animator->IsPaused());
    EXPECT_FALSE(animator->IsVisible());  // it still draws nothing
    // No frame has run: Play itself applies the value at time 0.
    EXPECT_FLOAT_EQ(element->GetX(), 5);
}

TEST_F(AnimatorTest, ModesAtTheEnds)
{
    struct Case {
        const char* name;
        int32_t mode;
        std::vector<float> dts;
        float time;
        int32_t modeAfter;
        bool paused;
        float x;
    };
    // Keys (0, 0) and (2, 100) on x.
    const Case cases[] = {
        {"forward", 0, {0.5f}, 0.5f, 0, false, 25},
        {"forward past the end", 0, {0.5f, 2.0f}, 2, 0, true, 100},
        {"loop past the end", 4, {1.5f, 1.0f}, 0, 4, false, 0},
        {"loop then on", 4, {1.5f, 1.0f, 0.5f}, 0.5f, 4, false, 25},
        {"ping-pong past the end", 8, {2.5f}, 2, 9, false, 100},
        {"ping-pong back", 8, {2.5f, 1.5f}, 0.5f, 9, false, 25},
        {"ping-pong past the start", 8, {2.5f, 2.5f}, 0, 8, false, 0},
        {"reverse", 1, {0.5f}, 1.5f, 1, false, 75},
        {"reverse past the start", 1, {0.5f, 2.0f}, 0, 1, true, 0},
        {"reverse loop past the start", 5, {2.5f}, 2, 5, false, 100},
    };
    for (const Case& c : cases) {
        SetUp();
        animator->SetKey(wf::kTraceX, 0, 0);
        animator->SetKey(wf::kTraceX, 2, 100);
        // The mode is set before Play because the reverse cases need playback to begin at the end
        // of the keys.
        animator->SetMode(c.mode);
        animator->Play();
        for (float dt : c.dts)
            frame(dt);
        EXPECT_FLOAT_EQ(animator->GetTime(), c.time) << c.name;
        EXPECT_EQ(animator->GetMode(), c.modeAfter) << c.name;
        EXPECT_EQ(animator->IsPaused(), c.paused) << c.name;
        EXPECT_FLOAT_EQ(element->GetX(), c.x) << c.name;
        EXPECT_EQ(animator->Parent(), element.get()) << c.name;  // never removed by finishing
    }
}

TEST_F(AnimatorTest, EveryTrackDrivesItsSetter)
{
    struct Case {
        int32_t id;
        float from, to;
        float (wf::Element::*get)() const;
        float half;
    };
    // With keys at 0 and 1 a frame of 0.5 reaches the midpoint of each pair. Opacity would be 1.5
    // there and must come out as 1. The uniform scale track is checked through the y scale.
    const Case cases[] = {
        {wf::kTraceX, 0, 10, &wf::Element::GetX, 5},
        {wf::kTraceY, 0, 10, &wf::Element::GetY, 5},
        {wf::kTraceAngle, 0, 2, &wf::Element::GetAngle, 1},
        {wf::kTraceOpacity, 0, 3, &wf::Element::GetOpacity, 1},  // clamped to [0, 1]
        {wf::kTraceScale, 1, 3, &wf::Element::GetScaleY, 2},
        {wf::kTraceScaleX, 1, 3, &wf::Element::GetScaleX, 2},
        {wf::kTraceScaleY, 1, 3, &wf::Element::GetScaleY, 2},
    };
    for (const Case& c : cases) {
        SetUp();
        animator->SetKey(c.id, 0, c.from);
        animator->SetKey(c.id, 1, c.to);
        animator->Play();
        frame(0.5f);
        EXPECT_FLOAT_EQ(((*element).*c.get)(), c.half) << "track " << c.id;
    }
}

TEST_F(AnimatorTest, FrameIntervalGathersTheFrameTime)
{
    animator->SetKey(wf::kTraceX, 0, 0);
    // The last key lies at 100 s, so the two seconds of frames below stay far from the end and
    // GetTime changes only by steps.
    animator->SetKey(wf::kTraceX, 100, 100);
    // Ten steps a second means one each 0.1 s, about six frames of 1/60 s. Rounding in the sum
    // decides whether the sixth or the seventh frame crosses the limit.
    animator->setFPS(10);
    animator->Play();
    const float dt = 1.0f / 60.0f;
    float gathered = 0, last = 0;
    int sinceStep = 0;
    std::vector<int> gaps;
    for (int i = 0; i < 120; ++i) {
        frame(dt);
        gathered += dt;
        ++sinceStep;
        if (animator->GetTime() != last) {
            // A step advances by all the time gathered since the last one, not by a fixed 0.1 s,
            // so no frame time is lost.
            EXPECT_NEAR(animator->GetTime() - last, gathered, 1e-5f);
            last = animator->GetTime();
            gaps.push_back(sinceStep);
            gathered = 0;
            sinceStep = 0;
        }
    }
    // Even with seven frames to each step, 120 frames hold 17 steps.
    ASSERT_GE(gaps.size(), 17u);
    for (int gap : gaps)
        EXPECT_TRUE(gap == 6 || gap == 7) << gap;

    // fps 0: no step until the next setFPS.
    animator->setFPS(0);
    const float before = animator->GetTime();
    for (int i = 0; i < 30; ++i)
        frame(dt);
    EXPECT_EQ(animator->GetTime(), before);
}

TEST_F(AnimatorTest, LifeTimeShowsTheElementOnlyInsideItsWindow)
{
    animator->SetKey(wf::kTraceX, 0, 0);
    animator->SetKey(wf::kTraceX, 3, 30);
    animator->SetLifeTime(1, 2);
    animator->Play();
    // Play applies the window at once: time 0 lies before the start at 1, so the element is hidden
    // before the first frame.
    EXPECT_FALSE(element->IsVisible());
    const struct {
        float dt;
        bool visible;
    } steps[] = {{0.5f, false}, {0.5f, true}, {0.75f, true}, {0.5f, false}, {2.0f, false}};
    for (const auto& s : steps) {
        frame(s.dt);
        EXPECT_EQ(element->IsVisible(), s.visible) << "at " << animator->GetTime();
    }
    // The end of the life time stretches the duration.
    animator->SetLifeTime(1, 5);
    // The keys alone end at 3; the later of the two ends counts.
    EXPECT_FLOAT_EQ(animator->GetDuration(), 5);
}

TEST_F(AnimatorTest, DelayedStartShowsStartValuesAtOnceAndStepsWithTheFullFrame)
{
    animator->SetKey(wf::kTraceX, 0, 10);
    animator->SetKey(wf::kTraceX, 1, 20);
    // A value no key gives, so the 10 read after PlayAt can only come from PlayAt.
    element->SetX(-1);
    animator->PlayAt(0.5f);
    EXPECT_FLOAT_EQ(element->GetX(), 10);
    frame(0.3f);
    EXPECT_FLOAT_EQ(animator->GetTime(), 0);
    EXPECT_FLOAT_EQ(element->GetX(), 10);
    frame(0.3f);  // the delay runs out here: this frame steps 0.3
    // Only 0.2 of the delay was left, yet the step is the whole 0.3 and not the 0.1 beyond it, so
    // x is 10 + 0.3 * 10 = 13.
    EXPECT_FLOAT_EQ(animator->GetTime(), 0.3f);
    EXPECT_FLOAT_EQ(element->GetX(), 13);
}

TEST_F(AnimatorTest, SetTimeWrapsClampsOrFlips)
{
    struct Case {
        const char* name;
        int32_t mode;
        float t;
        float time;
        int32_t modeAfter;
    };
    // Duration 2, keys (0, 0) and (2, 100) on x.
    const Case cases[] = {
        {"loop", 4, 5, 1, 4},
        {"loop, a whole multiple", 4, 4, 2, 4},
        {"once", 0, 5, 2, 0},
        {"below 0", 0, -1, 0, 0},
        {"ping-pong, two flips", 8, 5, 1, 8},
        {"ping-pong, one flip", 8, 3, 1, 9},
        {"ping-pong reverse, one flip", 9, 3, 1, 8},
        {"ping-pong drops the unused bits", 8 | 2, 3, 1, 9},
        {"loop, far away", 4, 1e30f, -1, 4},
        {"ping-pong, far away", 8, 3e38f, -1, -1},
    };
    for (const Case& c : cases) {
        SetUp();
        animator->SetKey(wf::kTraceX, 0, 0);
        animator->SetKey(wf::kTraceX, 2, 100);
        animator->Play();
        animator->SetMode(c.mode);
        animator->SetTime(c.t);
        const float time = animator->GetTime();
        if (c.time >= 0) {
            EXPECT_FLOAT_EQ(time, c.time) << c.name;
            EXPECT_FLOAT_EQ(element->GetX(), c.time * 50) << c.name;
        } else {
            // At 1e30 neighbouring floats lie much further apart than 2, so taking off one
            // duration at a time would not change the number and would loop for ever. The exact
            // remainder is left open; only its range is checked.
            EXPECT_TRUE(time > 0 && time <= 2) << c.name << ": " << time;
        }
        if (c.modeAfter >= 0) {
            EXPECT_EQ(animator->GetMode(), c.modeAfter) << c.name;
        }
        EXPECT_FALSE(animator->IsPaused()) << c.name;  // SetTime keeps the paused state
    }
}

TEST_F(AnimatorTest, ZeroDurationsAndBrokenNumbersNeverHangOrPoison)
{
    test::LogCapture cap(1);
    animator->SetKey(wf::kTraceX, 0, 5);
    animator->SetMode(4);  // a loop of length 0
    animator->Play();
    for (int i = 0; i < 10; ++i)
        frame(0.1f);
    EXPECT_FLOAT_EQ(element->GetX(), 5);
    animator->SetTime(1e9f);
    EXPECT_FLOAT_EQ(animator->GetTime(), 0);  // a loop of length 0 clamps instead of wrapping

    animator->SetTime(NAN);
    // Refused keys must not be stored: of all the SetKey calls on this track only the first, (0,
    // 5), counts below.
    animator->SetKey(wf::kTraceX, NAN, 1);
    animator->SetKey(wf::kTraceX, 1, INFINITY);
    animator->SetKey(0, 1, 1);
    animator->SetKey(8, 1, 1);
    animator->reserve(9, 10);
    animator->reserve(wf::kTraceX, 0xFFFFFFFFu);
    animator->Shift(NAN);
    animator->SetAnimationTime(NAN);
    frame(NAN);
    EXPECT_FALSE(std::isnan(animator->GetTime()));
    EXPECT_FALSE(std::isnan(animator->GetDuration()));
    EXPECT_FALSE(std::isnan(element->GetX()));
    EXPECT_EQ(animator->GetTrack(wf::kTraceX)->GetKeyCount(), 1u);
    EXPECT_EQ(animator->GetTrack(0), nullptr);
    // Nine calls with bad arguments, from SetTime(NAN) to SetAnimationTime(NAN), precede this, so
    // at least nine messages are expected.
    EXPECT_GE(cap.count("Animator:"), 9);
}

TEST_F(AnimatorTest, ShiftMovesKeysAndDurationAndEraseKeepsTheDuration)
{
    animator->SetKey(wf::kTraceX, 0, 0);
    animator->SetKey(wf::kTraceX, 2, 100);
    // The keys move to 1 and 3, so the duration becomes 3. At 1.5 playback is a quarter of the way
    // between them, and x is 25.
    animator->Shift(1);
    EXPECT_FLOAT_EQ(animator->GetDuration(), 3);
    animator->Play();
    frame(1.5f);
    EXPECT_FLOAT_EQ(element->GetX(), 25);

    animator->EraseAllKeys();
    EXPECT_FLOAT_EQ(animator->GetDuration(), 3);
    // Erasing empties the track but keeps the track object, so GetTrack still returns one to ask.
    EXPECT_FALSE(animator->GetTrack(wf::kTraceX)->HasKeys());
    element->SetX(-7);
    frame(0.5f);
    EXPECT_FLOAT_EQ(element->GetX(), -7);  // a track without keys calls nobody
    animator->Shift(2);                   // no keys: the duration still moves
    EXPECT_FLOAT_EQ(animator->GetDuration(), 5);
}

TEST_F(AnimatorTest, SettersFollowTheParentAndNeverReachADeadElement)
{
    animator->SetKey(wf::kTraceX, 0, 0);
    animator->SetKey(wf::kTraceX, 1, 10);
    // This reference keeps the animator alive while it changes parents and after Detach, when no
    // parent holds it.
    ph::Pointer<Animator> kept(animator);

    // Under a composite that is not an element the setters are dropped.
    ph::Pointer<wf::CompositeObject> plain(new wf::CompositeObject);
    plain->Release();
    plain->Add(animator);
    EXPECT_EQ(animator->GetBoundElement(), nullptr);
    animator->SetToFinish();

    // A new element parent binds them to it.
    ph::Pointer<wf::Element> other(new wf::Element);
    other->Release();
    other->Add(animator);
    animator->SetToFinish();
    EXPECT_FLOAT_EQ(other->GetX(), 10);
    // Both SetToFinish calls came after the animator left this element, so its x is still the
    // initial 0.
    EXPECT_FLOAT_EQ(element->GetX(), 0);

    // Taken out of its element, the animator keeps its binding and still
    // drives the element while the element lives.
    animator->Detach();
    EXPECT_EQ(animator->GetBoundElement(), other.get());
    // Moving x off the curve first shows that SetToStart writes to the element even though the
    // animator is no longer its child.
    other->SetX(3);
    animator->SetToStart();
    EXPECT_FLOAT_EQ(other->GetX(), 0);
    animator->SetTime(0.5f);
    EXPECT_FLOAT_EQ(other->GetX(), 5);
    animator->SetToFinish();
    EXPECT_FLOAT_EQ(other->GetX(), 10);
    EXPECT_EQ(animator->GetDrivenElement(), other.get());
    // Once it is gone, nothing reaches it.
    other.reset();
    {
        ph::AutoreleasePool inner;
    }
    animator->SetToFinish();
    animator->SetTime(0.25f);
    animator->SetToStart();
    EXPECT_EQ(animator->GetDrivenElement(), nullptr);
}
