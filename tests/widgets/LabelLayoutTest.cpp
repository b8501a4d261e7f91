// A label's glyph places and bounds, kept from one frame to the next: drawn
// where the font would draw them, laid out again exactly when something they
// depend on changed, and only the glyphs on the screen drawn, however long the
// text; hit where it draws (its lines and glyphs, the background over them) at
// any scale, angle and alignment, and its bounds following every change before
// the label is next drawn or hit.
#include "GuiTestSupport.h"
#include "app/widgets/SimpleLabel.h"
#include "foundation/AutoreleasePool.h"
#include "render/Font.h"
#include "render/ResourceCache.h"
#include "render/Sprite.h"
#include "render/TextLayout.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using guitest::Make;

namespace {

// The box a quad covers.
ph::Rect boxOf(const hgeQuad& q)
{
    float minX = q.v[0].x, maxX = q.v[0].x, minY = q.v[0].y, maxY = q.v[0].y;
    for (const hgeVertex& v : q.v) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    return ph::Rect(minX, minY, maxX - minX, maxY - minY);
}

bool meets(const ph::Rect& a, const ph::Rect& b)
{
    return a.minX() <= b.maxX() && b.minX() <= a.maxX() && a.minY() <= b.maxY() && b.minY() <= a.maxY();
}

// Same corners (within `tolerance` pixels), texture coordinates and colours.
bool sameQuad(const hgeQuad& a, const hgeQuad& b, float tolerance)
{
    for (int k = 0; k < 4; ++k) {
        if (std::fabs(a.v[k].x - b.v[k].x) > tolerance || std::fabs(a.v[k].y - b.v[k].y) > tolerance ||
            a.v[k].tx != b.v[k].tx || a.v[k].ty != b.v[k].ty || a.v[k].col != b.v[k].col)
            return false;
    }
    return true;
}

constexpr float kNear = 1e-3f;

bool inside(const ph::Rect& inner, const ph::Rect& outer)
{
    return inner.minX() >= outer.minX() - kNear && inner.maxX() <= outer.maxX() + kNear &&
           inner.minY() >= outer.minY() - kNear && inner.maxY() <= outer.maxY() + kNear;
}

::testing::AssertionResult sameRect(const ph::Rect& got, const ph::Rect& expected)
{
    if (std::fabs(got.minX() - expected.minX()) <= kNear && std::fabs(got.minY() - expected.minY()) <= kNear &&
        std::fabs(got.maxX() - expected.maxX()) <= kNear && std::fabs(got.maxY() - expected.maxY()) <= kNear)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.minX() << ", " << got.minY() << ", " << got.width() << " x "
                                         << got.height() << ") instead of (" << expected.minX() << ", "
                                         << expected.minY() << ", " << expected.width() << " x "
                                         << expected.height() << ")";
}

// What a label's settings are, as the test set them.
struct Model {
    std::string text;
    std::string font = "metric.fnt";
    float fontScale = 1.0f, tracking = 0.0f, spacing = 1.0f, angle = 0.0f;
    std::string horizontal = "left", vertical = "top";
    float scaleX = 1.0f, scaleY = 1.0f;
    float x = 0.0f, y = 0.0f;
};

class LabelLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Glyphs 8 x 12 advancing 10, lines 16 high; the tall font's lines are 24.
        test::WriteMetricFont(env.dir.path(), "metric.fnt");
        test::MetricFont tall;
        tall.lineHeight = 24;
        test::WriteMetricFont(env.dir.path(), "tall.fnt", tall);
    }
    // One frame of the label: its quads, the background first.
    std::vector<hgeQuad> frame(SimpleLabel& label)
    {
        env.system->quads.clear();
        label.UpdateTransform(++frameId);
        label.render();
        return env.system->quads;
    }
    // A label of the text in the metric font at (400, 400).
    ph::Pointer<SimpleLabel> label(const char* text)
    {
        auto l = Make<SimpleLabel>(text);
        l->SetFont("metric.fnt");
        l->SetText(text);
        l->SetXY(400, 400);
        return l;
    }
    // The settings a draw of the model's label takes from scratch.
    pr::TextLayout::Settings settingsOf(const Model& model, pr::Font& font) const
    {
        const float m = std::max(model.scaleX, model.scaleY);
        pr::TextLayout::Settings s;
        s.scale = model.fontScale * m;
        s.proportion = font.GetProportion();
        s.rotation = model.angle;
        s.tracking = model.tracking * m;
        s.spacing = model.spacing * m;
        s.halign = model.horizontal == "center" ? 2 : model.horizontal == "right" ? 1 : 0;
        return s;
    }
    // Where the model's label draws its text: at its position, moved so that
    // the text's box has its top, bottom or middle there.
    ph::Vector<float> textOrigin(const Model& model)
    {
        pr::Font* font = cache.GetFont(model.font);
        pr::TextLayout fresh;
        fresh.Build(font, model.text, settingsOf(model, *font));
        const ph::Rect box = fresh.GetExtent();
        float top = -box.minY();
        if (model.vertical == "bottom")
            top = -box.maxY();
        else if (model.vertical == "center")
            top = -(box.minY() + box.maxY()) * 0.5f;
        return ph::Vector<float>(model.x, model.y + top);
    }
    // The quads Font::Render draws for the model's label with those settings.
    std::vector<hgeQuad> fontQuads(const Model& model, const SimpleLabel& label)
    {
        const ph::Vector<float> origin = textOrigin(model);
        pr::Font* font = cache.GetFont(model.font);
        const pr::TextLayout::Settings s = settingsOf(model, *font);
        const uint32_t color = font->GetColor();
        font->SetScale(s.scale);
        font->SetRotation(s.rotation);
        font->SetTracking(s.tracking);
        font->SetSpacing(s.spacing);
        font->SetColor(label.GetTextColor());
        env.system->quads.clear();
        font->Render(origin.x, origin.y, s.halign, model.text.c_str());
        font->SetScale(1.0f);
        font->SetRotation(0.0f);
        font->SetTracking(0.0f);
        font->SetSpacing(1.0f);
        font->SetColor(color);
        return env.system->quads;
    }

    guitest::HostScope scope;
    test::RenderEnv env;
    pr::ResourceCache cache;
    ph::AutoreleasePool pool;
    int frameId = 0;
};

std::string lines(int count, int length)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(static_cast<size_t>(length), static_cast<char>('a' + i % 26)) + "\n";
    return text;
}

}  // namespace

// A 40,000-glyph text on a 200 x 100 screen: the label draws what the font
// would draw on the screen, and little else.
TEST_F(LabelLayoutTest, DrawsTheGlyphsOnTheScreenAndNotTheRest)
{
    env.system->screenWidth = 200;
    env.system->screenHeight = 100;
    const ph::Rect screen(0, 0, 200, 100);
    const std::string text = lines(400, 100);
    struct Case {
        const char* what;
        float x, y, angle;
        const char* horizontal;
    };
    const Case cases[] = {
        {"top left", 0, 0, 0, "left"},
        {"scrolled into the middle", -500, -4000, 0, "left"},
        {"centred", 100, -3000, 0, "center"},
        {"right-aligned", 150, 50, 0, "right"},
        {"turned", 50, -200, 0.3f, "left"},
        {"off the screen", 5000, 5000, 0, "left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model model;
        model.text = text;
        model.angle = c.angle;
        model.horizontal = c.horizontal;
        model.x = c.x;
        model.y = c.y;
        auto label = Make<SimpleLabel>("l");
        label->SetFont(model.font);
        label->SetFontAngle(c.angle);
        SetTextAlignment(*label, c.horizontal, "top");
        label->SetText(text);
        label->SetXY(c.x, c.y);
        const std::vector<hgeQuad> drawn = frame(*label);
        ASSERT_FALSE(drawn.empty());
        const std::vector<hgeQuad> glyphs(drawn.begin() + 1, drawn.end());
        EXPECT_LT(glyphs.size(), 2000u);  // of 40,000
        size_t onScreen = 0;
        for (const hgeQuad& q : fontQuads(model, *label)) {
            if (!meets(boxOf(q), screen))
                continue;
            ++onScreen;
            const bool found = std::any_of(glyphs.begin(), glyphs.end(),
                                           [&](const hgeQuad& g) { return sameQuad(q, g, 0.01f); });
            ASSERT_TRUE(found) << "a glyph on the screen at " << q.v[0].x << ", " << q.v[0].y << " is missing";
        }
        EXPECT_GE(glyphs.size(), onScreen);
        EXPECT_EQ(glyphs.empty(), onScreen == 0);
    }
}

// Each change that moves glyphs lays the text out once, at the next draw; other
// changes and further frames lay out nothing.
TEST_F(LabelLayoutTest, LaidOutOncePerChangeOfWhatThePlacesDependOn)
{
    struct Case {
        const char* what;
        std::function<void(SimpleLabel&, pr::Font&)> change;
        bool relayout;
    };
    const Case cases[] = {
        {"same text again", [](SimpleLabel& l, pr::Font&) { l.SetText(l.GetText()); }, true},
        {"new text", [](SimpleLabel& l, pr::Font&) { l.SetText("other\ntext"); }, true},
        {"font", [](SimpleLabel& l, pr::Font&) { l.SetFont("tall.fnt"); }, true},
        {"font scale", [](SimpleLabel& l, pr::Font&) { l.SetFontScale(2.0f); }, true},
        {"tracking", [](SimpleLabel& l, pr::Font&) { l.SetFontTracking(1.5f); }, true},
        {"spacing", [](SimpleLabel& l, pr::Font&) { l.SetFontSpacing(1.5f); }, true},
        {"angle", [](SimpleLabel& l, pr::Font&) { l.SetFontAngle(0.5f); }, true},
        {"horizontal alignment", [](SimpleLabel& l, pr::Font&) { SetTextAlignment(l, "right", "top"); }, true},
        {"element scale", [](SimpleLabel& l, pr::Font&) { l.SetScale(1.5f); }, true},
        {"the font's proportion, by another user",
         [](SimpleLabel&, pr::Font& f) { f.SetProportion(1.25f); }, true},
        {"font scale to what it is", [](SimpleLabel& l, pr::Font&) { l.SetFontScale(1.0f); }, false},
        {"vertical alignment", [](SimpleLabel& l, pr::Font&) { SetTextAlignment(l, "left", "bottom"); }, false},
        {"position", [](SimpleLabel& l, pr::Font&) { l.SetXY(40, 70); }, false},
        {"opacity", [](SimpleLabel& l, pr::Font&) { l.SetOpacity(0.5f); }, false},
        {"colours", [](SimpleLabel& l, pr::Font&) { l.SetTextColor(255, 1, 2, 3); l.SetBgColor(9, 9, 9, 9); }, false},
        {"the font's scale, by another user", [](SimpleLabel&, pr::Font& f) { f.SetScale(3.0f); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pr::Font* font = cache.GetFont("metric.fnt");
        font->SetProportion(1.0f);
        font->SetScale(1.0f);
        auto label = Make<SimpleLabel>("some\ntext");
        label->SetFont("metric.fnt");
        label->SetText("some\ntext");
        frame(*label);
        frame(*label);
        const uint64_t before = label->GetGlyphLayout().GetBuildCount();
        EXPECT_EQ(before, 1u);
        c.change(*label, *font);
        for (int i = 0; i < 3; ++i)
            frame(*label);
        EXPECT_EQ(label->GetGlyphLayout().GetBuildCount(), before + (c.relayout ? 1u : 0u));
        font->SetProportion(1.0f);
        font->SetScale(1.0f);
    }
}

// The kept places against places made from scratch after random changes and
// frames: every frame draws exactly what a fresh layout of the label's present
// settings draws, and that is what the font would draw; the text is laid out
// only in frames after a change.
TEST_F(LabelLayoutTest, KeptPlacesMatchFreshOnesOverRandomChanges)
{
    using namespace std::string_literals;
    const std::string texts[] = {"", "a", "Hello, world", "two\nlines", "\n\nafter blank lines\n",
                                 "caf\xC3\xA9 \xE2\x82\xAC 5", "\xD0\xB6 not in the font", "bad \xFF byte",
                                 "a long line of text that runs on and on past the first run of glyphs",
                                 "ends at\0 a zero byte"s};
    const char* const fonts[] = {"metric.fnt", "tall.fnt", "missing.fnt"};
    const float scales[] = {1.0f, 0.5f, 2.0f, 3.0f};
    const float trackings[] = {0.0f, 1.0f, -2.5f};
    const float spacings[] = {1.0f, 1.5f, 0.75f};
    const float angles[] = {0.0f, 0.3f, -1.2f};
    const char* const horizontals[] = {"left", "center", "right"};
    const char* const verticals[] = {"top", "center", "bottom"};
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
        Model model;
        model.text = "start";
        auto label = Make<SimpleLabel>(model.text);
        label->SetFont(model.font);
        pr::Font* drawnIn = nullptr;
        pr::TextLayout::Settings drawnWith;
        std::string drawnText;
        bool textSet = true;
        for (int step = 0; step < 300; ++step) {
            switch (pick(11)) {
            case 0:
                model.text = texts[pick(std::size(texts))];
                label->SetText(model.text);
                textSet = true;
                break;
            case 1:
                model.font = fonts[pick(std::size(fonts))];
                label->SetFont(model.font);
                break;
            case 2:
                model.fontScale = scales[pick(std::size(scales))];
                label->SetFontScale(model.fontScale);
                break;
            case 3:
                model.tracking = trackings[pick(std::size(trackings))];
                label->SetFontTracking(model.tracking);
                break;
            case 4:
                model.spacing = spacings[pick(std::size(spacings))];
                label->SetFontSpacing(model.spacing);
                break;
            case 5:
                model.angle = angles[pick(std::size(angles))];
                label->SetFontAngle(model.angle);
                break;
            case 6:
                model.horizontal = horizontals[pick(3)];
                model.vertical = verticals[pick(3)];
                SetTextAlignment(*label, model.horizontal, model.vertical);
                break;
            case 7:
                model.scaleX = scales[pick(std::size(scales))];
                model.scaleY = scales[pick(std::size(scales))];
                label->SetScaleXY(model.scaleX, model.scaleY);
                break;
            case 8:
                model.x = static_cast<float>(pick(600)) - 100.0f;
                model.y = static_cast<float>(pick(400)) - 100.0f;
                label->SetXY(model.x, model.y);
                break;
            case 9:  // another widget leaves the font's proportion changed
                cache.GetFont(model.font)->SetProportion(pick(2) ? 1.0f : 1.5f);
                break;
            default:
                break;
            }
            if (pick(2))
                continue;  // several changes before the next frame

            const uint64_t builds = label->GetGlyphLayout().GetBuildCount();
            const std::vector<hgeQuad> drawn = frame(*label);
            ASSERT_FALSE(drawn.empty());
            const std::vector<hgeQuad> glyphs(drawn.begin() + 1, drawn.end());

            pr::Font* font = cache.GetFont(model.font);
            const pr::TextLayout::Settings settings = settingsOf(model, *font);
            const bool changed = textSet || font != drawnIn || settings != drawnWith;
            EXPECT_EQ(label->GetGlyphLayout().GetBuildCount() - builds, changed ? 1u : 0u) << "step " << step;
            textSet = false;
            drawnIn = font;
            drawnWith = settings;

            pr::TextLayout fresh;
            fresh.Build(font, model.text, settings);
            env.system->quads.clear();
            const uint32_t color = font->GetColor();
            font->SetColor(label->GetTextColor());
            const ph::Vector<float> origin = textOrigin(model);
            fresh.Draw(origin.x, origin.y, pr::VisibleScreenArea());
            font->SetColor(color);
            const std::vector<hgeQuad> expected = env.system->quads;
            ASSERT_EQ(glyphs.size(), expected.size()) << "step " << step << " text '" << model.text << "'";
            for (size_t i = 0; i < glyphs.size(); ++i)
                ASSERT_TRUE(sameQuad(glyphs[i], expected[i], 0.0f)) << "step " << step << " glyph " << i;

            const std::vector<hgeQuad> byFont = fontQuads(model, *label);
            ASSERT_EQ(glyphs.size(), byFont.size()) << "step " << step;
            for (size_t i = 0; i < glyphs.size(); ++i)
                ASSERT_TRUE(sameQuad(glyphs[i], byFont[i], 0.01f)) << "step " << step << " glyph " << i;
        }
        for (const char* name : fonts)
            cache.GetFont(name)->SetProportion(1.0f);
    }
}

// "ab" at (400, 400) takes 20 x 16 at scale 1, times the larger of the
// element's scales; the lines are aligned at the position, and the box has
// its top, bottom or middle there. Upright or turned, the background covers
// exactly that box, the glyphs lie in it, and the hit area is it.
TEST_F(LabelLayoutTest, HitWhereItDrawsAtAnyScaleAngleAndAlignment)
{
    constexpr float kHalfTurn = 3.14159265f, kQuarterTurn = kHalfTurn / 2;
    const struct {
        const char* h;
        const char* v;
        float sx, sy, angle;
        ph::Rect expected;
    } cases[] = {
        {"left", "top", 1, 1, 0, {400, 400, 20, 16}},
        {"left", "top", 2, 2, 0, {400, 400, 40, 32}},
        {"center", "bottom", 2, 2, 0, {380, 368, 40, 32}},  // the text ends at 400
        {"right", "center", 2, 2, 0, {360, 384, 40, 32}},
        {"left", "bottom", 0.5f, 0.5f, 0, {400, 392, 10, 8}},
        {"center", "top", 2, 1, 0, {380, 400, 40, 32}},
        {"right", "bottom", 1, 3, 0, {340, 352, 60, 48}},
        // Turned about where the text is drawn: a quarter turn lays the line
        // down along y, a half turn stands it on its head, still below 400.
        {"left", "top", 1, 1, kQuarterTurn, {384, 400, 16, 20}},
        {"left", "top", 1, 1, kHalfTurn, {380, 400, 20, 16}},
        {"left", "bottom", 2, 2, kHalfTurn, {360, 368, 40, 32}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << " " << c.v << ", scale " << c.sx << " x " << c.sy << ", angle "
                                        << c.angle);
        auto l = label("ab");
        SetTextAlignment(*l, c.h, c.v);
        l->SetScaleXY(c.sx, c.sy);
        l->SetFontAngle(c.angle);
        const std::vector<hgeQuad> quads = frame(*l);
        ASSERT_EQ(quads.size(), 3u);  // the background and two glyphs
        EXPECT_TRUE(sameRect(l->GetScreenRect(), c.expected));
        EXPECT_TRUE(sameRect(boxOf(quads[0]), c.expected)) << "background";
        for (size_t i = 1; i < quads.size(); ++i)
            EXPECT_TRUE(inside(boxOf(quads[i]), c.expected)) << "glyph " << i;
        // Edges included; half a pixel beyond any edge is a miss.
        const ph::Rect& r = c.expected;
        const float mx = (r.minX() + r.maxX()) / 2, my = (r.minY() + r.maxY()) / 2;
        for (const ph::Vector<float> p : {ph::Vector<float>(r.minX() + kNear, my), ph::Vector<float>(r.maxX() - kNear, my),
                                          ph::Vector<float>(mx, r.minY() + kNear), ph::Vector<float>(mx, r.maxY() - kNear)})
            EXPECT_TRUE(l->HitTest(p)) << p.x << ", " << p.y;
        for (const ph::Vector<float> p : {ph::Vector<float>(r.minX() - 0.5f, my), ph::Vector<float>(r.maxX() + 0.5f, my),
                                          ph::Vector<float>(mx, r.minY() - 0.5f), ph::Vector<float>(mx, r.maxY() + 0.5f)})
            EXPECT_FALSE(l->HitTest(p)) << p.x << ", " << p.y;
    }
}

// Each change of what the layout depends on, made after the label was drawn:
// the next frame's bounds and glyphs are those of a label laid out afresh (the
// same label after SetText of its own text), and so is the very next hit test
// where the change leaves the label's place as it was (a new place, as any
// element's, is taken up by the transform update of the next frame).
TEST_F(LabelLayoutTest, BoundsFollowEveryChangeBeforeTheNextDrawOrHit)
{
    struct Case {
        const char* what;
        std::function<void(SimpleLabel&)> change;
        bool moves = false;
    };
    auto target = Make<wf::Element>();
    target->SetScale(2.0f);
    target->SetXY(100, 50);
    target->UpdateTransform(++frameId);
    const Case cases[] = {
        {"vertical alignment", [](SimpleLabel& l) { SetTextAlignment(l, "left", "bottom"); }},
        {"horizontal alignment", [](SimpleLabel& l) { SetTextAlignment(l, "center", "top"); }},
        {"both alignments", [](SimpleLabel& l) { SetTextAlignment(l, "right", "center"); }},
        {"scale", [](SimpleLabel& l) { l.SetScale(2.0f); }},
        {"scale in one direction", [](SimpleLabel& l) { l.SetScaleXY(1.0f, 3.0f); }},
        {"a link that rescales", [&](SimpleLabel& l) { l.linkWithoutOffset(target.get()); }, true},
        {"font", [](SimpleLabel& l) { l.SetFont("tall.fnt"); }},
        {"font scale", [](SimpleLabel& l) { l.SetFontScale(2.5f); }},
        {"tracking", [](SimpleLabel& l) { l.SetFontTracking(4.0f); }},
        {"spacing", [](SimpleLabel& l) { l.SetFontSpacing(2.0f); }},
        {"angle", [](SimpleLabel& l) { l.SetFontAngle(0.7f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto l = label("ab\nc");
        frame(*l);
        const ph::Rect before = l->GetScreenRect();
        c.change(*l);
        const bool hitOld = l->HitTest(ph::Vector<float>(before.minX() + 1, before.minY() + 1));
        const std::vector<hgeQuad> changed = frame(*l);
        const ph::Rect after = l->GetScreenRect();

        l->SetText(l->GetText());
        const std::vector<hgeQuad> fresh = frame(*l);
        const ph::Rect laidOut = l->GetScreenRect();
        EXPECT_FALSE(sameRect(laidOut, before)) << "the change should move the bounds";
        if (!c.moves) {
            EXPECT_EQ(hitOld, laidOut.contains(ph::Vector<float>(before.minX() + 1, before.minY() + 1)))
                << "the hit test before the next frame";
        }
        EXPECT_TRUE(sameRect(after, laidOut));
        ASSERT_EQ(changed.size(), fresh.size());
        for (size_t i = 0; i < fresh.size(); ++i)
            EXPECT_TRUE(sameRect(boxOf(changed[i]), boxOf(fresh[i]))) << (i ? "glyph " : "background ") << i;
    }
}
