// The console element without scripts: its lines, the prompt's key handling,
// completion, and its log appender.
#include "foundation/Log.h"
#include "framework/application/Console.h"
#include "render/RenderContext.h"
#include "render/ResourceCache.h"
#include "support/LogCapture.h"
#include "support/RenderFixtures.h"
#include "system/HGE.h"

#include <gtest/gtest.h>

namespace {

using wf::Console;
using wf::InputEvent;

InputEvent Key(int key, int chr, int flags = 0) { return InputEvent(InputEvent::kKeyDown, 0, 0, key, chr, flags); }

ph::Pointer<Console> NewConsole()
{
    ph::Pointer<Console> c(new Console);
    c->Release();
    return c;
}

// The box holds the 25 kept lines at half the font's size above the prompt:
// the 200 pixels of a 16-pixel font, and more for a larger one, so the newest
// lines of a console set in a readable font stay on the screen.
TEST(ConsoleDrawing, EveryKeptLineIsDrawnInsideTheBox)
{
    for (int lineHeight : {16, 28}) {
        SCOPED_TRACE(lineHeight);
        test::RenderEnv env;
        env.MakeDir("data");
        env.MakeDir("data/fonts");
        test::MetricFont font;
        font.lineHeight = lineHeight;
        test::WriteMetricFont(env.Path("data/fonts/"), "SystemFont.fnt", font);
        pr::ResourceCache cache;
        pr::RenderContext context;
        ASSERT_TRUE(context.BeginFrame());
        auto c = NewConsole();
        for (int i = 0; i < 30; ++i)
            c->Print("x");
        c->Show();
        auto& quads = env.system->quads;
        quads.clear();
        c->render();
        // The box, 25 one-glyph lines, the prompt "> _".
        ASSERT_EQ(quads.size(), 1u + 25u + 3u);
        const float lines = std::max(200.0f, 12.5f * lineHeight);
        EXPECT_FLOAT_EQ(quads[0].v[2].y, lineHeight + lines);
        for (size_t i = 1; i < quads.size(); ++i) {
            EXPECT_GE(quads[i].v[0].y, 0.0f) << "quad " << i;
            EXPECT_LE(quads[i].v[2].y, quads[0].v[2].y) << "quad " << i;
        }
        // The newest line at the top, the prompt at the bottom.
        EXPECT_FLOAT_EQ(quads[25].v[0].y, lines - 0.5f * lineHeight * 25 + 1);
        EXPECT_FLOAT_EQ(quads[26].v[0].y, lines + 1);
        context.EndFrame();
    }
}

TEST(ConsoleLines, KeepsTheNewest25AndSplitsAtLineFeeds)
{
    auto c = NewConsole();
    for (int i = 1; i <= 30; ++i)
        c->Print("line " + std::to_string(i));
    ASSERT_EQ(c->GetLines().size(), 25u);
    EXPECT_EQ(c->GetLines().front(), "line 6");
    EXPECT_EQ(c->GetLines().back(), "line 30");

    auto d = NewConsole();
    d->Print("a\nb\nc");
    d->Print("tail\n");
    EXPECT_EQ(std::vector<ph::string>(d->GetLines().begin(), d->GetLines().end()),
              (std::vector<ph::string>{"a", "b", "c", "tail", ""}));
}

// Printable characters up to 0x7D type into the line, except the backquote;
// the table keys act; Enter and Backspace are not consumed (they fall through
// to the application), Tab and the arrows are.
TEST(ConsoleKeys, TypedCharactersAndTheKeyTable)
{
    struct Case {
        const char* what;
        InputEvent event;
        const char* before;
        bool consumed;
        const char* after;
    } cases[] = {
        {"letter", Key('A', 'a'), "x", true, "xa"},
        {"blank", Key(HGEK_SPACE, ' '), "x", true, "x "},
        {"closing brace", Key(HGEK_RBRACKET, '}', HGEINP_SHIFT), "", true, "}"},
        {"tilde refused", Key(HGEK_GRAVE, '~', HGEINP_SHIFT), "x", false, "x"},
        {"backquote refused", Key(HGEK_GRAVE, '`'), "x", false, "x"},
        {"control character refused", Key('C', 3, HGEINP_CTRL), "x", false, "x"},
        {"plain V types", Key('V', 'V', HGEINP_SHIFT), "x", true, "xV"},
        {"backspace", Key(HGEK_BACKSPACE, 8), "ab", false, "a"},
        {"backspace on empty", Key(HGEK_BACKSPACE, 8), "", false, ""},
        {"escape", Key(HGEK_ESCAPE, 27), "ab", false, "ab"},
        {"F1", Key(HGEK_F1, 0), "ab", false, "ab"},
        {"left arrow", Key(HGEK_LEFT, 0), "ab", false, "ab"},
        {"tab", Key(HGEK_TAB, 9), "", true, ""},
        {"ctrl+V pastes, never types", Key('V', 22, HGEINP_CTRL), "x", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto console = NewConsole();
        console->SetInputLine(c.before);
        EXPECT_EQ(console->OnKeyDown(c.event), c.consumed);
        if (c.after)
            EXPECT_EQ(console->GetInputLine(), c.after);
        else
            EXPECT_EQ(console->GetInputLine().find_first_of("vV\x16"), std::string::npos);
    }
}

TEST(ConsoleKeys, TabCompletesTheFirstRegisteredCommand)
{
    auto c = NewConsole();
    c->RegisterCommand("collectGarbage");
    c->RegisterCommand("color");
    c->RegisterCommand("collectGarbage");
    EXPECT_EQ(c->GetCommands().size(), 2u);
    struct Case {
        const char* typed;
        const char* completed;
    } cases[] = {{"col", "collectGarbage "}, {"colo", "color "}, {"xyz", "xyz"}, {"", ""}};
    for (const Case& k : cases) {
        c->SetInputLine(k.typed);
        EXPECT_TRUE(c->OnKeyDown(Key(HGEK_TAB, 9)));
        EXPECT_EQ(c->GetInputLine(), k.completed);
    }
}

TEST(ConsoleKeys, UpAndDownWalkTheHistory)
{
    auto c = NewConsole();
    test::LogCapture quiet(0);  // no script defines the command function here
    c->ExecuteCommand("first");
    c->ExecuteCommand("second");
    c->ExecuteCommand("second");
    EXPECT_EQ(c->GetHistory(), (std::vector<ph::string>{"first", "second"}));
    EXPECT_FALSE(c->ExecuteCommand(""));
    EXPECT_EQ(c->GetHistory().size(), 2u);

    c->OnKeyDown(Key(HGEK_UP, 0));
    EXPECT_EQ(c->GetInputLine(), "second");
    c->OnKeyDown(Key(HGEK_UP, 0));
    EXPECT_EQ(c->GetInputLine(), "first");
    c->OnKeyDown(Key(HGEK_UP, 0));
    EXPECT_EQ(c->GetInputLine(), "first");
    c->OnKeyDown(Key(HGEK_DOWN, 0));
    EXPECT_EQ(c->GetInputLine(), "second");
    c->OnKeyDown(Key(HGEK_DOWN, 0));
    EXPECT_EQ(c->GetInputLine(), "");
    EXPECT_EQ(c->GetHistoryCursor(), 2u);
}

TEST(ConsoleKeys, EnterRunsTheTrimmedLineAndClearsIt)
{
    auto c = NewConsole();
    test::LogCapture quiet(0);
    c->SetInputLine("  \tlook around \t ");
    EXPECT_FALSE(c->OnKeyDown(Key(HGEK_ENTER, 13)));
    EXPECT_EQ(c->GetInputLine(), "");
    EXPECT_EQ(c->GetHistory(), std::vector<ph::string>{"look around"});
}

TEST(ConsoleLog, LogLinesReachTheMainConsoleAsTheirMessageOnly)
{
    Console* console = Console::GetMainConsole();
    EXPECT_EQ(Console::GetMainConsole(), console);
    EXPECT_EQ(console->GetZ(), 1000);
    EXPECT_FALSE(console->IsVisible());
    EXPECT_TRUE(console->IsPaused());

    test::LogCapture cap(2);
    PH_LOG(2) << "an info line";
    PH_LOG(3) << "a debug line over the threshold";
    EXPECT_EQ(console->GetLines().back(), "an info line");
    EXPECT_EQ(std::count(console->GetLines().begin(), console->GetLines().end(),
                         ph::string("a debug line over the threshold")),
              0);

    console->Go();
    EXPECT_FALSE(console->IsPaused());
    console->Stop();

    // Gone from the log once destroyed: later lines reach nothing freed.
    Console::DestroyMainConsole();
    EXPECT_FALSE(Console::HasMainConsole());
    PH_LOG(2) << "after the console";
}

}  // namespace
