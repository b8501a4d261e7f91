/*
 * Tests the functions that build animators for an element, from single value changes to point
 * paths and splines, and the query for an element's world position. The fixture's element is
 * driven by hand: a helper attaches an animator to it, frames() calls update with a chosen time
 * step, and the element's own getters show the result. No real clock is involved, so the expected
 * values follow from the sum of the steps. Spline keys are written into an animator the test
 * supplies, which stays paused until Play is called. Null elements, null animators and unusable
 * counts are expected to be refused with a log line.
 */
#include "scene/animation/ElementAnimation.h"

#include "foundation/AutoreleasePool.h"
#include "scene/Element.h"
#include "scene/animation/Animator.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Holds one element and the pool that receives whatever the code under test autoreleases outside
// frames().
class ElementAnimationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A new object starts with a reference of its own and the Pointer adds another, so Release
        // leaves the Pointer as sole owner. Assigning also drops the previous element, which lets
        // tests call SetUp again inside a loop.
        element = new wf::Element;
        element->Release();
    }
    // Runs n updates of dt seconds, so frames(0.5f, 2) moves the element's animators on by one
    // second.
    void frames(float dt, int n)
    {
        for (int i = 0; i < n; ++i) {
            // A pool per step releases what an update autoreleases before the next step begins, as
            // a frame loop would.
            ph::AutoreleasePool framePool;
            element->update(dt);
        }
    }

    // Declared before element, so it is destroyed after it: members go in reverse order, and the
    // pool is still there while the element's children are let go.
    ph::AutoreleasePool pool;
    ph::Pointer<wf::Element> element;
};

}  // namespace

TEST_F(ElementAnimationTest, HelpersAnimateFromTheirStartValuesAndLeaveTheAnimatorToTheElement)
{
    // start sets the element up and returns the animator; read returns the animated values in the
    // same order as atStart, half and end.
    struct Case {
        const char* name;
        std::function<wf::Animator*(wf::Element*)> start;
        std::function<std::vector<float>(const wf::Element&)> read;
        std::vector<float> atStart, half, end;
    };
    // The duration is 2 s in each row. Forms without start values take the element's current ones:
    // opacity 0.5 going to 0 gives 0.25 half way.
    const Case cases[] = {
        {"opacity from, to", [](wf::Element* e) { return wf::opacityElementTo(e, 2, 0.2f, 0.6f); },
         [](const wf::Element& e) { return std::vector<float>{e.GetOpacity()}; }, {0.2f}, {0.4f}, {0.6f}},
        {"opacity to", [](wf::Element* e) { e->SetOpacity(0.5f); return wf::opacityElementTo(e, 2, 0); },
         [](const wf::Element& e) { return std::vector<float>{e.GetOpacity()}; }, {0.5f}, {0.25f}, {0}},
        {"scale from, to", [](wf::Element* e) { return wf::scaleElementTo(e, 2, 1, 2, 3, 4); },
         [](const wf::Element& e) { return std::vector<float>{e.GetScaleX(), e.GetScaleY()}; }, {1, 2}, {2, 3},
         {3, 4}},
        {"scale to", [](wf::Element* e) { e->SetScaleXY(2, 4); return wf::scaleElementTo(e, 2, 4, 0); },
         [](const wf::Element& e) { return std::vector<float>{e.GetScaleX(), e.GetScaleY()}; }, {2, 4}, {3, 2},
         {4, 0}},
        {"move", [](wf::Element* e) { e->SetXY(10, 20); return wf::moveElementTo(e, 2, 30, 0); },
         [](const wf::Element& e) { return std::vector<float>{e.GetX(), e.GetY()}; }, {10, 20}, {20, 10}, {30, 0}},
        {"angle", [](wf::Element* e) { e->SetAngle(1); return wf::angleElementTo(e, 2, 3); },
         [](const wf::Element& e) { return std::vector<float>{e.GetAngle()}; }, {1}, {2}, {3}},
    };
    for (const Case& c : cases) {
        // A fresh element for each row, otherwise animators and values of the row before would
        // still act on this one.
        SetUp();
        wf::Animator* animator = c.start(element.get());
        ASSERT_NE(animator, nullptr) << c.name;
        EXPECT_EQ(animator->Parent(), element.get()) << c.name;
        EXPECT_EQ(animator->GetCount(), 1) << c.name;  // the child list's reference only
        EXPECT_FALSE(animator->IsPaused()) << c.name;
        // The loop runs over the wanted values, so read must return at least that many.
        auto expectValues = [&](const std::vector<float>& want, const char* when) {
            const std::vector<float> got = c.read(*element);
            for (size_t i = 0; i < want.size(); ++i)
                EXPECT_FLOAT_EQ(got[i], want[i]) << c.name << " " << when << " " << i;
        };
        expectValues(c.atStart, "at start");
        // Two steps of 0.5 s make 1 s, half of the 2 s duration.
        frames(0.5f, 2);
        expectValues(c.half, "half way");
        // Three more steps reach 2.5 s, past the end: the value must stay at its target and the
        // animator pauses itself, yet remains a child of the element.
        frames(0.5f, 3);
        expectValues(c.end, "at the end");
        EXPECT_TRUE(animator->IsPaused()) << c.name;
        EXPECT_EQ(animator->Parent(), element.get()) << c.name;
    }
}

TEST_F(ElementAnimationTest, ScalingBetweenExtremeValuesStaysFinite)
{
    // The distance between the ends is 6e38, more than a float can hold (about 3.4e38), so
    // computing end minus start would give infinity. Weighting both ends works: at 0.75 it is 0.25
    // * 3e38 - 0.75 * 3e38 = -1.5e38.
    wf::scaleElementTo(element.get(), 1, 3e38f, -3e38f, -3e38f, 3e38f);
    frames(0.5f, 1);
    EXPECT_EQ(element->GetScaleX(), 0.0f);
    EXPECT_EQ(element->GetScaleY(), 0.0f);
    frames(0.25f, 1);
    EXPECT_FLOAT_EQ(element->GetScaleX(), -1.5e38f);
    EXPECT_FLOAT_EQ(element->GetScaleY(), 1.5e38f);
}

TEST_F(ElementAnimationTest, HelpersRefuseANullElement)
{
    test::LogCapture cap(0);
    EXPECT_EQ(wf::opacityElementTo(nullptr, 1, 0, 1), nullptr);
    EXPECT_EQ(wf::opacityElementTo(nullptr, 1, 1), nullptr);
    EXPECT_EQ(wf::scaleElementTo(nullptr, 1, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(wf::scaleElementTo(nullptr, 1, 1, 1), nullptr);
    EXPECT_EQ(wf::moveElementTo(nullptr, 1, 1, 1), nullptr);
    EXPECT_EQ(wf::angleElementTo(nullptr, 1, 1), nullptr);
    EXPECT_EQ(wf::moveElementToPath(nullptr, 1, "1,2,"), nullptr);
    // One line per refused call above, the path form included.
    EXPECT_EQ(cap.count("no element to animate"), 7);
}

TEST_F(ElementAnimationTest, PathTextsBecomePoints)
{
    struct Case {
        const char* path;
        std::vector<ph::Vector<float>> points;
    };
    const Case cases[] = {
        {"100,100,200,100,", {{100, 100}, {200, 100}}},
        {"100,100,200", {{100, 100}}},          // text after the last comma is dropped
        {"100,100,200,", {{100, 100}}},         // and so is an x without its y
        {"", {}},
        {"  12.5abc,-7,", {{12.5f, -7}}},       // strtod: blanks skipped, stops at the junk
        {"x,,", {{0, 0}}},                      // nothing readable is 0
        {"1e2,-0.5,", {{100, -0.5f}}},
    };
    for (const Case& c : cases) {
        const std::vector<ph::Vector<float>> points = wf::ParsePathPoints(c.path);
        // The sizes must agree before the loop below indexes both lists.
        ASSERT_EQ(points.size(), c.points.size()) << c.path;
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_FLOAT_EQ(points[i].x, c.points[i].x) << c.path;
            EXPECT_FLOAT_EQ(points[i].y, c.points[i].y) << c.path;
        }
    }
}

TEST_F(ElementAnimationTest, MoveAlongAPathSharesTheTimeBetweenItsPoints)
{
    struct Sample {
        float t, x, y;
    };
    struct Case {
        const char* path;
        std::vector<Sample> samples;
    };
    // The points divide the 2 s equally and the path begins where the element stands, here (0, 0).
    // With two points each leg takes 1 s, so 0.5 s is half way to (100, 100); the second text
    // yields one point, which gets the full 2 s.
    const Case cases[] = {
        {"100,100,200,100,", {{0.5f, 50, 50}, {1, 100, 100}, {1.5f, 150, 100}, {2, 200, 100}}},
        {"100,100,200", {{1, 50, 50}, {2, 100, 100}}},
    };
    for (const Case& c : cases) {
        SetUp();
        wf::Animator* animator = wf::moveElementToPath(element.get(), 2, c.path);
        ASSERT_NE(animator, nullptr);
        float now = 0;
        for (const Sample& s : c.samples) {
            // Samples hold absolute times, so the step is the difference from the last one and the
            // times must rise within a row.
            frames(s.t - now, 1);
            now = s.t;
            EXPECT_FLOAT_EQ(element->GetX(), s.x) << c.path << " at " << s.t;
            EXPECT_FLOAT_EQ(element->GetY(), s.y) << c.path << " at " << s.t;
        }
    }
    SetUp();
    element->SetXY(4, 5);
    // An x without its y gives no point. The call still returns an animator, but without keys, so
    // playing it leaves the element at its x of 4.
    wf::Animator* none = wf::moveElementToPath(element.get(), 2, "1,");
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->GetTrack(wf::kTraceX)->HasKeys());
    frames(0.5f, 4);
    EXPECT_FLOAT_EQ(element->GetX(), 4);
}

TEST_F(ElementAnimationTest, SplineKeysFollowTheCurveWithEndBeforeSecondControl)
{
    ph::Pointer<wf::Animator> animator(new wf::Animator);
    animator->Release();
    // The end point comes before the second control point. At t = 0.5 the y value is 0.375 * 100 +
    // 0.375 * 100 = 75 and the curve ends at y = 0; with the two swapped it would end at 100. A
    // count of 2 means two steps, hence three keys.
    ASSERT_TRUE(wf::MakePositionKeysBySpline(animator.get(), {0, 0}, {0, 100}, {100, 0}, {100, 100}, 2, 1, 0));
    const auto& xs = animator->GetTrack(wf::kTraceX)->GetKeys();
    const auto& ys = animator->GetTrack(wf::kTraceY)->GetKeys();
    ASSERT_EQ(xs.size(), 3u);
    const float times[] = {0, 0.5f, 1}, px[] = {0, 50, 100}, py[] = {0, 75, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(xs[i].time, times[i]);
        EXPECT_FLOAT_EQ(xs[i].value, px[i]);
        EXPECT_FLOAT_EQ(ys[i].value, py[i]);
    }
    EXPECT_TRUE(animator->IsPaused());  // not played

    // Time scale and offset; count 0 is the start point alone.
    ph::Pointer<wf::Animator> scaled(new wf::Animator);
    scaled->Release();
    // A key's time is t * scale + offset: 0 * 2 - 1 = -1 for the first and 1 * 2 - 1 = 1 for the
    // last.
    ASSERT_TRUE(wf::MakePositionKeysBySpline(scaled.get(), {0, 0}, {0, 0}, {8, 0}, {8, 0}, 4, 2, -1));
    EXPECT_FLOAT_EQ(scaled->GetTrack(wf::kTraceX)->GetKeys().front().time, -1);
    EXPECT_FLOAT_EQ(scaled->GetTrack(wf::kTraceX)->GetKeys().back().time, 1);
    ph::Pointer<wf::Animator> single(new wf::Animator);
    single->Release();
    ASSERT_TRUE(wf::MakePositionKeysBySpline(single.get(), {3, 4}, {0, 0}, {9, 9}, {0, 0}, 0, 1, 0.5f));
    ASSERT_EQ(single->GetTrack(wf::kTraceX)->GetKeyCount(), 1u);
    EXPECT_FLOAT_EQ(single->GetTrack(wf::kTraceX)->GetKeys()[0].time, 0.5f);
    EXPECT_FLOAT_EQ(single->GetTrack(wf::kTraceY)->GetKeys()[0].value, 4);
}

TEST_F(ElementAnimationTest, SplineKeysBeforeZeroPlaySafely)
{
    wf::Animator* animator = new wf::Animator;
    element->Add(animator);
    // The child list keeps the animator alive from here, so the raw pointer stays usable while the
    // element holds it.
    animator->Release();
    // With offset -2 the keys run from -2 to -1, so playback finds no key ahead of it and must
    // hold the last value, the end point's x.
    ASSERT_TRUE(wf::MakePositionKeysBySpline(animator, {0, 0}, {10, 0}, {30, 0}, {20, 0}, 3, 1, -2));
    animator->Play();
    frames(0.25f, 4);
    EXPECT_FLOAT_EQ(element->GetX(), 30);  // every key lies before the time
}

TEST_F(ElementAnimationTest, SplineRefusesNoAnimatorAndRunawayCounts)
{
    test::LogCapture cap(0);
    EXPECT_FALSE(wf::MakePositionKeysBySpline(nullptr, {0, 0}, {0, 0}, {1, 1}, {1, 1}, 2, 1, 0));
    ph::Pointer<wf::Animator> animator(new wf::Animator);
    animator->Release();
    // The largest 32-bit count, to which adding one for the start point would wrap to 0. It is
    // refused before a key is written, as the empty track shows.
    EXPECT_FALSE(wf::MakePositionKeysBySpline(animator.get(), {0, 0}, {0, 0}, {1, 1}, {1, 1}, 0xFFFFFFFFu, 1, 0));
    EXPECT_FALSE(animator->GetTrack(wf::kTraceX)->HasKeys());
    EXPECT_EQ(cap.count("MakePositionKeysBySpline"), 2);
}

TEST_F(ElementAnimationTest, WorldPositionIsTheHotSpotOnTheScreen)
{
    ph::Pointer<wf::Element> parent(new wf::Element);
    parent->Release();
    parent->SetXY(1000, 0);
    parent->Add(element.get());
    element->SetXY(100, 50);
    element->SetCenter({10, 10});
    element->SetScale(2.0f);
    // The parent goes first because the element's global transform builds on it.
    parent->UpdateTransform(1);
    element->UpdateTransform(1);
    const ph::Vector<float> p = wf::getElementWorldPosition(element.get());
    // 1000 + 100: the centre is the point that lands on the element's position, so neither its
    // offset of 10 nor the scale of 2 shifts the result.
    EXPECT_FLOAT_EQ(p.x, 1100);
    EXPECT_FLOAT_EQ(p.y, 50);
    test::LogCapture cap(0);
    const ph::Vector<float> none = wf::getElementWorldPosition(nullptr);
    EXPECT_EQ(none, ph::Vector<float>(0, 0));
    EXPECT_TRUE(cap.contains("getElementWorldPosition"));
}
