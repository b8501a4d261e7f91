// The simple widgets over a recording system layer: label alignment, measuring
// and drawing; solid and textured panels; the button's frame strip, states,
// switch mode, mouse following, hit tests, clicks and caption.
#include "GuiTestSupport.h"
#include "RecordingDevice.h"
#include "SoundFixtures.h"
#include "app/widgets/SimpleButton.h"
#include "app/widgets/SimpleLabel.h"
#include "app/widgets/SimplePanel.h"
#include "audio/AudioManager.h"
#include "foundation/AutoreleasePool.h"
#include "render/Font.h"
#include "render/ResourceCache.h"
#include "render/Sprite.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

using guitest::Make;

namespace {

// The tests call the mouse handlers directly, so one event of no particular kind at (0, 0) does
// for press, release, enter and leave; which handler is called decides the outcome.
const wf::InputEvent kEvent(wf::InputEvent::kOther, 0, 0);

// The members at the end of the class are destroyed in reverse order: the pool goes first, while
// the resource cache, the render environment and the host scope still exist. Keep that order when
// adding one.
class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Glyphs advance 10, lines 16 high.
        test::WriteMetricFont(env.dir.path(), "metric.fnt");
        // 100 x 400: four 100 x 100 frames; the left 10 columns transparent.
        test::WritePng(env.Path("strip.png"), 100, 400, [](int x, int) { return x < 10 ? 0x00FFFFFFu : 0xFFFFFFFFu; });
    }
    // One frame of the element on a cleared recording. The result refers to the recorder's own
    // list, so the next draw replaces its contents; a test comparing two draws must copy the
    // first. Each call uses a new frame number, so no two transform updates in a test share one.
    std::vector<hgeQuad>& draw(wf::Element& e)
    {
        env.system->quads.clear();
        e.UpdateTransform(++frameId);
        e.render();
        return env.system->quads;
    }
    // The text also serves as the element's name. No transform update is made here, so a test
    // reading the bounds makes one itself or goes through draw().
    ph::Pointer<SimpleLabel> label(const char* text, const char* h = "left", const char* v = "top")
    {
        auto l = Make<SimpleLabel>(text);
        l->SetFont("metric.fnt");
        SetTextAlignment(*l, h, v);
        l->SetText(text);
        return l;
    }
    // Frames 0 to 3 split the 400-high strip into four of 100. The update and the transform update
    // at the end let a test read the screen rectangle or hit the button without drawing it first.
    // The name "ok" comes back in the action log and in the caption's name.
    ph::Pointer<SimpleButton> button()
    {
        auto b = Make<SimpleButton>("ok");
        b->SetTexture("strip.png", 0, 1, 2, 3);
        b->SetXY(200, 100);  // centre; the picture spans (150, 50) - (250, 150)
        b->update(0.016f);
        b->UpdateTransform(++frameId);
        return b;
    }

    guitest::HostScope scope;
    test::RenderEnv env;
    pr::ResourceCache cache;
    ph::AutoreleasePool pool;
    int frameId = 0;
};

}  // namespace

// ---- label ----

TEST_F(WidgetTest, TextAlignmentStrings)
{
    // The two directions add up: horizontally right is 1 and center 2, vertically bottom is 4 and
    // center 8, so center with center gives 10 and right with bottom 5. An unknown word, or one in
    // the wrong case, counts as 0 for its own direction. An empty string in either place leaves
    // the whole alignment as it was.
    const struct {
        const char* h;
        const char* v;
        uint32_t expected;
    } rows[] = {
        {"center", "center", 10}, {"right", "bottom", 5}, {"left", "top", 0},     {"center", "middle", 2},
        {"Center", "center", 8},  {"", "center", 7},      {"right", "", 7},        {"x", "y", 0},
    };
    for (const auto& row : rows) {
        auto l = Make<SimpleLabel>("t");
        l->SetAlignment(7);  // "unchanged" shows as 7
        SetTextAlignment(*l, row.h, row.v);
        EXPECT_EQ(l->GetAlignment(), row.expected) << "'" << row.h << "', '" << row.v << "'";
    }
}

TEST_F(WidgetTest, LabelMeasuresItsLinesAndPlacesItsBoundsByAlignment)
{
    // The wider line is one glyph, 10, and two lines make 32. The alignment shifts the box against
    // the position: center by half the width to -5, right by all of it to -10, bottom by the
    // height to -32. At scale 2 the second line starts at 16 x 2 x 2 = 64 and is itself 32 high,
    // hence 96.
    const struct {
        const char* h;
        const char* v;
        float scale;
        ph::Rect bounds;
    } rows[] = {
        {"left", "top", 1.0f, {0, 0, 10, 32}},
        {"center", "top", 1.0f, {-5, 0, 10, 32}},
        {"right", "bottom", 1.0f, {-10, -32, 10, 32}},
        {"center", "center", 1.0f, {-5, -16, 10, 32}},
        // Measured at the larger element scale; the line spacing goes by it
        // too, so the second line starts 64 down.
        {"left", "top", 2.0f, {0, 0, 20, 96}},
    };
    for (const auto& row : rows) {
        auto l = label("a\nb", row.h, row.v);
        l->SetScale(row.scale);
        l->SetText("a\nb");
        l->UpdateTransform(++frameId);
        const ph::Rect b = l->GetBounds();
        EXPECT_FLOAT_EQ(b.origin.x, row.bounds.origin.x) << row.h << row.v << row.scale;
        EXPECT_FLOAT_EQ(b.origin.y, row.bounds.origin.y) << row.h << row.v << row.scale;
        EXPECT_FLOAT_EQ(b.width(), row.bounds.width());
        EXPECT_FLOAT_EQ(b.height(), row.bounds.height());
    }
    // An unknown font and an empty text measure nothing.
    auto none = Make<SimpleLabel>("x");
    none->SetFont("missing.fnt");
    // In the metric font these three glyphs would measure 30, so the zero width below is due to
    // the font alone.
    none->SetText("abc");
    none->UpdateTransform(++frameId);
    EXPECT_FLOAT_EQ(none->GetBounds().width(), 0.0f);
}

TEST_F(WidgetTest, LabelDrawsItsBackgroundThenTheTextWithTheOpacityInBothAlphas)
{
    auto l = label("a");
    l->SetXY(30, 40);
    l->SetTextColor(200, 10, 20, 30);
    l->SetBgColor(100, 1, 2, 3);
    l->SetOpacity(0.5f);
    // The background is recorded before the glyph. Its corner 0 is the position and corner 2 the
    // opposite one: 30 + 10 = 40 and 40 + 16 = 56.
    auto& quads = draw(*l);
    ASSERT_EQ(quads.size(), 2u);
    // Opacity scales the alpha byte and leaves the colour bytes as set: 50 is 0x32, and for the
    // text 100 is 0x64.
    EXPECT_EQ(quads[0].v[0].col, 0x32010203u);  // 100 x 0.5
    EXPECT_FLOAT_EQ(quads[0].v[0].x, 30.0f);
    EXPECT_FLOAT_EQ(quads[0].v[0].y, 40.0f);
    EXPECT_FLOAT_EQ(quads[0].v[2].x, 40.0f);
    EXPECT_FLOAT_EQ(quads[0].v[2].y, 56.0f);
    EXPECT_EQ(quads[1].v[0].col, 0x640A141Eu);  // 200 x 0.5
    // The cache hands the same font to other users, so the label's text colour must not stay on it
    // after the draw.
    EXPECT_EQ(cache.GetFont("metric.fnt")->GetColor(), 0xFFFFFFFFu);
}

TEST_F(WidgetTest, ColoursComposeArgbAndClampEachChannel)
{
    // In the last row 300 becomes 255, -5 becomes 0 and 256 becomes 255. Unclamped, the green of
    // 256 would carry into the red byte when the channels are packed into one word.
    const struct {
        int a, r, g, b;
        uint32_t expected;
    } rows[] = {
        {128, 255, 0, 0, 0x80FF0000u},
        {255, 1, 2, 3, 0xFF010203u},
        {300, -5, 256, 0, 0xFF00FF00u},
    };
    for (const auto& row : rows) {
        auto l = Make<SimpleLabel>("c");
        l->SetTextColor(row.a, row.r, row.g, row.b);
        l->SetBgColor(row.a, row.r, row.g, row.b);
        EXPECT_EQ(l->GetTextColor(), row.expected);
        EXPECT_EQ(l->GetBgColor(), row.expected);
    }
}

// ---- panel ----

TEST_F(WidgetTest, SolidPanelFillsItsRectangleWithTheOpacityInItsAlpha)
{
    auto p = Make<SimplePanel>("p");
    p->SetBounds(0, 0, 40, 30);
    p->SetXY(5, 6);
    p->SetBgColor(128, 255, 0, 0);
    // With no picture set the panel counts as solid, and its quad carries texture 0.
    EXPECT_EQ(p->GetFlags() & SimplePanel::kSolid, SimplePanel::kSolid);
    auto& quads = draw(*p);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].v[0].col, 0x80FF0000u);
    EXPECT_EQ(quads[0].tex, 0u);
    EXPECT_FLOAT_EQ(quads[0].v[2].x, 45.0f);
    EXPECT_FLOAT_EQ(quads[0].v[2].y, 36.0f);

    // Opacity multiplies the colour's own alpha: 128 x 0.5 = 64, or 0x40. At 0.005 the product is
    // 0.64, less than one step of alpha, and no quad is recorded.
    p->SetOpacity(0.5f);
    EXPECT_EQ(draw(*p)[0].v[0].col, 0x40FF0000u);
    p->SetOpacity(0.005f);
    EXPECT_TRUE(draw(*p).empty());

    // Edges included; suspension plays no part.
    p->SetSuspended(true);
    // The opacity is still 0.005 here, so a panel too faint to be drawn is hit all the same.
    EXPECT_TRUE(p->HitTest(ph::Vector<float>(5, 6)));
    EXPECT_TRUE(p->HitTest(ph::Vector<float>(45, 36)));
    EXPECT_FALSE(p->HitTest(ph::Vector<float>(45.5f, 20)));
}

TEST_F(WidgetTest, TexturedPanelStretchesItsPictureAndIsHitWhereItIsOpaque)
{
    auto sized = Make<SimplePanel>("sized");
    // Each side is decided by itself: the zero width becomes 100 from the picture, while the
    // height of 50 stays although the picture is 400 high.
    sized->SetBounds(0, 0, 0, 50);
    sized->SetBgTexture("strip.png");
    EXPECT_FLOAT_EQ(sized->GetBounds().width(), 100.0f);  // a zero side takes the picture's
    EXPECT_FLOAT_EQ(sized->GetBounds().height(), 50.0f);

    auto p = Make<SimplePanel>("p");
    // Twice the picture's size in both directions, so the 10 transparent columns cover 20 pixels
    // on the screen.
    p->SetBounds(0, 0, 200, 800);
    p->SetBgTexture("strip.png");
    auto& quads = draw(*p);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_NE(quads[0].tex, 0u);
    EXPECT_FLOAT_EQ(quads[0].v[1].x, 200.0f);
    EXPECT_FLOAT_EQ(quads[0].v[2].y, 800.0f);
    EXPECT_EQ(quads[0].v[3].col, 0xFFFFFFFFu);

    // The point is scaled back into the picture before its pixel is read: x = 5 falls at column
    // 2.5, which is transparent, and x = 50 at column 25, which is opaque.
    EXPECT_FALSE(p->HitTest(ph::Vector<float>(5, 5)));
    EXPECT_TRUE(p->HitTest(ph::Vector<float>(50, 5)));
    EXPECT_FALSE(p->HitTest(ph::Vector<float>(250, 5)));

    auto broken = Make<SimplePanel>("broken");
    broken->SetBounds(0, 0, 10, 10);
    broken->SetBgTexture("missing.png");
    // The transform is brought up to date first, so the miss comes from the picture that failed to
    // load and not from an unplaced panel.
    broken->UpdateTransform(++frameId);
    EXPECT_FALSE(broken->HitTest(ph::Vector<float>(5, 5)));
}

// ---- button ----

TEST_F(WidgetTest, ButtonShowsTheFrameOfItsState)
{
    auto b = button();
    EXPECT_FLOAT_EQ(b->GetBounds().width(), 100.0f);
    EXPECT_FLOAT_EQ(b->GetBounds().height(), 100.0f);
    EXPECT_FLOAT_EQ(b->GetScreenRect().origin.x, 150.0f);
    EXPECT_FLOAT_EQ(b->GetScreenRect().origin.y, 50.0f);

    // Disabled wins over the mouse being over the button, and so does pressed; the last two rows
    // set two conditions at once to pin that order.
    const struct {
        const char* what;
        std::function<void(SimpleButton&)> act;
        int frame;
    } rows[] = {
        {"normal", [](SimpleButton&) {}, 0},
        {"pressed", [](SimpleButton& s) { s.OnMouseLeftDown(kEvent); }, 1},
        {"over", [](SimpleButton& s) { s.OnMouseIn(kEvent); }, 2},
        {"pressed while over", [](SimpleButton& s) { s.OnMouseIn(kEvent); s.OnMouseLeftDown(kEvent); }, 1},
        {"disabled", [](SimpleButton& s) { s.OnMouseIn(kEvent); s.Disable(); }, 3},
    };
    for (const auto& row : rows) {
        // A new button for each row, so that a press or a disabling does not carry over into the
        // next one.
        auto s = button();
        row.act(*s);
        s->update(0.016f);
        EXPECT_EQ(s->GetCurrentFrame(), row.frame) << row.what;
        auto& quads = draw(*s);
        ASSERT_EQ(quads.size(), 1u) << row.what;  // the caption is hidden
        // Texture coordinates run from 0 to 1 over the whole strip, so each of the four frames
        // takes a quarter: frame 3 goes from 0.75 to 1. The place on the screen stays the same for
        // every frame.
        EXPECT_FLOAT_EQ(quads[0].v[0].ty, 0.25f * row.frame) << row.what;
        EXPECT_FLOAT_EQ(quads[0].v[2].ty, 0.25f * (row.frame + 1)) << row.what;
        EXPECT_FLOAT_EQ(quads[0].v[0].x, 150.0f);
        EXPECT_FLOAT_EQ(quads[0].v[2].y, 150.0f);
    }
}

// Frame numbers come from scripts: the strip has one frame past the highest,
// at most INT32_MAX, and none below one.
TEST_F(WidgetTest, FrameStripOfAnyFrameNumbers)
{
    // In the second row the highest number is -1, and one past it is 0, which is raised to 1. In
    // the last two rows INT32_MAX + 1 would overflow a signed int, so the count stays at
    // INT32_MAX.
    const struct {
        int normal, pressed, over, disabled;
        int frames;
    } rows[] = {
        {0, 1, 2, 3, 4},
        {-5, -1, -7, INT32_MIN, 1},
        {0, 1, 2, INT32_MAX, INT32_MAX},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.disabled);
        auto b = Make<SimpleButton>("b");
        b->SetTexture("strip.png", row.normal, row.pressed, row.over, row.disabled);
        ASSERT_NE(b->GetTexture(), nullptr);
        EXPECT_EQ(b->GetTexture()->GetFrames(), row.frames);
        EXPECT_FLOAT_EQ(b->GetBounds().height(), 400.0f / static_cast<float>(row.frames));
        // Nothing is checked after this: updating and drawing must simply get through with a
        // normal frame of -5, or of INT32_MAX, which lies one past the last index of its strip.
        b->update(0.016f);
        draw(*b);
    }
}

TEST_F(WidgetTest, SwitchModeShowsTheSwitchStateOnlyAndAClickLeavesIt)
{
    guitest::Log log;
    auto b = button();
    b->SetSwitchMode(true);
    b->SetAction(guitest::Record<wf::GUIElement>(log, "click"));
    // Off shows the normal frame 0 and on the pressed frame 1. A press and the mouse being over
    // the button, which would otherwise choose frames 1 and 2, change nothing.
    const struct {
        bool on;
        bool pressed;
        int frame;
    } rows[] = {{false, false, 0}, {false, true, 0}, {true, false, 1}, {true, true, 1}};
    for (const auto& row : rows) {
        b->SetSwitch(row.on);
        if (row.pressed)
            b->OnMouseLeftDown(kEvent);
        b->OnMouseIn(kEvent);
        b->update(0.016f);
        EXPECT_EQ(b->GetCurrentFrame(), row.frame) << row.on << row.pressed;
        // The same button serves all four rows, so the release and the leaving reset its mouse
        // state for the next. The switch reads as it was set: turning it is left to whoever
        // handles the click.
        b->OnMouseLeftUp(kEvent);
        b->OnMouseOut(kEvent);
        EXPECT_EQ(b->GetSwitch(), row.on);
    }
    // Every row releases the button, but two of the four pressed it first, and those two releases
    // call the action.
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(WidgetTest, AButtonOnTheMouseSitsHalfItsSizePlusOneRightOfAndAboveIt)
{
    auto b = button();
    scope.host.mouse = ph::Vector<float>(300, 200);
    // Attaching moves the button at once, before an update: 300 + 50 + 1 = 351 and 200 - 50 - 1 =
    // 149. Later moves are picked up by update(), and the place is not held to the screen: 20 - 51
    // gives -31.
    b->attachToMouse();
    EXPECT_FLOAT_EQ(b->GetX(), 351.0f);
    EXPECT_FLOAT_EQ(b->GetY(), 149.0f);
    scope.host.mouse = ph::Vector<float>(10, 20);
    b->update(0.016f);
    EXPECT_FLOAT_EQ(b->GetX(), 61.0f);
    EXPECT_FLOAT_EQ(b->GetY(), -31.0f);
    b->detachFromMouse();
    scope.host.mouse = ph::Vector<float>(500, 500);
    b->update(0.016f);
    EXPECT_FLOAT_EQ(b->GetX(), 61.0f);
}

TEST_F(WidgetTest, ButtonHitsOpaquePixelsUnlessItsBoundsAreEnough)
{
    // The picture starts at x = 150, so 155 is its column 5, among the 10 transparent ones, and
    // 200 is column 50. With bounds only, the pixel is not consulted.
    const struct {
        float x, y;
        bool boundsOnly;
        bool hit;
    } rows[] = {
        {155, 100, false, false},  // transparent column
        {155, 100, true, true},
        {200, 100, false, true},
        {150, 50, true, true},     // corner, edges included
        {251, 100, true, false},   // outside
    };
    auto b = button();
    for (const auto& row : rows) {
        b->SetHitTestBoundsOnly(row.boundsOnly);
        EXPECT_EQ(b->HitTest(ph::Vector<float>(row.x, row.y)), row.hit) << row.x << "," << row.y << " " << row.boundsOnly;
    }
    // A button without a picture has no opaque pixel, so its bounds alone do not make it hittable.
    auto bare = Make<SimpleButton>("bare");
    bare->SetBounds(0, 0, 10, 10);
    bare->UpdateTransform(++frameId);
    EXPECT_FALSE(bare->HitTest(ph::Vector<float>(5, 5)));
}

// A button with a picture takes the picture's box as its bounds at every
// transform update: bounds a script set draw, hit and centre the caption
// nowhere else.
TEST_F(WidgetTest, AButtonIsDrawnAndHitOnItsPictureWhateverBoundsAreSet)
{
    auto b = button();
    b->SetBounds(0, 0, 30, 30);
    // Asked for before the draw, so that the transform update inside draw() places the caption. It
    // stays hidden, which is why one quad is recorded.
    SimpleLabel* caption = b->GetCaption();
    const std::vector<hgeQuad> quads = draw(*b);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].v[0].x, 150.0f);
    EXPECT_FLOAT_EQ(quads[0].v[0].y, 50.0f);
    EXPECT_FLOAT_EQ(quads[0].v[2].x, 250.0f);
    EXPECT_FLOAT_EQ(quads[0].v[2].y, 150.0f);
    // This point is within the 100 x 100 picture but well outside a 30 x 30 box.
    EXPECT_TRUE(b->HitTest(ph::Vector<float>(240, 140)));
    EXPECT_FALSE(b->HitTest(ph::Vector<float>(251, 140)));
    // The caption's place is relative to the button: half the picture's 100, where the bounds that
    // were set would have given 15.
    EXPECT_FLOAT_EQ(caption->GetX(), 50.0f);
    EXPECT_FLOAT_EQ(caption->GetY(), 50.0f);
}

TEST_F(WidgetTest, ReleaseCallsTheActionOnlyAfterAPressAndOnlyWhenEnabled)
{
    guitest::Log log;
    auto b = button();
    // Without an action the release is not taken and the press stays.
    b->OnMouseLeftDown(kEvent);
    EXPECT_FALSE(b->OnMouseLeftUp(kEvent));
    EXPECT_TRUE(b->GetState() & wf::kGUILeftPressed);
    // Leaving the button drops the press kept above; without this the next release would count as
    // a click.
    b->OnMouseOut(kEvent);

    b->SetAction(guitest::Record<wf::GUIElement>(log, "click"));
    EXPECT_FALSE(b->OnMouseLeftUp(kEvent));  // no press first
    b->OnMouseLeftDown(kEvent);
    EXPECT_TRUE(b->OnMouseLeftUp(kEvent));
    EXPECT_FALSE(b->GetState() & wf::kGUILeftPressed);
    b->OnMouseLeftDown(kEvent);
    b->Disable();
    EXPECT_TRUE(b->OnMouseLeftUp(kEvent));  // taken, but no call
    EXPECT_EQ(log, guitest::Log({"click ok"}));
}

TEST_F(WidgetTest, ClickRestartsTheActionSoundBeforeTheAction)
{
    ASSERT_TRUE(audiotest::writeTone(env.Path("tone.wav"), audiotest::Format::Wav, 0.1));
    // The recording device has to be in place before the sound is added, so that the track's
    // stream is the first one it records.
    auto device = audiotest::recordOnTheManager();
    ASSERT_NE(wf::AudioManager::Instance()->addSound("action", "tone.wav"), nullptr);
    // The device holds its streams weakly, so this looks the stream up at each call. It asks
    // whether the stream is playing at that moment.
    auto playing = [&] { return device->streams.at(0).lock()->playing; };

    auto b = button();
    b->SetActionSound("action");
    ASSERT_NE(b->GetActionSound(), nullptr);
    // The probe reads the stream's state while the action runs, which tells the order of the two;
    // checking after the release could not.
    struct Probe : wf::InvocationArg<wf::GUIElement*> {
        std::function<bool()> playing;
        guitest::Log log;
        void Invoke(wf::GUIElement*) override { log.push_back(playing() ? "after sound" : "before sound"); }
    };
    auto probe = Make<Probe>();
    probe->playing = playing;
    b->SetAction(probe.get());
    b->OnMouseLeftDown(kEvent);
    b->OnMouseLeftUp(kEvent);
    EXPECT_EQ(probe->log, guitest::Log({"after sound"}));

    // The sound is stopped first, so that a stream playing after the disabled release could only
    // have been started by it.
    b->GetActionSound()->Stop();
    b->OnMouseLeftDown(kEvent);
    b->Disable();
    b->OnMouseLeftUp(kEvent);
    EXPECT_FALSE(playing());
    EXPECT_EQ(probe->log.size(), 1u);

    // An unknown name clears the sound set before rather than keeping it.
    b->SetActionSound("no such track");
    EXPECT_EQ(b->GetActionSound(), nullptr);
    // The audio manager is shared by the whole process and outlives the fixture, so the track is
    // removed before another test runs.
    wf::AudioManager::Instance()->RemoveAll();
}

TEST_F(WidgetTest, ACentredLabelDrawsItsTextCentredOnItsPosition)
{
    // "ab" is 20 wide, so centred on 100 it spans 90 to 110, just where the left-aligned label at
    // 90 draws it. Both draws are copied, since they share the recorder's list.
    auto left = label("ab");
    left->SetXY(90, 40);
    auto centred = label("ab", "center", "top");
    centred->SetXY(100, 40);
    const std::vector<hgeQuad> expected = draw(*left);
    const std::vector<hgeQuad> got = draw(*centred);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 1; i < got.size(); ++i)
        EXPECT_FLOAT_EQ(got[i].v[0].x, expected[i].v[0].x) << "glyph " << i;
    EXPECT_FLOAT_EQ(got[0].v[0].x, 90.0f);  // the background spans the text
}

TEST_F(WidgetTest, CaptionIsAHiddenSuspendedLastChildCentredOnceAskedFor)
{
    auto b = button();
    // The count is unsigned, so subtracting 1 from an empty list on the next line would wrap round
    // to a huge index.
    ASSERT_GT(b->GetChildCount(), 0u);
    auto* caption = dynamic_cast<SimpleLabel*>(b->GetChildAt(b->GetChildCount() - 1));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetName(), "caption:ok");
    EXPECT_EQ(caption->GetText(), "caption:ok");
    EXPECT_EQ(caption->GetTextColor(), 0xFF000000u);
    EXPECT_EQ(caption->GetBgColor(), 0u);
    EXPECT_FALSE(caption->IsVisible());
    EXPECT_FALSE(caption->IsEnabled());
    EXPECT_TRUE(caption->GetIgnoresMouse());
    EXPECT_TRUE(caption->IsSuspended());

    // Asking for the caption marks its placing as pending; the next transform update centres it in
    // the 100 x 100 button and clears the mark.
    EXPECT_EQ(b->GetCaption(), caption);
    b->UpdateTransform(++frameId);  // nothing moved, yet the caption is placed
    EXPECT_FLOAT_EQ(caption->GetX(), 50.0f);
    EXPECT_FLOAT_EQ(caption->GetY(), 50.0f);
    EXPECT_EQ(b->GetButtonFlags() & SimpleButton::kCaptionPending, 0u);

    // The caption dies with the button, once.
    const ph::Pointer<SimpleLabel> kept(caption);
    b.reset();
    // The button's destruction gives up its one reference, leaving the one held here, and clears
    // the parent link so that a surviving caption does not point at a dead button.
    EXPECT_EQ(kept->GetCount(), 1);
    EXPECT_EQ(kept->Parent(), nullptr);
}
