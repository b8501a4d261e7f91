// Progress bar and slider: value clamping, the knob's travel, drags through the
// application's mouse tracking, and where the pictures are drawn.
#include "GuiTestSupport.h"
#include "foundation/AutoreleasePool.h"
#include "render/ResourceCache.h"
#include "render/Sprite.h"
#include "scene/gui/ProgressBar.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace guitest;

namespace {

// Drives ProgressBar and Slider objects directly and compares their values, knob centres, action
// counts and recorded quads with numbers worked out by hand. A drag begins with OnMouseLeftDown on
// the slider itself; the moves and the release then go through the host in HostScope, so they
// reach the slider by way of the tracking that the press began. MakeSlider gives the slider tests
// one shared geometry and an action that writes to the caller's Log. The drawing tests render into
// RenderEnv and read back the quads and clips it recorded.
const wf::InputEvent kPress(wf::InputEvent::kMouseLeftDown, 0, 0);

// A slider over (0, 0, 200, 20) with knob 20, placed (transform up to date).
ph::Pointer<wf::Slider> MakeSlider(Log& log)
{
    auto s = Make<wf::Slider>();
    s->SetName("s");
    s->SetRect(0, 0, 200, 20);
    // The knob's centre stays half a knob, 10, from either end, so it runs from x = 10 to 190. A
    // pointer at x therefore means the value (x - 10) / 180.
    s->SetKnobSize(20);
    s->UpdateTransform(1);
    // The action writes into the caller's log, so the log must outlive the slider; the tests
    // declare it first.
    s->SetAction(Record<wf::GUIControl>(log, "action"));
    return s;
}

}  // namespace

TEST(ProgressBarValue, ClampedToTheUnitRange)
{
    auto bar = Make<wf::ProgressBar>();
    const std::pair<float, float> rows[] = {
        {1.5f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}, {NAN, 0.0f}, {INFINITY, 1.0f}, {-INFINITY, 0.0f},
    };
    for (auto [in, out] : rows) {
        // Start from a value no row expects: a setter that merely ignored NaN or an infinity would
        // leave 0.7 behind and fail.
        bar->SetValue(0.7f);
        bar->SetProgress(in);
        EXPECT_EQ(bar->GetValue(), out) << in;
        EXPECT_EQ(bar->GetProgress(), out) << in;
    }
    bar->SetHorizontalMargin(-3);  // margins are not clamped
    EXPECT_EQ(bar->GetHorizontalMargin(), -3);
}

TEST(SliderKnob, TravelsBetweenHalfAKnobFromEitherEnd)
{
    Log log;
    ph::AutoreleasePool pool;
    auto s = MakeSlider(log);
    struct Row {
        bool horizontal;
        float value;
        float x, y;
    };
    // Vertical: the same rectangle, value 0 at the top.
    const Row rows[] = {
        {true, 0.0f, 10, 10}, {true, 1.0f, 190, 10}, {true, 0.5f, 100, 10},
        {false, 0.0f, 100, 10}, {false, 1.0f, 100, 10}, {false, 0.5f, 100, 10},
    };
    // The rectangle is as high as the knob, 20, so the vertical rows have no travel and the centre
    // stays at y = 10 whatever the value.
    for (const Row& r : rows) {
        s->SetHorizontal(r.horizontal);
        s->SetValue(r.value);
        EXPECT_EQ(s->GetKnobCenter(), ph::Vector<float>(r.x, r.y)) << r.horizontal << " " << r.value;
    }
    // The slider is still vertical from the last row. Its travel is now 120 - 20 = 100, so value 1
    // puts the centre at 10 + 100 = 110.
    s->SetRect(0, 0, 20, 120);
    s->SetValue(1.0f);
    EXPECT_EQ(s->GetKnobCenter(), ph::Vector<float>(10, 110));
}

TEST(SliderDrag, MovesSetTheValueAndActionsFollowTheMode)
{
    struct Row {
        const char* what;
        bool continuous;
        bool horizontal;
        std::vector<ph::Vector<float>> moves;  // after the press at (0, 0)
        float value;
        size_t actions;
    };
    const Row rows[] = {
        {"non-continuous", false, true, {{100, 5}, {55, 5}}, 0.25f, 1},
        {"continuous", true, true, {{100, 5}, {55, 5}}, 0.25f, 4},  // first call, two moves, end
        {"past the end", false, true, {{500, 5}}, 1.0f, 1},
        {"before the start", false, true, {{-50, 5}}, 0.0f, 1},
        {"vertical", false, false, {{0, 60}}, 0.5f, 1},
    };
    for (const Row& r : rows) {
        HostScope scope;
        Log log;
        ph::AutoreleasePool pool;
        auto s = MakeSlider(log);
        s->SetContinuous(r.continuous);
        s->SetHorizontal(r.horizontal);
        if (!r.horizontal)
            s->SetRect(0, 0, 20, 120);  // 100 px of travel
        // No row expects 0.75, so the final value has to come from the drag.
        s->SetValue(0.75f);
        EXPECT_TRUE(s->OnMouseLeftDown(kPress));
        EXPECT_TRUE(s->IsDragging());
        EXPECT_EQ(s->GetState() & wf::kGUILeftPressed, 0u) << "the click path never runs";
        for (const auto& m : r.moves)
            scope.host.MoveMouse(m.x, m.y);
        scope.host.Release();
        EXPECT_FALSE(s->IsDragging());
        // The last move decides: x = 55 gives (55 - 10) / 180 = 0.25, and y = 60 on the vertical
        // slider gives (60 - 10) / 100 = 0.5. Positions beyond the travel clamp to 0 or 1.
        EXPECT_FLOAT_EQ(s->GetValue(), r.value) << r.what;
        EXPECT_EQ(log.size(), r.actions) << r.what;
        // A release reaching the control afterwards does nothing more.
        s->OnMouseLeftUp(wf::InputEvent(wf::InputEvent::kMouseLeftUp, 0, 0));
        EXPECT_EQ(log.size(), r.actions) << r.what;
    }
}

TEST(SliderDrag, DisabledOrAlreadyTrackingStartsNothing)
{
    HostScope scope;
    Log log;
    ph::AutoreleasePool pool;
    auto s = MakeSlider(log);
    s->Disable();
    // A disabled slider still reports the press as handled, but leaves the host's tracking alone.
    EXPECT_TRUE(s->OnMouseLeftDown(kPress));
    EXPECT_FALSE(scope.host.tracking);

    s->Enable();
    scope.host.tracking = true;  // someone else's drag
    EXPECT_TRUE(s->OnMouseLeftDown(kPress));
    EXPECT_FALSE(s->IsDragging());
    EXPECT_TRUE(log.empty());
}

TEST(SliderDrag, ZeroTravelKeepsTheValue)
{
    HostScope scope;
    Log log;
    ph::AutoreleasePool pool;
    auto s = MakeSlider(log);
    // A knob as wide as the slider leaves 200 - 200 = 0 px of travel, so a position cannot be
    // turned into a value and the old one must survive the move.
    s->SetKnobSize(200);
    s->SetValue(0.4f);
    s->OnMouseLeftDown(kPress);
    scope.host.MoveMouse(150, 5);
    scope.host.Release();
    EXPECT_FLOAT_EQ(s->GetValue(), 0.4f);
}

TEST(SliderDrag, SliderDroppedMidDragLivesUntilTheDragEnds)
{
    HostScope scope;
    Log log;
    ph::AutoreleasePool pool;
    auto s = MakeSlider(log);
    // A plain pointer adds no reference, so reading through it is valid just while the drag keeps
    // the slider alive; after Release the test looks at the log alone.
    wf::Slider* raw = s.get();
    s->OnMouseLeftDown(kPress);
    s.reset();  // the script's and the tree's references are gone
    scope.host.MoveMouse(100, 5);
    EXPECT_FLOAT_EQ(raw->GetValue(), 0.5f);
    scope.host.Release();  // ends the drag and lets the slider go
    EXPECT_EQ(log, Log{"action s"});
}

// ---- drawing ----

class BarDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::WritePng(env.Path("bar.png"), 8, 8, [](int, int) { return 0xFFFFFFFFu; });
        test::WritePng(env.Path("knob.png"), 10, 6, [](int, int) { return 0xFFFFFFFFu; });
    }
    // Members are destroyed in reverse order, so the pool lets its objects go while the cache and
    // the render environment still exist.
    test::RenderEnv env;
    pr::ResourceCache cache;
    ph::AutoreleasePool pool;
};

TEST_F(BarDrawing, ProgressInsideItsMarginsThenTheBackgroundOverIt)
{
    auto bar = Make<wf::ProgressBar>();
    bar->SetRect(30, 40, 100, 20);
    bar->SetHorizontalMargin(10);
    bar->SetVerticalMargin(4);
    bar->SetValue(0.5f);
    bar->SetProgressTexture("bar.png");
    bar->SetBackgroundTexture("bar.png");
    bar->SetOpacity(0.5f);
    bar->UpdateTransform(1);
    bar->render();
    auto& quads = env.system->quads;
    ASSERT_EQ(quads.size(), 2u);
    // A margin is the total for both sides: the bar starts at 30 + 10 / 2 = 35 and 40 + 4 / 2 =
    // 42. Half of the remaining width of 90 ends at 35 + 45 = 80, and the full inner height of 16
    // ends at 58.
    EXPECT_FLOAT_EQ(quads[0].v[0].x, 35);
    EXPECT_FLOAT_EQ(quads[0].v[0].y, 42);
    EXPECT_FLOAT_EQ(quads[0].v[2].x, 80);
    EXPECT_FLOAT_EQ(quads[0].v[2].y, 58);
    EXPECT_FLOAT_EQ(quads[1].v[0].x, 30);
    EXPECT_FLOAT_EQ(quads[1].v[2].x, 130);
    EXPECT_FLOAT_EQ(quads[1].v[2].y, 60);
    // Opacity 0.5 of alpha 255 is 127.5, cut down to 127.
    EXPECT_EQ(quads[1].v[0].col >> 24, 127u);
}

TEST_F(BarDrawing, SliderDrawsItsKnobAfterTheClipAndNotItsOwnBackground)
{
    Log log;
    auto s = MakeSlider(log);
    s->SetKnobTexture("knob.png");
    s->SetBackgroundTexture("bar.png");
    EXPECT_NE(s->GetSliderBackground(), nullptr);
    EXPECT_EQ(s->GetBackground(), nullptr);
    // The knob at value 1 lies outside this clip, which is why the clip has to be reset before it
    // is drawn.
    s->SetClippingRect(0, 0, 50, 50);
    pr::RenderContext context;
    s->SetValue(1.0f);
    s->render();
    auto& quads = env.system->quads;
    ASSERT_EQ(quads.size(), 1u);  // the knob alone
    // The 10 x 6 picture keeps its own size; the knob size of 20 sets the travel alone. Its corner
    // is 190 - 5 = 185 and 10 - 3 = 7.
    EXPECT_FLOAT_EQ(quads[0].v[0].x, 185);  // centred on (190, 10)
    EXPECT_FLOAT_EQ(quads[0].v[0].y, 7);
    ASSERT_EQ(env.system->clips.size(), 2u);  // applied, then reset before the knob
}
