/*
 * Runs IniFile against real files in temporary folders and compares both the returned values and
 * the exact bytes left on disk. The reading tests cover lookup, trimming, quotes and number
 * conversion. The writing tests check that an edit touches one line, keeps the others and the
 * file's line ending, and leaves no second file in the folder. The failure tests expect the
 * caller's default from a read, false from a write, and a log line with the reason. An IniFile
 * holds no lasting copy of the contents: some tests change the file under a live object and expect
 * the next read to see it.
 */
#include "system/services/ini/IniFile.h"

#include "foundation/InputLimits.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using svc::IniFile;

namespace {

// A hand-edited file as Windows leaves it: CRLF, a byte-order mark, comments,
// odd spacing and case, quotes, a repeated section and key.
const char kFixture[] =
    "\xEF\xBB\xBF"
    "; settings\r\n"
    "top=outside any section\r\n"
    "[SYSTEM]\r\n"
    "Windowed=1\r\n"
    "  Language =  DE  \r\n"
    "Empty=\r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "NoEquals\r\n"
    "Dup=first\r\n"
    "Dup=second\r\n"
    "[ Audio ]\r\n"
    "Volume=0.75\r\n"
    "[system]\r\n"
    "Late=from the repeated section\r\n";

// Directory iteration has no fixed order, so the names are sorted to compare with a literal list.
// Callers use it to catch a leftover temporary file or a second file that differs only in case.
std::vector<std::string> filesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(IniFile, ReadsWithProfileRules)
{
    test::TempDir dir;
    dir.write("app.ini", kFixture);
    IniFile ini(dir.file("app.ini"));

    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"SYSTEM", "Windowed", "1"},
        {"system", "WINDOWED", "1"},            // both names ignore case
        {"SYSTEM", "Language", "DE"},           // key and value trimmed
        {"SYSTEM", "Empty", ""},                // an empty value is a value
        {"SYSTEM", "Quoted", "  spaced  "},     // one pair of quotes removed
        {"SYSTEM", "Single", "x"},
        {"SYSTEM", "Half", "\"open"},           // unmatched quote kept
        {"SYSTEM", "NoEquals", "<def>"},        // a line without '=' is no key
        {"SYSTEM", "Dup", "first"},             // the first key wins
        {"Audio", "Volume", "0.75"},            // section name trimmed
        {"SYSTEM", "Late", "from the repeated section"},
        {"SYSTEM", "top", "<def>"},             // keys before any section belong to none
        {"SYSTEM", "Missing", "<def>"},
        {"Nowhere", "Windowed", "<def>"},
        {"SYSTEM", "; settings", "<def>"},
    };
    // "<def>" occurs nowhere in the fixture, so a missing key cannot be mistaken for an empty
    // value: Empty gives "", NoEquals gives "<def>". Late is found only if the lookup goes on into
    // the repeated [system] section after the first one ends.
    for (const Case& c : cases)
        EXPECT_EQ(ini.getString(c.section, c.key, "<def>"), c.expected) << c.section << "/" << c.key;
}

TEST(IniFile, NumbersFollowTheCRuntime)
{
    // Each conversion takes the numeric text at the front and ignores the rest, so 1e3 is 1 as an
    // int but 1000 as a float. 99999999999 does not fit an int and must clamp to INT_MAX, a result
    // that plain atoi does not promise.
    struct Case {
        const char* value;  // null: key absent
        int asInt;
        float asFloat;
    } cases[] = {
        {"42", 42, 42.0f},
        {"abc", 0, 0.0f},           // a non-number converts to 0, not the default
        {"12abc", 12, 12.0f},
        {"-7", -7, -7.0f},
        {"+5", 5, 5.0f},
        {"0x10", 0, 16.0f},         // atoi stops at the x; atof reads hexadecimal
        {"3.9", 3, 3.9f},
        {"1e3", 1, 1000.0f},
        {".5", 0, 0.5f},
        {"99999999999", INT_MAX, 99999999999.0f},
        {"-99999999999", INT_MIN, -99999999999.0f},
        {"", -1, -1.5f},            // empty and missing give the default
        {nullptr, -1, -1.5f},
    };
    test::TempDir dir;
    std::string text = "[S]\n";
    // Keys are numbered by row. The row with "" writes the line "k11=", while the null row writes
    // nothing, so k12 is truly absent; both must end in the default.
    for (size_t i = 0; i < std::size(cases); ++i)
        if (cases[i].value)
            text += "k" + std::to_string(i) + "=" + cases[i].value + "\n";
    dir.write("n.ini", text);
    IniFile ini(dir.file("n.ini"));
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string key = "k" + std::to_string(i);
        const char* shown = cases[i].value ? cases[i].value : "(absent)";
        // The defaults -1 and -1.5 are the result of no other row, so a 0 from "abc" is told apart
        // from a fallback.
        EXPECT_EQ(ini.getInt("S", key, -1), cases[i].asInt) << shown;
        EXPECT_FLOAT_EQ(ini.getFloat("s", key, -1.5f), cases[i].asFloat) << shown;
    }
}

TEST(IniFile, NumbersIgnoreTheProcessLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    // A later setlocale call may overwrite the string returned here, so it is copied before the
    // locale changes.
    std::string saved = old ? old : "C";
    // Under a decimal comma, strtof would stop "0.5" after the 0 and printf would give "0,500000".
    // A failed setlocale changes nothing, so the skip has nothing to restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    float parsed = IniFile::parseFloat("0.5");
    std::string printed = IniFile::formatFloat(0.5f);
    // The locale belongs to the whole process, so it is put back before the checks and later tests
    // start from the same one.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_FLOAT_EQ(parsed, 0.5f);
    EXPECT_EQ(printed, "0.500000");
}

TEST(IniFile, WritesReplaceInPlaceAndKeepTheRest)
{
    test::TempDir dir;
    dir.write("app.ini", kFixture);
    IniFile ini(dir.file("app.ini"));

    ASSERT_TRUE(ini.setInt("system", "WINDOWED", 0));       // existing key, other case
    ASSERT_TRUE(ini.setString("SYSTEM", "NewKey", "v"));    // new key in the first SYSTEM section
    ASSERT_TRUE(ini.setFloat("Video", "Gamma", 0.5f));      // new section

    // The expected text is the fixture with just three edits, compared byte by byte. This proves
    // that the byte-order mark, comments, odd spacing and duplicate keys survive, and that added
    // lines end in CRLF like the others.
    std::string expected = kFixture;
    // The 10 is the length of "Windowed=1", so its CRLF stays in place.
    expected.replace(expected.find("Windowed=1"), 10, "Windowed=0");
    // The new key belongs at the end of the first SYSTEM section, just before [ Audio ], and not
    // in the later [system].
    expected.insert(expected.find("[ Audio ]"), "NewKey=v\r\n");
    expected += "[Video]\r\nGamma=0.500000\r\n";
    EXPECT_EQ(dir.read("app.ini"), expected);

    EXPECT_EQ(ini.getInt("SYSTEM", "Windowed", 7), 0);
    EXPECT_FLOAT_EQ(ini.getFloat("VIDEO", "gamma", 0), 0.5f);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"app.ini"});  // no temporary left
}

TEST(IniFile, NewKeyGoesAfterTheLastLineOfItsSection)
{
    test::TempDir dir;
    dir.write("a.ini", "[A]\nx=1\n\n[B]\ny=2");  // LF only, no final line break
    IniFile ini(dir.file("a.ini"));
    // z must land directly after x=1, ahead of the blank line that separates the sections.
    ASSERT_TRUE(ini.setString("A", "z", "3"));
    // The file ends in y=2 without a line break, so one has to be added first or the result would
    // be "y=2w=4".
    ASSERT_TRUE(ini.setString("B", "w", "4"));
    EXPECT_EQ(dir.read("a.ini"), "[A]\nx=1\nz=3\n\n[B]\ny=2\nw=4\n");
}

TEST(IniFile, MissingFileIsCreatedAndEmptyPathDoesNothing)
{
    test::TempDir dir;
    IniFile ini(dir.file("new.ini"));
    EXPECT_EQ(ini.getInt("SYSTEM", "Windowed", 5), 5);
    ASSERT_TRUE(ini.setString("SYSTEM", "Language", "FR"));
    EXPECT_EQ(dir.read("new.ini"), "[SYSTEM]\nLanguage=FR\n");

    // Without a path there is nothing to write to: writes return false and reads give the default.
    IniFile none;
    EXPECT_FALSE(none.setInt("SYSTEM", "Windowed", 1));
    EXPECT_EQ(none.getString("SYSTEM", "Windowed", "d"), "d");
    EXPECT_EQ(none.getFloat("SYSTEM", "Windowed", 2.5f), 2.5f);
}

TEST(IniFile, FileNameMatchesWithoutCase)
{
    test::TempDir dir;
    dir.write("App.INI", "[SYSTEM]\nLanguage=IT\n");
    IniFile ini(dir.file("app.ini"));
    EXPECT_EQ(ini.getString("SYSTEM", "Language", ""), "IT");
    // The write must go to the existing App.INI. On a file system that distinguishes case, using
    // the spelling given to the constructor would leave an app.ini beside it.
    ASSERT_TRUE(ini.setString("SYSTEM", "Language", "ES"));
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"App.INI"});
    EXPECT_EQ(dir.read("App.INI"), "[SYSTEM]\nLanguage=ES\n");
}

TEST(IniFile, LongNamesAndValuesRoundTrip)
{
    test::TempDir dir;
    IniFile ini(dir.file("long.ini"));
    // These lengths are far beyond usual line buffers, so a fixed-size buffer in reading or
    // writing would cut them.
    std::string section(1000, 'S'), key(5000, 'k'), value(20000, 'v');
    value[0] = '"';  // one quote alone must survive too
    ASSERT_TRUE(ini.setString(section, key, value));
    // This second write has to carry the long line through a rewrite of the file before it is read
    // back.
    ASSERT_TRUE(ini.setString(section, "short", "1"));
    EXPECT_EQ(ini.getString(section, key, ""), value);
    EXPECT_EQ(ini.getInt(section, "short", 0), 1);
}

TEST(IniFile, UnwritablePathFailsWithTheReason)
{
    test::TempDir dir;
    dir.write("plain", "a file, not a folder");
    // "plain" is a regular file, so a path that goes through it fails with ENOTDIR, whoever runs
    // the test.
    IniFile ini(dir.file("plain/app.ini"));
    test::LogCapture cap(0);
    EXPECT_FALSE(ini.setString("SYSTEM", "Windowed", "1"));
    EXPECT_TRUE(cap.contains("cannot write file " + dir.file("plain/app.ini") + ": Not a directory")) << cap.joined();
    EXPECT_EQ(ini.getString("SYSTEM", "Windowed", "d"), "d");
}

TEST(IniFile, FailedWriteKeepsTheOldFile)
{
    // Root is not bound by the folder's mode, so the write would succeed and the test would prove
    // nothing.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    test::TempDir dir;
    dir.write("ro/app.ini", "[SYSTEM]\nWindowed=1\n");
    std::string folder = dir.file("ro");
    // Mode 0555 forbids creating, renaming or deleting entries in the folder, but app.ini can
    // still be opened for reading and its own mode does not change.
    chmod(folder.c_str(), 0555);
    IniFile ini(dir.file("ro/app.ini"));
    test::LogCapture cap(0);
    bool written = ini.setInt("SYSTEM", "Windowed", 0);
    // Write permission returns before the checks, because entries cannot be deleted from the
    // folder without it.
    chmod(folder.c_str(), 0755);
    EXPECT_FALSE(written);
    EXPECT_TRUE(cap.contains("cannot write file " + dir.file("ro/app.ini") + ": Permission denied")) << cap.joined();
    EXPECT_EQ(dir.read("ro/app.ini"), "[SYSTEM]\nWindowed=1\n");
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"app.ini"});
}

TEST(IniFile, FileBeyondTheLimitReadsAsMissing)
{
    test::TempDir dir;
    std::string big = "[SYSTEM]\nWindowed=1\n;";
    // The filler extends the comment opened by ';', so the text stays valid and its size is the
    // only reason to refuse it.
    big.resize(limits::kMaxIniBytes + 1, 'x');
    dir.write("app.ini", big);
    IniFile ini(dir.file("app.ini"));
    test::LogCapture cap(0);
    EXPECT_EQ(ini.getInt("SYSTEM", "Windowed", 7), 7);
    EXPECT_EQ(cap.count("File " + dir.file("app.ini") + " not read: 1048577 bytes, beyond the limit of 1048576"), 1)
        << cap.joined();
    // One byte less is exactly the limit, which is still accepted. The same object must now see
    // the new file and give 1 in place of the default.
    big.resize(limits::kMaxIniBytes);
    dir.write("app.ini", big);
    EXPECT_EQ(ini.getInt("SYSTEM", "Windowed", 7), 1);
}

// The settings file may be anything a user or a mod left under its name; it is
// read again on every access, and each kind says once what it is.
TEST(IniFile, AnythingButARegularFileIsNamedOnceAndReadsAsMissing)
{
    // Opened in the ordinary way, a FIFO without a writer would block and /dev/zero would never
    // reach its end, so a regression here can show as a hang and not as a failed check.
    const struct {
        const char* what;
        std::function<int(const std::string&)> make;
    } cases[] = {
        {"a FIFO", [](const std::string& path) { return ::mkfifo(path.c_str(), 0600); }},
        {"a folder", [](const std::string& path) { return ::mkdir(path.c_str(), 0700); }},
        {"a link to itself", [](const std::string& path) { return ::symlink("app.ini", path.c_str()); }},
        {"a link to /dev/zero", [](const std::string& path) { return ::symlink("/dev/zero", path.c_str()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string path = dir.file("app.ini");
        ASSERT_EQ(c.make(path), 0);
        IniFile ini(path);
        test::LogCapture cap(1);
        EXPECT_EQ(ini.getInt("SYSTEM", "Windowed", 7), 7);
        // A second object on the same path must add no log line, so the memory of what was
        // reported cannot sit in one IniFile.
        EXPECT_EQ(IniFile(path).getString("SYSTEM", "Language", "EN"), "EN");
        ASSERT_EQ(cap.lines().size(), 1u) << cap.joined();
        EXPECT_EQ(cap.lines()[0].level, 0);
        EXPECT_EQ(cap.lines()[0].text, "File " + path + " not read: not a regular file");
    }
}
