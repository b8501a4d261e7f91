// Text field: typed characters, the length limit, "TextChanged", Enter, a
// disabled field, and what a draw hands the font.
#include "GuiTestSupport.h"
#include "foundation/AutoreleasePool.h"
#include "framework/Notification.h"
#include "render/Font.h"
#include "render/ResourceCache.h"
#include "render/Sprite.h"
#include "scene/gui/TextField.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace guitest;

namespace {

// Counts "TextChanged" posts about one field.
struct ChangeCounter : wf::InvocationArg<wf::Notification*> {
    int count = 0;
    void Invoke(wf::Notification*) override { ++count; }
};

class TextFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        field = Make<wf::TextField>();
        field->SetName("f");
        counter = new ChangeCounter;
        wf::NotificationCenter::Instance()->AddObserver(wf::kTextChangedNotification, field.get(), counter);
        counter->Release();
    }
    void TearDown() override { wf::NotificationCenter::Instance()->RemoveObserver(nullptr); }

    // A key going down for each byte, typing it.
    void type(const std::string& bytes)
    {
        for (unsigned char c : bytes)
            field->TakeKey(KeyDown(0, c));
    }

    HostScope scope;
    ph::AutoreleasePool pool;
    ph::Pointer<wf::TextField> field;
    ChangeCounter* counter = nullptr;
};

}  // namespace

TEST_F(TextFieldTest, TypingKeepsLettersDigitsAndAllowedSeparators)
{
    struct Row {
        const char* what;
        bool separators;
        int maxLength;
        std::string start;
        std::string typed;
        std::string text;
        int changes;
    };
    const Row rows[] = {
        {"percent refused", true, -1, "", "a(%", "a(", 2},
        {"separators off", false, -1, "", "a(%", "a", 1},
        {"every separator", true, -1, "", "()-[]_ .", "()-[]_ .", 8},
        {"space and stop need the flag", false, -1, "", "x y.z", "xyz", 3},
        {"control and high bytes", true, -1, "", "a\n\t\xD7\x80\x1b", "a", 1},
        {"digits", false, -1, "", "Ab09", "Ab09", 4},
        {"limit 0", true, 0, "", "abc", "", 0},
        {"limit 3 full", true, 3, "abc", "d", "abc", 0},
        {"limit 3 filling", true, 3, "a", "bcd", "abc", 2},
        {"backspace at the limit", true, 0, "ab", "\b", "a", 1},
        {"backspace on empty", true, -1, "", "\b\b", "", 0},
        {"backspace twice", true, -1, "ab", "\b\b", "", 2},
        {"escape", true, -1, "ab", "\x1b", "ab", 0},
    };
    for (const Row& r : rows) {
        field->SetText(r.start);
        field->SetEditable(true);
        field->SetAcceptsSeparatorCharacters(r.separators);
        field->SetMaxLength(r.maxLength);
        counter->count = 0;
        type(r.typed);
        EXPECT_EQ(field->GetText(), r.text) << r.what;
        EXPECT_EQ(counter->count, r.changes) << r.what;
    }
}

// The frame's character is a UTF-16 code, so other keyboard layouts' letters
// reach the field; the text keeps them as UTF-8, the limit counts its bytes and
// Backspace takes a whole character.
TEST_F(TextFieldTest, LettersOfOtherLayoutsAreTypedAsUtf8)
{
    struct Row {
        const char* what;
        int maxLength;
        std::string start;
        std::vector<int> typed;
        std::string text;
    };
    const Row rows[] = {
        {"French, German and Polish letters", -1, "", {0xE9, 0xFC, 0xDF, 0x141, 0x17E}, "\xc3\xa9\xc3\xbc\xc3\x9f\xc5\x81\xc5\xbe"},
        // Times, divide, the euro and Greek alpha are no letters of the fonts'
        // Latin; a Cyrillic letter whose low byte is 'A' is not an 'A'.
        {"not letters of the Latin tables", -1, "", {0xD7, 0xF7, 0x20AC, 0x3B1, 0x441}, ""},
        {"backspace takes the whole character", -1, "a\xc5\x81", {8}, "a"},
        {"backspace then an ASCII letter", -1, "\xc3\xa9", {8, 'b'}, "b"},
        {"the limit counts bytes", 2, "a", {0xE9}, "a"},
        {"a character that fits the limit", 3, "a", {0xE9}, "a\xc3\xa9"},
    };
    field->SetEditable(true);
    for (const Row& r : rows) {
        field->SetText(r.start);
        field->SetMaxLength(r.maxLength);
        for (int c : r.typed)
            field->TakeKey(KeyDown(0, c));
        EXPECT_EQ(field->GetText(), r.text) << r.what;
    }
}

TEST_F(TextFieldTest, NotEditableOrDisabledTakesNothing)
{
    type("abc");
    EXPECT_EQ(field->GetText(), "");
    EXPECT_FALSE(field->AcceptsKeyInput());
    field->SetEditable(true);
    EXPECT_TRUE(field->AcceptsKeyInput());

    Log log;
    field->SetAction(Record<wf::GUIControl>(log, "action"));
    field->SetText("ab");
    field->Disable();
    type("cd\b\r");
    EXPECT_EQ(field->GetText(), "ab");
    EXPECT_TRUE(log.empty());
    field->Enable();
    type("c");
    EXPECT_EQ(field->GetText(), "abc");
}

// Each key going down types its character, however many come together, and
// a held key's repeats type again.
TEST_F(TextFieldTest, EveryKeyTypesInOrder)
{
    field->SetEditable(true);
    field->TakeKey(KeyDown('A', 'a'));
    field->TakeKey(KeyDown('B', 'b'));
    field->TakeKey(KeyDown('B', 'b', wf::InputEvent::kRepeat));
    field->TakeKey(KeyDown(16, 0));  // Shift types nothing
    field->TakeKey(KeyDown('C', 'C', wf::InputEvent::kShift));
    EXPECT_EQ(field->GetText(), "abbC");
    EXPECT_EQ(counter->count, 4);
}

TEST_F(TextFieldTest, SetTextPostsOnlyChangesAndIgnoresTheLimit)
{
    field->SetMaxLength(2);
    field->SetText("long text");
    field->SetText("long text");
    EXPECT_EQ(field->GetText(), "long text");
    EXPECT_EQ(counter->count, 1);
}

TEST_F(TextFieldTest, EnterPerformsTheActionOncePerPress)
{
    Log log;
    field->SetEditable(true);
    field->SetAction(Record<wf::GUIControl>(log, "action"));
    const wf::InputEvent enter = KeyDown(13, 13);
    field->TakeKey(enter);
    EXPECT_EQ(log, Log{"action f"});

    field->Disable();
    field->TakeKey(enter);
    EXPECT_EQ(log.size(), 1u);

    // Enter as the key equivalent too: still one action for the press.
    field->Enable();
    field->SetKeyEquivalent(13);
    field->TakeKey(enter);
    EXPECT_EQ(log.size(), 2u);
    // Another key equivalent: Enter acts, and so does that key, each once.
    field->SetKeyEquivalent('A');
    field->TakeKey(enter);
    field->TakeKey(KeyDown('A', 'a'));
    EXPECT_EQ(log.size(), 4u);
    EXPECT_EQ(field->GetText(), "a");
}

TEST_F(TextFieldTest, FontNameIsTheSystemFont)
{
    EXPECT_EQ(field->GetStringAttribute("Font name"), "SystemFont");
    wf::TextField caption("x");
    EXPECT_EQ(caption.GetText(), "x");
    EXPECT_EQ(caption.GetStringAttribute("Font name"), "SystemFont");
}

// ---- drawing, with the fixed-metric font: glyphs 8 x 12, advance 10, line 16 ----

class TextFieldDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::WriteMetricFont(env.dir.path(), "metric.fnt");
        field = Make<wf::TextField>();
        field->SetAttribute("Font name", ph::string("metric.fnt"));
    }
    std::vector<hgeQuad>& draw()
    {
        env.system->quads.clear();
        field->UpdateTransform(++frame);
        field->render();
        return env.system->quads;
    }

    test::RenderEnv env;
    pr::ResourceCache cache;
    ph::AutoreleasePool pool;
    ph::Pointer<wf::TextField> field;
    int frame = 0;
};

TEST_F(TextFieldDrawing, CaretOnlyWhileEditable)
{
    EXPECT_TRUE(draw().empty());
    field->SetEditable(true);
    EXPECT_EQ(draw().size(), 1u);  // "|"
    field->SetText("ab");
    EXPECT_EQ(draw().size(), 3u);
    field->SetEditable(false);
    EXPECT_EQ(draw().size(), 2u);
}

TEST_F(TextFieldDrawing, TextIsDrawnLiterally)
{
    field->SetText("%s%n%d");
    EXPECT_EQ(draw().size(), 6u);
    EXPECT_GT(field->GetRealStringHeight(), 0.0f);
}

TEST_F(TextFieldDrawing, WithoutABoxCentredOnThePointAndFlooredWhenStatic)
{
    // Line height 16 x size 2: the first line's top 16 above the centre.
    field->SetRect(100.5f, 50.25f, 0, 0);
    field->SetText("a");
    field->SetAttribute("Font size", 2.0f);
    auto& quads = draw();
    ASSERT_EQ(quads.size(), 1u);
    // x: floor(100.5) centred over one advance of 20; glyph yoffset 2 x 2.
    EXPECT_FLOAT_EQ(quads[0].v[0].y, 50 - 16 + 4);
    const float staticX = quads[0].v[0].x;

    field->SetEditable(true);  // unrounded now, and the caret joins the text
    auto& edited = draw();
    ASSERT_EQ(edited.size(), 2u);
    EXPECT_FLOAT_EQ(edited[0].v[0].y, 50.25f - 16 + 4);
    EXPECT_NE(edited[0].v[0].x, staticX);
}

TEST_F(TextFieldDrawing, FontSettingsLastOneDraw)
{
    pr::Font* font = cache.GetFont("metric.fnt");
    field->SetText("a");
    field->SetColorDef(0xFF112233);
    field->SetFontAngle(1.0f);
    field->SetAttribute("Font size", 3.0f);
    auto& quads = draw();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].v[0].col, 0xFF112233u);
    EXPECT_EQ(font->GetScale(), 1.0f);
    EXPECT_EQ(font->GetRotation(), 0.0f);
    EXPECT_EQ(font->GetColor(), 0xFFFFFFFFu);

    // Without colours: the font's own, its alpha times the opacity.
    field->SetColorDef(wf::TextField::kColorNotSet);
    field->SetOpacity(0.5f);
    EXPECT_EQ(draw()[0].v[0].col, 0x7FFFFFFFu);

    // Hovered with an accept colour.
    field->SetColorAccept(0xFF00FF00);
    field->OnMouseIn(wf::InputEvent::Synthetic(0, 0));
    EXPECT_EQ(draw()[0].v[0].col, 0xFF00FF00u);
}

TEST_F(TextFieldDrawing, BrokenSizesDrawNothing)
{
    field->SetText("a");
    for (float size : {0.0f, NAN, INFINITY}) {
        field->SetAttribute("Font size", size);
        EXPECT_TRUE(draw().empty()) << size;
    }
}

TEST_F(TextFieldDrawing, LongTextIsCutAtTheFontsBufferNotBeyond)
{
    field->SetText(std::string(5000, 'a'));
    field->SetEditable(true);
    EXPECT_EQ(draw().size(), 2047u);  // the caret falls beyond the cut
    EXPECT_GT(field->GetRealStringHeight(), 0.0f);
}

// The font the build bakes for the game has a glyph of its own for every letter
// a field takes, so a name typed on a French, German or Polish layout is drawn,
// not left blank.
TEST(TextFieldFont, TheBakedFontHasEveryLetterAFieldTakes)
{
    test::RenderEnv env;
    for (const char* file : {"SystemFont.fnt", "SystemFont_0.png"})
        ASSERT_EQ(std::system(("cp '" VEYL_FONT_DIR "/" + std::string(file) + "' '" + env.Path(file) + "'").c_str()), 0);
    pr::ResourceCache cache;
    ph::AutoreleasePool pool;
    auto field = Make<wf::TextField>();
    pr::Font* font = cache.GetFont("SystemFont.fnt");
    const pr::Sprite* blank = font->GetGlyph(u' ');
    ASSERT_NE(blank, nullptr);
    int letters = 0;
    std::vector<int> undrawn;
    for (int c = 0x21; c < 0x250; ++c) {
        if (!field->Accepts(c))
            continue;
        ++letters;
        const pr::Sprite* glyph = font->GetGlyph(static_cast<char16_t>(c));
        if (!glyph || glyph == blank || glyph->GetWidth() <= 0)
            undrawn.push_back(c);
    }
    EXPECT_GT(letters, 62 + 60 + 120);  // ASCII, Latin-1 and Latin Extended-A letters
    EXPECT_TRUE(undrawn.empty()) << ::testing::PrintToString(undrawn);
}
