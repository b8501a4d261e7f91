/*
 * Runs short Lua chunks against the functions bound for scripts (points, colours, hit tests,
 * logging, string splitting) and compares the results as text or numbers. Tests work on the
 * process's one Lua state, so values travel back to C++ through globals with an fb_ prefix. The
 * fixture notes the height of the Lua stack after registration and expects the same height when a
 * test ends.
 */
#include "framework/lua/LuaHolder.h"

#include "TestBindings.h"

#include "foundation/Log.h"
#include "framework/ScriptEngine.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class FoundationBindingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L = ScriptEngine::GetState();
        test::RegisterAll(L);
        top = lua_gettop(L);
    }
    void TearDown() override { EXPECT_EQ(lua_gettop(L), top); }

    // The value of a Lua expression, as text.
    std::string eval(const std::string& expression)
    {
        // tostring lets one string comparison serve numbers and booleans alike.
        test::Run("fb_result = tostring(" + expression + ")");
        return test::String("fb_result");
    }

    lua_State* L = nullptr;
    int top = 0;
};

TEST_F(FoundationBindingsTest, PointsAndRectangles)
{
    test::Run("fb_p = Point(1.5, -2); fb_p.y = fb_p.y * 2");
    EXPECT_EQ(eval("fb_p.x"), "1.5");
    EXPECT_EQ(eval("fb_p.y"), "-4");
    // "Rect" has no script constructor.
    EXPECT_FALSE(ScriptEngine::DoString("fb_r = Rect()"));
}

TEST_F(FoundationBindingsTest, TableToDWORD)
{
    struct Case {
        const char* argument;
        const char* expected;
    };
    // The value is a * 2^24 + r * 2^16 + g * 2^8 + b, with a taken as 255 when absent; r = 256
    // therefore adds 0x01000000. A colour that is missing, NaN or a string, even '1', turns the
    // whole answer into 0xFFFFFFFF, while a bad alpha alone falls back to 255. An error raised by
    // __index is caught and gives the same 0xFFFFFFFF.
    const Case cases[] = {
        {"{r = 255, g = 0, b = 0}", "0xFFFF0000"},
        {"{r = 255, g = 0, b = 0, a = 128}", "0x80FF0000"},
        {"{r = 1, g = 2, b = 3, a = 4}", "0x04010203"},
        {"{r = 255.9, g = 0.5, b = 1.99}", "0xFFFF0001"},  // truncated
        {"{r = 256, g = 0, b = 0, a = 0}", "0x01000000"},    // carries into alpha
        {"{r = 1, g = 2}", "0xFFFFFFFF"},
        {"{r = '1', g = 2, b = 3}", "0xFFFFFFFF"},
        {"{r = 0/0, g = 0, b = 0}", "0xFFFFFFFF"},
        {"{r = 1, g = 2, b = 3, a = 'x'}", "0xFF010203"},
        {"setmetatable({}, {__index = function() error('no') end})", "0xFFFFFFFF"},
        {"7", "0xFFFFFFFF"},
        {"nil", "0xFFFFFFFF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(std::string("string.format('0x%08X', TableToDWORD(") + c.argument + "))"), c.expected)
            << c.argument;
}

TEST_F(FoundationBindingsTest, TestPointInRectIncludesEveryEdge)
{
    EXPECT_EQ(eval("TestPointInRect(0, 0, 0, 0, 10, 10)"), "true");
    EXPECT_EQ(eval("TestPointInRect(10, 10, 0, 0, 10, 10)"), "true");
    EXPECT_EQ(eval("TestPointInRect(10.5, 0, 0, 0, 10, 10)"), "false");
    // The last two arguments are a size, not a corner: at (3, 3) with size 0 the test is 3 <= 3 <=
    // 3 + 0, which holds.
    EXPECT_EQ(eval("TestPointInRect(3, 3, 3, 3, 0, 0)"), "true");
}

TEST_F(FoundationBindingsTest, VLogWritesAtItsLevelUpToTheThreshold)
{
    test::LogCapture cap(0);
    test::Run("VLog(1, 'quiet warning')");
    EXPECT_EQ(cap.count("quiet warning"), 0);

    test::Run("VSetLogLevel(2)");
    EXPECT_EQ(gLogLevel, 2);
    test::Run("VLog(1, 'loud warning'); VLog(2, 'some info'); VLog(3, 'hidden debug')");
    // With the threshold at 2, levels 1 and 2 pass and level 3 is dropped.
    ASSERT_EQ(cap.lines().size(), 2u) << cap.joined();
    EXPECT_EQ(cap.lines()[0].level, 1);
    EXPECT_EQ(cap.lines()[0].text, "loud warning");
    EXPECT_EQ(cap.lines()[1].level, 2);

    // Levels outside 0 to 4 stay inside the level table.
    cap.clear();
    test::Run("VSetLogLevel(9); VLog(7, 'beyond'); VLog(-1, 'below')");
    ASSERT_EQ(cap.lines().size(), 1u) << cap.joined();  // level 7 maps to trace, which the root drops
    EXPECT_EQ(cap.lines()[0].text, "below");
    EXPECT_EQ(cap.lines()[0].level, 0);
}

TEST_F(FoundationBindingsTest, SplitStringInItsFourForms)
{
    struct Case {
        const char* call;
        const char* joined;  // tokens joined by '|'
        int count;
    };
    // By default blanks and tabs separate, runs of them give no empty tokens, and double quotes
    // group. An empty quote set makes the quote an ordinary character, hence four tokens. In the
    // last two cases the apostrophe opens a quote that nothing closes, so the rest stays one
    // token, and the final flag decides whether its trailing blanks are cut.
    const Case cases[] = {
        {"split_string('a \"b c\" d')", "a|b c|d", 3},
        {"split_string('')", "", 0},
        {"split_string('  a\\t\\tb  ')", "a|b", 2},
        {"split_string('a,b;c', ',;')", "a|b|c", 3},
        {"split_string('a \"b c\" d', ' ', '')", "a|\"b|c\"|d", 4},
        {"split_string(\"it's a test  \", ' ', \"'\", true)", "it's a test", 1},
        {"split_string(\"it's a test  \", ' ', \"'\", false)", "it's a test  ", 1},
    };
    for (const Case& c : cases) {
        // The count is checked apart from the text because an empty table and a table with one
        // empty token both join to nothing.
        test::Run(std::string("local t = ") + c.call + "; fb_joined = table.concat(t, '|'); fb_count = #t");
        EXPECT_EQ(test::String("fb_joined"), c.joined) << c.call;
        EXPECT_EQ(test::Number("fb_count"), c.count) << c.call;
    }
}

}  // namespace
