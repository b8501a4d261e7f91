/*
 * Checks hgeStringTable through parsed text, AddString and files. Each parsing case gives one text
 * to a fresh table, then compares both the names it answers and the messages it logged, since a
 * malformed text must keep the pairs read before the fault. Later tests cover the size limit, long
 * names, pointers held across later additions, and loading through the shared ph::FileSystem,
 * whose root is swapped for the test and then put back.
 */
#include "system/services/strings/StringTable.h"

#include "foundation/FileSystem.h"
#include "foundation/InputLimits.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

const char* kNone = "<none>";

// Turns the null that GetString gives for an unknown name into kNone, so one string comparison
// serves found and missing names alike. Building a std::string from null would be undefined.
std::string lookup(const hgeStringTable& t, const std::string& name)
{
    const char* v = t.GetString(name);
    return v ? v : kNone;
}

// Points the file system's root at a folder for one test.
class RootedAt {
public:
    explicit RootedAt(const std::string& root) : saved_(ph::FileSystem::instance()->root())
    {
        // The initializer list has already copied the old root, so the destructor can put it back.
        ph::FileSystem::instance()->setRoot(root);
    }
    ~RootedAt() { ph::FileSystem::instance()->setRoot(saved_); }

private:
    std::string saved_;
};

}  // namespace

TEST(StringTable, Parsing)
{
    const std::string H = "[HGESTRINGTABLE]\n";
    // Built by length, because a zero byte in a plain literal would end the C string there and add
    // nothing to the concatenation.
    const std::string Z(1, '\0');
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::pair<std::string, std::string>> expect;
        const char* formatError;  // the line and what the parser wanted there; null for none
        int zeroByteLine = 0;     // where the first zero byte is, logged as damage; 0 for none
    } cases[] = {
        {"later pair shadows", H + "a=\"x\"\na=\"y\"\n", {{"a", "y"}}, nullptr},
        {"line feed escape", H + "m=\"Hello\\nWorld\"", {{"m", "Hello\nWorld"}}, nullptr},
        {"broken line is one blank", H + "m=\"two   \r\n     parts\"", {{"m", "two parts"}}, nullptr},
        {"blank lines fold too", H + "m=\"a \n\n\t b\"", {{"m", "a b"}}, nullptr},
        {"backslash escapes", H + "m=\"a\\\\b \\\"q\\\" \\x\"", {{"m", "a\\b \"q\" x"}}, nullptr},
        {"spaces around =", H + "  k   =   \"v\"  ", {{"k", "v"}}, nullptr},
        {"CRLF header", "[HGESTRINGTABLE]\r\nk=\"v\"\r\n", {{"k", "v"}}, nullptr},
        {"comments", H + "; c1\na=\"1\" ; c2 \"x\"\n;last", {{"a", "1"}, {";", kNone}}, nullptr},
        {"names are case-sensitive", H + "title=\"t\"", {{"title", "t"}, {"Title", kNone}}, nullptr},
        {"no closing quote runs to the end", H + "a=\"1\"\nb=\"open\n  end", {{"a", "1"}, {"b", "open end"}}, nullptr},
        {"backslash at the very end", H + "a=\"x\\", {{"a", "x"}}, nullptr},
        {"header only", "[HGESTRINGTABLE]", {}, nullptr},
        {"header with one character", "[HGESTRINGTABLE]x", {}, nullptr},
        {"missing = stops, earlier pairs stay", H + "a=\"1\"\nb \"2\"\nc=\"3\"", {{"a", "1"}, {"b", kNone}, {"c", kNone}},
         "Line 3: '=' expected after the name"},
        {"missing quote stops", H + "a=\"1\"\nb=2\nc=\"3\"", {{"a", "1"}, {"b", kNone}, {"c", kNone}},
         "Line 3: '\"' expected before the value"},
        {"name at the end is dropped", H + "a=\"1\"\ndangling", {{"a", "1"}, {"dangling", kNone}}, nullptr},
        {"name then blanks at the end", H + "a=\"1\"\nb   ", {{"a", "1"}}, "Line 3: '=' expected after the name"},
        {"wrong header", "[HGESTRINGTABLX]\na=\"1\"", {{"a", kNone}}, "Line 1: the header [HGESTRINGTABLE] expected"},
        {"short file", "[HGE", {}, "Line 1: the header [HGESTRINGTABLE] expected"},
        {"empty file", "", {}, "Line 1: the header [HGESTRINGTABLE] expected"},
        // A zero byte ends the value it is in, separates like a blank elsewhere,
        // and the rest of the table is read.
        {"zero byte escaped in a value", H + "a=\"x\\" + Z + "y\"\nb=\"2\"", {{"a", "x"}, {"b", "2"}}, nullptr, 2},
        {"zero byte in a value", H + "a=\"x" + Z + "y \\\" z\"\n\nb=\"2\"", {{"a", "x"}, {"b", "2"}}, nullptr, 2},
        {"two zero bytes in a broken value", H + "a=\"x" + Z + "\n y" + Z + "\" b=\"2\"", {{"a", "x"}, {"b", "2"}},
         nullptr, 2},
        {"zero byte between pairs", H + "a=\"1\"" + Z + "b=\"2\"", {{"a", "1"}, {"b", "2"}}, nullptr, 2},
        {"zero bytes around the =", H + "\n\na" + Z + "=" + Z + "\"1\"", {{"a", "1"}}, nullptr, 4},
    };
    for (const Case& c : cases) {
        // Made anew for each case and before the load, so the counts below hold this table's
        // messages alone.
        test::LogCapture cap(1);
        hgeStringTable t;
        t.LoadFromText(c.text, "tbl.txt");
        for (const auto& e : c.expect)
            EXPECT_EQ(lookup(t, e.first), e.second) << c.what << ": " << e.first;
        // Without an expected error this is just the common prefix, and as count() matches
        // fragments, it then rules out a format message at whatever line.
        const std::string line = std::string("String table tbl.txt has incorrect format. ") +
                                 (c.formatError ? c.formatError : "");
        EXPECT_EQ(cap.count(line), c.formatError ? 1 : 0) << c.what << "\n" << cap.joined();
        const std::string damage = "String table tbl.txt is damaged: a zero byte at line " +
                                   std::to_string(c.zeroByteLine) + " (a value ends there; the rest of the table is read)";
        EXPECT_EQ(cap.count(damage), c.zeroByteLine ? 1 : 0) << c.what << "\n" << cap.joined();
        // The total catches what the two fragment counts cannot, such as a damage message naming a
        // line where none was expected.
        EXPECT_EQ(cap.lines().size(), size_t(c.formatError != nullptr) + size_t(c.zeroByteLine != 0))
            << c.what << "\n" << cap.joined();
    }
}

TEST(StringTable, EntriesStopAtTheLimitOfStringTables)
{
    // Long values: few entries reach the limit, each costing its length.
    const std::string value(64 << 10, 'v');
    std::string text = "[HGESTRINGTABLE]\n";
    // 16777216 / 65536 = 256 values would fill the limit by their length alone; the 8 more make
    // sure that it is crossed.
    const int count = int(limits::kMaxStringTableBytes / value.size()) + 8;
    for (int i = 0; i < count; ++i)
        text += "k" + std::to_string(i) + "=\"" + value + "\"\n";
    test::LogCapture cap(0);
    hgeStringTable t;
    t.LoadFromText(text, "tbl.txt");
    // Each entry is charged 136 bytes beyond its value: 16777216 / 65672 rounds down to 255, so k0
    // to k254 are kept and k255 is the first one refused.
    const int kept = int(limits::kMaxStringTableBytes / (value.size() + 24 + 112));
    EXPECT_EQ(lookup(t, "k" + std::to_string(kept - 1)), value);
    EXPECT_EQ(lookup(t, "k" + std::to_string(kept)), kNone);
    ASSERT_EQ(cap.lines().size(), 1u) << cap.joined();
    EXPECT_EQ(cap.lines()[0].text, "String table tbl.txt stops at line " + std::to_string(kept + 2) +
                                       ": its entries would take more than 16777216 bytes, the limit of string tables");
}

TEST(StringTable, LongNamesAndValuesStayWhole)
{
    // The two names differ only in their 100th character, so a table that shortened names would
    // let the second shadow the first.
    std::string longA(100, 'n'), longB = longA;
    longB.back() = 'm';  // equal in their first 63 characters
    std::string value(20000, 'v');
    hgeStringTable t;
    t.LoadFromText("[HGESTRINGTABLE]\n" + longA + "=\"a\"\n" + longB + "=\"" + value + "\"", "f");
    EXPECT_EQ(lookup(t, longA), "a");
    EXPECT_EQ(lookup(t, longB), value);
    // A cut name must not have been stored either.
    EXPECT_EQ(lookup(t, longA.substr(0, 63)), kNone);
}

TEST(StringTable, AddStringShadowsAndEarlierTextsStayValid)
{
    hgeStringTable t;
    t.AddString("k", "first");
    // Held across the additions below: the table may neither move nor free a text it has handed
    // out, even once a later pair shadows it.
    const char* first = t.GetString("k");
    for (int i = 0; i < 1000; ++i)
        t.AddString("k" + std::to_string(i), std::string(50, 'x'));
    t.AddString("k", "second");
    EXPECT_STREQ(t.GetString("k"), "second");
    EXPECT_STREQ(first, "first");  // still readable after the table grew
}

TEST(StringTable, LoadsThroughTheFileSystem)
{
    test::TempDir dir;
    // Declared after dir, so it is destroyed first and the root is restored before the folder is
    // deleted.
    RootedAt root(dir.path());
    dir.write("data/strings/en.txt", "[HGESTRINGTABLE]\r\nhello=\"Hi\"\r\n");

    // The file was written as data/strings/en.txt, so on a case-sensitive file system both the
    // separators and the letter case have to be resolved.
    hgeStringTable loaded("data\\Strings\\EN.txt");  // Windows spelling
    EXPECT_EQ(lookup(loaded, "hello"), "Hi");

    test::LogCapture cap(4);
    hgeStringTable missing("data/strings/none.txt");
    EXPECT_EQ(lookup(missing, "hello"), kNone);
    // Only the format complaint is ruled out here; other lines may be logged. The empty path below
    // is held to no lines at all.
    EXPECT_EQ(cap.count("incorrect format"), 0);  // no message of the table's own

    cap.clear();
    hgeStringTable folder("data/strings");  // a folder is not a file
    EXPECT_EQ(lookup(folder, "hello"), kNone);
    EXPECT_EQ(cap.count("incorrect format"), 0);

    cap.clear();
    hgeStringTable empty("");  // would name the root folder: nothing is read
    EXPECT_EQ(lookup(empty, "hello"), kNone);
    EXPECT_TRUE(cap.lines().empty()) << cap.joined();
}
