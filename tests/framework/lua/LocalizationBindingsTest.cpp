/*
 * Calls the localization functions from Lua chunks against string tables and an XML document
 * written to a temporary folder. The fixture makes that folder the root of the file system,
 * because the scripts name their files relative to it, and restores the old root afterwards. The
 * tables belong to the whole process, so setup selects the language EN again before each test.
 */
#include "framework/lua/LuaHolder.h"

#include "TestBindings.h"

#include "foundation/FileSystem.h"
#include "framework/ScriptEngine.h"
#include "framework/lua/LocalizationBindings.h"
#include "support/LogCapture.h"
#include "system/services/localization/StringTables.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The script functions over the process-wide tables, with a game folder of
// string tables and a "Texts" document in two languages.
class LocalizationBindingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L = ScriptEngine::GetState();
        test::RegisterAll(L);
        static const bool registered = RegisterLocalizationBindings(L);  // once: a second def adds overloads
        ASSERT_TRUE(registered);
        savedRoot = ph::FileSystem::instance()->root();
        ph::FileSystem::instance()->setRoot(dir.path());
        // WARNING is also a built-in text, so this entry shows which of the two wins.
        dir.write("data/strings/main.txt",
                  "[HGESTRINGTABLE]\nWARNING = \"overridden\"\nPLAY = \"Play\"\n");
        dir.write("data/strings/menu.txt", "[HGESTRINGTABLE]\nTITLE = \"Main menu\"\n");
        // "only" has no DE text, which gives the lookup in the second language something to miss.
        dir.write("data/texts.xml",
                  "<Texts><T Id=\"hello\" EN=\"Hello\" DE=\"Hallo\"/><T Id=\"only\" EN=\"English\"/></Texts>");
        StringTables::Instance().SetLanguage("EN");
    }
    void TearDown() override
    {
        // The tables outlive the test: a main table left loaded would answer 'Play' where a later
        // test expects "$PLAY".
        test::Run("SetStringTable('')");
        ph::FileSystem::instance()->setRoot(savedRoot);
    }

    std::string eval(const std::string& expression)
    {
        test::Run("loc_result = tostring(" + expression + ")");
        return test::String("loc_result");
    }

    lua_State* L = nullptr;
    test::TempDir dir;  // the game folder
    std::string savedRoot;
};

TEST_F(LocalizationBindingsTest, StringTablesKeepBuiltInTextsAndNameTheirMisses)
{
    EXPECT_EQ(eval("GetLocalizedString('WARNING')"), "Warning!");
    EXPECT_EQ(eval("GetLocalizedString('PLAY')"), "$PLAY");

    test::Run("SetStringTable('data/strings/main.txt')");
    struct Case {
        const char* call;
        const char* expected;
    };
    // The form of a miss tells its cause. A key absent from the main table comes back as "$QUIT",
    // and a table never loaded under that name as "$|menu|". Once the named table is loaded, an
    // absent key gives "|menu|$PLAY" instead.
    const Case cases[] = {
        {"GetLocalizedString('WARNING')", "Warning!"},  // built-in texts win over the file
        {"GetLocalizedString('PLAY')", "Play"},
        {"GetLocalizedString('QUIT')", "$QUIT"},
        {"GetLocalizedString('TITLE', 'menu')", "$|menu|"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(c.call), c.expected) << c.call;

    test::Run("SetNamedStringTable('data/strings/menu.txt', 'menu')");
    EXPECT_EQ(eval("GetLocalizedString('TITLE', 'menu')"), "Main menu");
    EXPECT_EQ(eval("GetLocalizedString('PLAY', 'menu')"), "|menu|$PLAY");
}

TEST_F(LocalizationBindingsTest, TextsDocumentInTwoLanguages)
{
    // A document that cannot be read is no script error; the lookup afterwards answers with a
    // fixed text.
    test::Run("SetTextXml('data/missing.xml')");
    EXPECT_EQ(eval("GetStringFromXml('hello')"), "INVALID_XML_FILE");

    test::Run("SetTextXml('data/texts.xml')");
    EXPECT_EQ(eval("GetStringFromXml('hello')"), "Hello");
    EXPECT_EQ(eval("GetStringFromXml('nothing')"), "$nothing");

    StringTables::Instance().SetLanguage("DE");
    // This id was not looked up while EN was set, so no cached text hides the missing DE
    // attribute.
    EXPECT_EQ(eval("GetStringFromXml('only')"), "NO_LACALIZATION|only");
    EXPECT_EQ(eval("GetStringFromXml('hello')"), "Hello");  // found texts stay cached
    // Setting the document again drops the cached texts, and the lookup then sees the new
    // language.
    test::Run("SetTextXml('data/texts.xml')");
    EXPECT_EQ(eval("GetStringFromXml('hello')"), "Hallo");
}

TEST_F(LocalizationBindingsTest, WrongArgumentsAreScriptErrors)
{
    test::LogCapture cap(0);
    // luabind raises a Lua error when no registered signature fits the arguments; DoString logs it
    // and returns false.
    EXPECT_FALSE(ScriptEngine::DoString("GetLocalizedString()"));
    EXPECT_TRUE(cap.contains("No matching overload"));
}

}  // namespace
