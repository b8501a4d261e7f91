/*
 * Loads small generated fonts, and textures through a cache, and checks the quads they draw, the
 * sizes and line breaks they report and the log lines they leave. A descriptor is written to the
 * test folder first, then loaded by a path relative to it, then drawn. The render system records
 * quads, from which the tests read positions, colours and texture coordinates, clearing them
 * between draws. Expected positions follow from the metric font's fixed advance and line height.
 * Several tests edit or hand-write the descriptor to reach damaged, repeated or missing entries.
 */
#include "render/Font.h"

#include "foundation/InputLimits.h"
#include "render/ResourceCache.h"
#include "render/Sprite.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

using namespace test;

namespace {

// The metric font: glyph 8 x 12, xoffset 1, yoffset 2, advance 10, line height 16.
struct FontEnv {
    RenderEnv env;
    pr::Font* font = nullptr;
    // The font can be made only in the body: its constructor reads the descriptor from disk, so
    // the folder, the descriptor and its page image must be there first.
    explicit FontEnv(const MetricFont& shape = MetricFont())
    {
        env.MakeDir("fonts");
        WriteMetricFont(env.Path("fonts/"), "metric.fnt", shape);
        font = new pr::Font("fonts/metric.fnt");
    }
    // The destructor body runs before the members are destroyed, so the font is let go while the
    // render system in env still exists.
    ~FontEnv() { font->Release(); }
    std::vector<hgeQuad>& quads() { return env.system->quads; }
};

// Takes corner 0 of each quad, the top left one for unrotated text, so that a whole draw can be
// compared with a list of points.
std::vector<std::pair<float, float>> Origins(const std::vector<hgeQuad>& quads)
{
    std::vector<std::pair<float, float>> out;
    for (const hgeQuad& q : quads)
        out.emplace_back(q.v[0].x, q.v[0].y);
    return out;
}

using Points = std::vector<std::pair<float, float>>;

}  // namespace

TEST(Font, LoadsTheDescriptor)
{
    FontEnv f;
    EXPECT_FALSE(f.font->IsEmpty());
    EXPECT_EQ(f.font->GetGlyphCount(), 97);
    EXPECT_EQ(f.font->GetPageCount(), 1);
    EXPECT_FLOAT_EQ(f.font->GetLineHeight(), 16);
    pr::Sprite* a = f.font->GetGlyph(u'A');
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->GetTexture(), nullptr);
    float x, y, w, h;
    a->GetTextureRect(&x, &y, &w, &h);
    // The page holds 16 glyphs a row, each 8 x 12, and the first is the space. 'A' is 65 - 32 = 33
    // places on: column 1, row 2, so x is 8 and y is 24.
    EXPECT_FLOAT_EQ(x, (33 % 16) * 8);  // 'A' is the 34th glyph
    EXPECT_FLOAT_EQ(y, (33 / 16) * 12);
    EXPECT_FLOAT_EQ(w, 8);
    EXPECT_FLOAT_EQ(h, 12);
    // A code the font does not list would come back as glyph 0, the space here. Being different
    // from the space shows that the euro has a glyph of its own.
    EXPECT_EQ(f.font->GetGlyph(0x20AC), f.font->GetGlyph(0x20AC));
    EXPECT_NE(f.font->GetGlyph(0x20AC), f.font->GetGlyph(u' '));
}

TEST(Font, GlyphPlacementAlignmentAndLines)
{
    FontEnv f;
    struct Case {
        const char* label;
        std::function<void()> draw;
        Points origins;
    };
    pr::Font& font = *f.font;
    // An origin is the pen plus the glyph's offset (1, 2), with the pen moving 10 a glyph. With
    // tracking 1 "ABC" is 33 wide; half of it, 16.5, is cut to 16, so the pen starts at -16 and
    // the first origin is -15, the next 11 further on. On two centred lines "AB" starts at 100 -
    // 10 and "ABCD" at 100 - 20, 16 lower. The literals are split before "B" because B is a hex
    // digit and would be read as part of the escape.
    const std::vector<Case> cases = {
        {"left: pen + xoffset, y + yoffset", [&] { font.Render(100, 50, 0, "AB"); }, {{101, 52}, {111, 52}}},
        // "ABCDEFGHIJKL" is 120 wide.
        {"right at 500 starts at 380", [&] { font.Render(500, 0, 1, "ABCDEFGHIJKL"); }, {{381, 2}}},
        {"centre at 500 starts at 440", [&] { font.Render(500, 0, 2, "ABCDEFGHIJKL"); }, {{441, 2}}},
        {"centre truncates half a width", [&] { font.SetTracking(1); font.Render(0, 0, 2, "ABC"); },
         {{-15, 2}, {-4, 2}, {7, 2}}},
        {"each line centred on its own width", [&] { font.Render(100, 0, 2, "AB\nABCD"); },
         {{91, 2}, {101, 2}, {81, 18}, {91, 18}, {101, 18}, {111, 18}}},
        {"tracking widens the pen step", [&] { font.SetTracking(2); font.Render(0, 0, 0, "AB"); }, {{1, 2}, {13, 2}}},
        {"unknown code draws as glyph 0 (a space)", [&] { font.Render(0, 0, 0, "A\x01" "B"); }, {{1, 2}, {11, 2}, {21, 2}}},
        {"UTF-8 e-acute and euro", [&] { font.Render(0, 0, 0, "\xC3\xA9\xE2\x82\xAC"); }, {{1, 2}, {11, 2}}},
        {"invalid bytes are dropped", [&] { font.Render(0, 0, 0, "A\xFF\xFE" "B"); }, {{1, 2}, {11, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The font is shared by the cases and some of them set the tracking, which would otherwise
        // carry over into the next.
        font.SetTracking(0);
        f.quads().clear();
        c.draw();
        Points got = Origins(f.quads());
        ASSERT_GE(got.size(), c.origins.size());
        got.resize(c.origins.size());  // the first glyphs tell the placement
        EXPECT_EQ(got, c.origins);
    }
}

TEST(Font, ScaleProportionAndSpacing)
{
    FontEnv f;
    f.font->SetScale(2);
    f.font->SetSpacing(1.5f);
    f.font->Render(0, 0, 0, "A\nA");
    ASSERT_EQ(f.quads().size(), 2u);
    // lineHeight 16 * scale 2 * spacing 1.5 = 48 lower.
    EXPECT_FLOAT_EQ(f.quads()[1].v[0].y - f.quads()[0].v[0].y, 48);
    EXPECT_FLOAT_EQ(f.quads()[0].v[2].x - f.quads()[0].v[0].x, 16);  // glyph 8 wide at scale 2
    EXPECT_FLOAT_EQ(f.quads()[0].v[2].y - f.quads()[0].v[0].y, 24);

    f.quads().clear();
    f.font->SetScale(1);
    f.font->SetSpacing(1);
    // Proportion narrows the horizontal measures alone: the offset 1 becomes 0.5, the advance 10
    // becomes 5 and the width 8 becomes 4, while the height stays 12. Scale and spacing were put
    // back to 1 above so that nothing else takes part.
    f.font->SetProportion(0.5f);
    f.font->Render(0, 0, 0, "AB");
    EXPECT_EQ(Origins(f.quads()), (Points{{0.5f, 2}, {5.5f, 2}}));
    EXPECT_FLOAT_EQ(f.quads()[0].v[2].x - f.quads()[0].v[0].x, 4);
    EXPECT_FLOAT_EQ(f.quads()[0].v[2].y - f.quads()[0].v[0].y, 12);
}

TEST(Font, Measures)
{
    FontEnv f;
    pr::Font& font = *f.font;
    struct Case {
        const char16_t* text;
        bool multiline;
        float tracking, scale, width;
    };
    // Without multiline the measure stops at the first line break, so "AB\nABCD" gives 20; with it
    // the widest line counts, 40. Tracking is added after every glyph, the last included, and
    // scales with the text: 10 * (10 + 1) * 2 = 220. A carriage return next to a line feed has no
    // width, but one on its own counts as a glyph, so "A\rB" is 30.
    for (Case c : {Case{u"", true, 0, 1, 0}, Case{u"ABC", false, 0, 1, 30}, Case{u"AB\nABCD", false, 0, 1, 20},
                   Case{u"AB\nABCD", true, 0, 1, 40}, Case{u"ABCDEFGHIJ", false, 1, 1, 110},
                   Case{u"ABCDEFGHIJ", false, 1, 2, 220}, Case{u"A\n\r\n\rBB", true, 0, 1, 20},
                   Case{u"A\rB", true, 0, 1, 30}}) {
        font.SetTracking(c.tracking);
        font.SetScale(c.scale);
        EXPECT_FLOAT_EQ(font.GetTextWidth(c.text, c.multiline), c.width);
    }
    font.SetTracking(0);
    font.SetScale(1);
    // Width goes by decoded characters, not bytes: the second line has 6 bytes but 3 glyphs.
    EXPECT_FLOAT_EQ(font.GetTextWidth("AB\nA\xC3\xA9\xE2\x82\xAC"), 30);
    // Empty text still takes up one line in a font that has loaded.
    EXPECT_FLOAT_EQ(font.GetTextHeightInBox(100, ""), 16);
}

TEST(Font, WordWrap)
{
    FontEnv f;
    // A word that ends exactly at the width still fits: "AAA BBB" is 70 in 70. A word wider than
    // the box is never split; it gets a line to itself, as WIDEWORD does with 80 in 50. Line
    // breaks already in the text stay and start the measure again. Of two spaces at a break the
    // first stays on the line and the second becomes the break.
    struct Case {
        const char* text;
        float width;
        const char* wrapped;
        int lines;
    };
    // Each glyph advances 10.
    const std::vector<Case> cases = {
        {"", 50, "", 1},
        {"AAA BBB CCC", 70, "AAA BBB\nCCC", 2},
        {"AAA BBB CCC", 30, "AAA\nBBB\nCCC", 3},
        {"WIDEWORD AB", 50, "WIDEWORD\nAB", 2},
        {"AB WIDEWORD", 50, "AB\nWIDEWORD", 2},
        {"AB WIDEWORD CD", 50, "AB\nWIDEWORD\nCD", 3},
        {"AB\nCD EF", 50, "AB\nCD EF", 2},
        {"AB  CD", 30, "AB \nCD", 2},
        {"AAAA", 10, "AAAA", 1},
    };
    for (const Case& c : cases) {
        // Wrapping writes into the text, so a literal cannot be passed. It turns spaces into line
        // breaks and adds no characters, so the buffer has to hold only the original text.
        char buf[64];
        std::strcpy(buf, c.text);
        int lines = f.font->WrapInPlace(buf, c.width);
        EXPECT_STREQ(buf, c.wrapped) << '"' << c.text << "\" in " << c.width;
        EXPECT_EQ(lines, c.lines) << '"' << c.text << "\" in " << c.width;
    }
}

TEST(Font, PrintInBoxPlacesTheBlock)
{
    FontEnv f;
    struct Case {
        // Values 1 and 2 set the text to the right or centre, 4 and 8 set the block to the bottom
        // or middle, and one of each can be combined. Right: 10 + 30 - 20 + 1 = 21. Bottom: 20 +
        // 100 - 32 + 2 = 90. Middle: 20 + (100 - 32) / 2 + 2 = 56.
        int align;
        Points origins;  // of the two lines' first glyphs
    };
    // "AB CD" in a 30-wide box: two lines of 20, block height 32 in a box 100 high.
    for (Case c : {Case{0, {{11, 22}, {11, 38}}}, Case{1, {{21, 22}, {21, 38}}}, Case{2, {{16, 22}, {16, 38}}},
                   Case{4, {{11, 90}, {11, 106}}}, Case{8, {{11, 56}, {11, 72}}}, Case{2 | 8, {{16, 56}, {16, 72}}}}) {
        f.quads().clear();
        f.font->PrintInBox(10, 20, 30, 100, c.align, "%s", "AB CD");
        Points got = Origins(f.quads());
        // The space became the line break and draws nothing, which leaves four glyphs; index 2 is
        // therefore the C that opens the second line.
        ASSERT_EQ(got.size(), 4u) << "align " << c.align;
        EXPECT_EQ(got[0], c.origins[0]) << "align " << c.align;
        EXPECT_EQ(got[2], c.origins[1]) << "align " << c.align;
    }
}

TEST(Font, PrintFormatsAndCutsAt2047Bytes)
{
    FontEnv f;
    f.font->Print(0, 0, 0, "%d%s", 7, "A");
    EXPECT_EQ(f.quads().size(), 2u);
    f.quads().clear();
    // Each 'A' is one byte and one quad, so the number of quads tells how many bytes got through.
    std::string longText(3000, 'A');
    f.font->Print(0, 0, 0, "%s", longText.c_str());
    EXPECT_EQ(f.quads().size(), 2047u);
}

TEST(Font, TextFromScriptsIsNeverAFormat)
{
    FontEnv f;
    // A conversion in game text must be measured as it stands.
    EXPECT_FLOAT_EQ(f.font->GetTextHeightInBox(1000, "100%s %n %d"), 16);
    // "100%s" taken literally is 5 glyphs, 50 wide, so it overflows the 40 and the two words take
    // a line each: 2 * 16 = 32.
    EXPECT_FLOAT_EQ(f.font->GetTextHeightInBox(40, "100%s 100%s"), 32);
    // Longer than the 2047 bytes Print lets through. At 50000 wide it still fits the box, so it
    // has to measure as a single line.
    std::string longText(5000, 'x');
    EXPECT_FLOAT_EQ(f.font->GetTextHeightInBox(1e9f, longText.c_str()), 16);
}

TEST(Font, ColourReachesEveryGlyph)
{
    FontEnv f;
    f.font->SetColor(0x80FF8000);
    f.font->Render(0, 0, 0, "AB");
    for (const hgeQuad& q : f.quads())
        for (const hgeVertex& v : q.v)
            EXPECT_EQ(v.col, 0x80FF8000u);
}

TEST(Font, RotatedTextTurnsAboutTheAnchor)
{
    FontEnv f;
    // A quarter turn takes an offset (x, y) from the anchor to (-y, x). The first glyph's (1, 2)
    // becomes (-2, 1), which is (98, 101); the second's (11, 2) becomes (-2, 11), which is (98,
    // 111).
    f.font->SetRotation(float(M_PI / 2));
    f.font->Render(100, 100, 0, "AB");
    ASSERT_EQ(f.quads().size(), 2u);
    // Unrotated origins (101, 102) and (111, 102) turn a quarter about (100, 100).
    EXPECT_NEAR(f.quads()[0].v[0].x, 98, 1e-4);
    EXPECT_NEAR(f.quads()[0].v[0].y, 101, 1e-4);
    EXPECT_NEAR(f.quads()[1].v[0].x, 98, 1e-4);
    EXPECT_NEAR(f.quads()[1].v[0].y, 111, 1e-4);
}

TEST(Font, DamagedDescriptors)
{
    struct Case {
        const char* label;
        MetricFont shape;
        int glyphs;
        bool textured;
    };
    auto shape = [](auto change) {
        MetricFont m;
        change(m);
        return m;
    };
    // The count caps how many glyphs are read but cannot add any, so a huge one still gives the 97
    // listed. Trouble with a page costs the glyphs their texture, not their place in the font.
    const std::vector<Case> cases = {
        {"count below the elements", shape([](MetricFont& m) { m.count = 10; }), 10, true},
        {"negative count", shape([](MetricFont& m) { m.count = -7; }), 0, false},
        {"huge count", shape([](MetricFont& m) { m.count = 2000000000; }), 97, true},
        {"negative pages", shape([](MetricFont& m) { m.pages = -3; }), 97, false},
        {"huge pages", shape([](MetricFont& m) { m.pages = 2000000000; }), 97, true},
        {"page id out of range", shape([](MetricFont& m) { m.pageId = 5; }), 97, false},
        {"missing page image", shape([](MetricFont& m) { m.writePage = false; }), 97, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MetricFont m = c.shape;
        // The value -7 only marks this case. Its expectations are the ones written in this block,
        // not those in the table.
        if (m.count == -7) {
            // WriteMetricFont writes -1 as "all": put the negative count in by hand.
            RenderEnv env;
            // The text is searched for the default count of 97, so the descriptor is written with
            // an unchanged shape, then edited and saved over the first file.
            std::string xml = WriteMetricFont(env.dir.path(), "f.fnt");
            xml.replace(xml.find("count=\"97\""), 10, "count=\"-7\"");
            std::ofstream(env.Path("f.fnt")) << xml;
            pr::Font font("f.fnt");
            EXPECT_EQ(font.GetGlyphCount(), 0);
            // With no glyphs there is no glyph 0 to stand in for unlisted codes, so nothing is
            // drawn.
            font.Render(0, 0, 0, "ABC");
            EXPECT_TRUE(env.system->quads.empty());
            continue;
        }
        FontEnv f(m);
        EXPECT_EQ(f.font->GetGlyphCount(), c.glyphs);
        f.font->Render(0, 0, 0, "!");
        pr::Sprite* g = f.font->GetGlyph(u'!');
        // '!' is the second glyph of the descriptor, so it is there only when more than one was
        // kept.
        if (m.pages >= 1 && c.glyphs > 1) {
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->GetTexture() != nullptr, c.textured);
        }
    }
}

TEST(Font, MissingOrInvalidDescriptorGivesAnEmptyFont)
{
    RenderEnv env;
    env.dir.write("bad.fnt", "<font>\n<common lineHeight=");
    std::string big = "<font>";
    // One byte over the limit: 4194304 + 1. The padding is blank, so the size is what gets the
    // file refused.
    big.resize(limits::kMaxTextFileBytes + 1, ' ');
    env.dir.write("big.fnt", big);
    struct Case {
        const char* name;
        std::string error;  // the error line; empty for none
    };
    const Case cases[] = {
        {"nothing.fnt", ""},
        {"bad.fnt", "Font " + env.Path("bad.fnt") + " not loaded: Error parsing element attribute at line 2"},
        {"big.fnt", "Font " + env.Path("big.fnt") + " not loaded: 4194305 bytes, beyond the limit of 4194304"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log(0);
        pr::Font font(c.name);
        EXPECT_TRUE(font.IsEmpty());
        // An empty font has to accept every drawing call and do nothing.
        font.Render(0, 0, 0, "ABC");
        font.Print(0, 0, 0, "%s", "ABC");
        font.PrintInBox(0, 0, 10, 10, 0, "%s", "AB CD");
        EXPECT_FLOAT_EQ(font.GetTextWidth("ABC"), 0);
        // Unlike a loaded font, which gives one line even for empty text, an empty font has no
        // line height and measures 0.
        EXPECT_FLOAT_EQ(font.GetTextHeightInBox(10, "AB CD"), 0);
        EXPECT_TRUE(env.system->quads.empty());
        // Two logs are read here. The render system's log ends with the same "not found" line
        // whatever went wrong; the captured log has a line only when the file was there but could
        // not be used.
        EXPECT_EQ(env.system->logs.back(), std::string("Font '") + c.name + "' not found.");
        EXPECT_EQ(log.lines().size(), c.error.empty() ? 0u : 1u) << log.joined();
        if (!c.error.empty()) {
            EXPECT_EQ(log.count(c.error), 1) << log.joined();
        }
    }
}

TEST(Font, FirstGlyphNotASpaceDrawsUnknownCodesAsIt)
{
    MetricFont m;
    // Makes 'A' the first glyph listed, and so the one drawn for codes the font does not have.
    m.firstIsSpace = false;
    FontEnv f(m);
    f.font->Render(0, 0, 0, "\x01");
    ASSERT_EQ(f.quads().size(), 1u);
    EXPECT_EQ(f.quads()[0].v[0].tx, f.font->GetGlyph(u'A')->GetQuad().v[0].tx);
}

// A font keeps one glyph a code, the last listed for it, and the first of the
// descriptor for the codes it does not list: the glyphs nothing can reach are
// not kept. A glyph on no page draws nothing.
TEST(Font, ACodeListedTwiceShowsItsLastGlyph)
{
    RenderEnv env;
    WritePng(env.Path("page.png"), 64, 16, [](int, int) { return 0xFFFFFFFFu; });
    // Glyphs differ in their x on a page 64 wide, so the left texture coordinate tells which was
    // drawn: x 16 gives 0.25 and x 24 gives 0.375.
    auto glyph = [](int id, int x, int page) {
        return "<char id=\"" + std::to_string(id) + "\" x=\"" + std::to_string(x) +
               "\" y=\"0\" width=\"8\" height=\"8\" xadvance=\"9\" page=\"" + std::to_string(page) + "\"/>";
    };
    env.dir.write("f.fnt", "<font><common lineHeight=\"16\" pages=\"1\"/><pages><page id=\"0\" file=\"page.png\"/>"
                           "</pages><chars count=\"5\">" +
                               glyph('A', 0, 0) + glyph('B', 8, 0) + glyph('A', 16, 0) + glyph('B', 24, 0) +
                               glyph('C', 32, 3) + "</chars></font>");
    pr::Font font("f.fnt");
    // The first B, at x 8, is the one dropped. The first A is also replaced for its code, but it
    // stays as the glyph for unlisted codes, which is why "z" draws at 0.
    EXPECT_EQ(font.GetGlyphCount(), 4);  // the first A, the second A and B, C
    const struct {
        const char* text;
        float u;  // the left texture coordinate drawn; negative for nothing
    } cases[] = {{"A", 16.0f / 64}, {"B", 24.0f / 64}, {"z", 0.0f}, {"C", -1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        env.system->quads.clear();
        font.Render(0, 0, 0, c.text);
        if (c.u < 0) {
            EXPECT_TRUE(env.system->quads.empty());
            continue;
        }
        ASSERT_EQ(env.system->quads.size(), 1u);
        EXPECT_FLOAT_EQ(env.system->quads[0].v[0].tx, c.u);
    }
}

TEST(Font, DescriptorFolderWithMixedSeparators)
{
    RenderEnv env;
    env.MakeDir("data");
    env.MakeDir("data/fonts");
    WriteMetricFont(env.Path("data/fonts/"), "m.fnt");
    pr::Font font("data\\fonts/m.fnt");
    ASSERT_FALSE(font.IsEmpty());
    // The page image lies beside the descriptor, so a texture here means the folder was cut from
    // the path correctly despite both kinds of separator.
    EXPECT_NE(font.GetGlyph(u'A')->GetTexture(), nullptr);

    // An application folder given without its trailing separator.
    std::string folder = env.dir.path();
    env.system->appPath = folder.substr(0, folder.size() - 1);
    pr::Font again("data/fonts/m.fnt");
    EXPECT_FALSE(again.IsEmpty());
}

TEST(Font, EachPictureOfThePagesIsDecodedOnce)
{
    // Page 0 listed twice (the last listing is the one loaded), page 1 naming
    // the same picture, '!' drawn from page 1.
    RenderEnv env;
    std::string xml = WriteMetricFont(env.dir.path(), "m.fnt");
    xml.replace(xml.find("pages=\"1\""), 9, "pages=\"2\"");
    const size_t pages = xml.find("<pages>");
    // The replaced stretch ends just before the closing tag, which stays in place.
    xml.replace(pages, xml.find("</pages>") - pages,
                "<pages><page id=\"0\" file=\"other.png\"/><page id=\"0\" file=\"m.fnt_page.png\"/>"
                "<page id=\"1\" file=\"m.fnt_page.png\"/>");
    const size_t bang = xml.find("id=\"33\"");
    // The search starts at the id of '!', so the page changes for that glyph and the ones before
    // it keep theirs.
    xml.replace(xml.find("page=\"0\"", bang), 8, "page=\"1\"");
    env.dir.write("m.fnt", xml);
    LogCapture log(1);
    pr::Font font("m.fnt");
    EXPECT_EQ(font.GetPageCount(), 2);
    ASSERT_NE(font.GetGlyph(u'A')->GetTexture(), nullptr);
    EXPECT_EQ(font.GetGlyph(u'!')->GetTexture(), font.GetGlyph(u'A')->GetTexture());
    EXPECT_EQ(log.count("page 0 is listed 2 times; only the last listing is loaded"), 1) << log.joined();
    // No such picture exists, so trying to load it would have left a line naming it. None means
    // the listing that was overruled was never opened.
    EXPECT_EQ(log.count("other.png"), 0) << log.joined();
}

TEST(ResourceCache, KeysRetriesAndTheSystemFont)
{
    RenderEnv env;
    env.MakeDir("data");
    env.MakeDir("data/fonts");
    WriteMetricFont(env.Path("data/fonts/"), "SystemFont.fnt");
    WritePng(env.Path("data/t.png"), 4, 4, [](int, int) { return 0xFFFFFFFFu; });
    pr::ResourceCache cache;
    EXPECT_EQ(pr::ResourceCache::Instance(), &cache);

    // A bare name is looked up as data/fonts/SystemFont.fnt.
    pr::Font* system = cache.GetFont("SystemFont");
    ASSERT_NE(system, nullptr);
    EXPECT_FALSE(system->IsEmpty());

    pr::Texture* t = cache.GetTexture("data/t.png");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(cache.GetTexture("data/t.png"), t);
    // The cache goes by the name as written. A backslash and a left-out extension lead to the same
    // file but make a second entry with its own texture.
    pr::Texture* other = cache.GetTexture("data\\t");  // the same file, its own key
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, t);

    {
        LogCapture cap(2);
        EXPECT_EQ(cache.GetTexture("data/later.png"), nullptr);
        EXPECT_EQ(cache.GetTexture("data/later.png"), nullptr);
        // Two failed requests, one report. The failure is not final, though: once the file is
        // there, the next request loads it.
        EXPECT_EQ(cap.count("Picture data/later.png not loaded: file not found"), 1);
    }
    WritePng(env.Path("data/later.png"), 2, 2, [](int, int) { return 0xFFFFFFFFu; });
    EXPECT_NE(cache.GetTexture("data/later.png"), nullptr);

    pr::Font* missing = cache.GetFont("data/fonts/none.fnt");
    // A font that cannot be loaded comes back as an empty font, not as null, and that same object
    // is handed out again on the next request.
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->IsEmpty());
    EXPECT_EQ(cache.GetFont("data/fonts/none.fnt"), missing);

    // Dropping the textures: a sprite keeps drawing its old one, the name loads anew.
    pr::Sprite keeper(t, 0, 0, 4, 4);
    // The handle is noted now because the cache is about to drop the texture. The sprite keeps the
    // old one alive, so its handle stays in use and the reloaded texture must get another.
    uintptr_t oldHandle = t->GetHandle();
    cache.ClearTextures();
    EXPECT_EQ(keeper.GetTexture()->GetHandle(), oldHandle);
    pr::Texture* again = cache.GetTexture("data/t.png");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->GetHandle(), oldHandle);
    // Clearing the textures leaves the fonts in the cache.
    EXPECT_EQ(cache.GetFont("SystemFont"), system);
}
