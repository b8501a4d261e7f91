#include "system/services/localization/StringTables.h"

#include "foundation/FileSystem.h"
#include "foundation/InputLimits.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

const char kTexts[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Texts>\n"
    "  <Text Id=\"hello\" EN=\"Hello\" DE=\"Hallo\"/>\n"
    "  <Text Id=\"only_en\" EN=\"English only\"/>\n"
    "  <Other Id=\"amp\" EN=\"A &amp; B\" DE=\"\xC3\x84 &amp; \xC3\x96\"/>\n"
    "  <Text Id=\"hello\" EN=\"second hello\" DE=\"zweites Hallo\"/>\n"
    "  <Text EN=\"no id\"/>\n"
    "</Texts>\n";

class StringTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = ph::FileSystem::instance()->root();
        ph::FileSystem::instance()->setRoot(dir.path());
        dir.write("data/strings.txt",
                  "[HGESTRINGTABLE]\nWARNING=\"Achtung\"\nTITLE=\"Veylmoor\"\n");
        dir.write("data/menu.txt", "[HGESTRINGTABLE]\nplay=\"Play\"\n");
        dir.write("data/menu2.txt", "[HGESTRINGTABLE]\nquit=\"Quit\"\n");
        dir.write("data/texts.xml", kTexts);
    }
    void TearDown() override { ph::FileSystem::instance()->setRoot(saved); }

    test::TempDir dir;
    std::string saved;
};

}  // namespace

TEST_F(StringTablesTest, BuiltInTextsBeforeAnyFile)
{
    test::LogCapture cap(4);
    StringTables t;
    EXPECT_TRUE(cap.lines().empty()) << cap.joined();  // the empty start-up path reads nothing
    EXPECT_EQ(t.GetLocalizedString("WARNING"), "Warning!");
    EXPECT_EQ(t.GetLocalizedString("NO_SOUND_CARD"),
              "Sound card not detected. The game will continue without audio.");
    EXPECT_EQ(t.GetLocalizedString("FORCING_FULLSCREEN"),
              "Your screen resolution is not supported for windowed game mode.\n"
              "Game will be automatically switched to full screen.");
    EXPECT_EQ(t.GetLocalizedString("CANNOT_SWITCH_WINDOWED"),
              "The game cannot be switched to windowed mode\n"
              "because your screen resolution is not supported.");
    EXPECT_EQ(t.GetLocalizedString("TITLE"), "$TITLE");
    EXPECT_EQ(t.GetLanguage(), "EN");
    EXPECT_EQ(t.GetStringFromXml("hello"), "INVALID_XML_FILE");
}

TEST_F(StringTablesTest, StringTableLookupsAndMisses)
{
    StringTables t;
    t.SetStringTable("data/strings.txt");
    t.SetNamedStringTable("data/menu.txt", "menu");

    struct Case {
        const char* key;
        const char* table;  // null: the current table
        const char* expected;
    } cases[] = {
        {"WARNING", nullptr, "Warning!"},  // the built-in text wins over the file
        {"TITLE", nullptr, "Veylmoor"},
        {"title", nullptr, "$title"},
        {"", nullptr, "$"},
        {"play", "menu", "Play"},
        {"title", "menu", "|menu|$title"},
        {"title", "nomenu", "$|nomenu|"},
        {"WARNING", "menu", "|menu|$WARNING"},  // named tables get no built-ins
    };
    for (const Case& c : cases) {
        std::string got = c.table ? t.GetLocalizedString(c.key, c.table) : t.GetLocalizedString(c.key);
        EXPECT_EQ(got, c.expected) << c.key << " in " << (c.table ? c.table : "(current)");
    }

    // A second table under the same name replaces the first.
    t.SetNamedStringTable("data/menu2.txt", "menu");
    EXPECT_EQ(t.GetLocalizedString("play", "menu"), "|menu|$play");
    EXPECT_EQ(t.GetLocalizedString("quit", "menu"), "Quit");

    // A missing file gives an empty table: built-ins only, and the name exists.
    t.SetStringTable("data/none.txt");
    EXPECT_EQ(t.GetLocalizedString("TITLE"), "$TITLE");
    EXPECT_EQ(t.GetLocalizedString("WARNING"), "Warning!");
    t.SetNamedStringTable("data/none.txt", "gone");
    EXPECT_EQ(t.GetLocalizedString("x", "gone"), "|gone|$x");
}

TEST_F(StringTablesTest, XmlInTwoLanguages)
{
    StringTables t;
    t.SetTextXml("data/texts.xml");

    struct Case {
        const char* language;
        const char* id;
        const char* expected;
    } cases[] = {
        {"EN", "hello", "Hello"},                        // the first element with the id
        {"EN", "amp", "A & B"},                          // any element name, escapes decoded
        {"EN", "only_en", "English only"},
        {"EN", "missing", "$missing"},
        {"DE", "amp", "\xC3\x84 & \xC3\x96"},            // UTF-8 kept as it is
        {"DE", "only_en", "NO_LACALIZATION|only_en"},
        {"DE", "missing", "$missing"},
        {"FR", "only_en", "NO_LACALIZATION|only_en"},
    };
    for (const Case& c : cases) {
        StringTables fresh;  // no cache carried over between languages
        fresh.SetLanguage(c.language);
        fresh.SetTextXml("data/texts.xml");
        EXPECT_EQ(fresh.GetStringFromXml(c.id), c.expected) << c.language << " " << c.id;
    }
}

TEST_F(StringTablesTest, CacheLivesUntilTheNextDocument)
{
    StringTables t;
    t.SetLanguage("DE");
    t.SetTextXml("data/texts.xml");
    EXPECT_EQ(t.GetStringFromXml("only_en"), "NO_LACALIZATION|only_en");
    EXPECT_EQ(t.GetStringFromXml("hello"), "Hallo");

    // Misses are not cached: once the document has the text, a reload finds it.
    std::string patched = kTexts;
    patched.replace(patched.find("EN=\"English only\""), 17, "EN=\"English only\" DE=\"Nur Englisch\"");
    dir.write("data/texts.xml", patched);
    EXPECT_EQ(t.GetStringFromXml("only_en"), "NO_LACALIZATION|only_en");  // not reloaded yet
    t.SetTextXml("data/texts.xml");
    EXPECT_EQ(t.GetStringFromXml("only_en"), "Nur Englisch");

    // A found text is served from the cache: a language change does not empty it.
    t.SetLanguage("EN");
    EXPECT_EQ(t.GetStringFromXml("only_en"), "Nur Englisch");
    EXPECT_EQ(t.GetStringFromXml("hello"), "Hello");  // not cached since the reload
    t.SetLanguage("");  // an empty value keeps the language
    EXPECT_EQ(t.GetLanguage(), "EN");

    // A failed load leaves no document and no cache; a damaged or oversized
    // document says why, a missing one shows only as the miss text.
    dir.write("data/bad.xml", "<Texts>\n<Text Id=\"hello\" EN=\"x\"></Texts>");
    std::string big = "<Texts>";
    big.resize(limits::kMaxTextFileBytes + 1, ' ');
    dir.write("data/big.xml", big);
    struct Case {
        const char* path;
        const char* error;  // after "Text table <full path> not loaded: "
    } failing[] = {{"data/bad.xml", "Start-end tags mismatch at line 2"},
                   {"data/big.xml", "4194305 bytes, beyond the limit of 4194304"},
                   {"data/none.xml", nullptr},
                   {"data", "not a regular file"},
                   {"", nullptr}};
    for (const Case& c : failing) {
        t.SetTextXml("data/texts.xml");
        ASSERT_EQ(t.GetStringFromXml("hello"), "Hello");
        test::LogCapture log(0);
        t.SetTextXml(c.path);
        EXPECT_EQ(t.GetStringFromXml("hello"), "INVALID_XML_FILE") << c.path;
        EXPECT_EQ(log.lines().size(), c.error ? 1u : 0u) << log.joined();
        if (c.error) {
            EXPECT_EQ(log.count("Text table " + dir.file(c.path) + " not loaded: " + c.error), 1) << log.joined();
        }
    }

    // A document without a Texts root loads, but holds no text.
    dir.write("data/other.xml", "<Strings><Text Id=\"hello\" EN=\"x\"/></Strings>");
    t.SetTextXml("data/other.xml");
    EXPECT_EQ(t.GetStringFromXml("hello"), "$hello");
}

TEST_F(StringTablesTest, InstanceIsOneObject)
{
    EXPECT_EQ(&StringTables::Instance(), &StringTables::Instance());
    EXPECT_EQ(StringTables::Instance().GetLocalizedString("WARNING"), "Warning!");
}
