/*
 * Checks the text helpers, mostly through tables of input and expected output: formatting, UTF-8,
 * hex and pointer text, path parts and splitting. Two UTF-8 policies stand side by side: the
 * decoders skip what they cannot use, while singleTypedCharacter answers 0 unless it gets exactly
 * one acceptable character. Decoding takes two passes, countUtf16Units for the size and decodeUtf8
 * to fill the buffer and return its end, so the two must agree on damaged input as well.
 */
#include "foundation/StringUtils.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Pieces = std::vector<ph::string>;

TEST(Format, BuildsPrintfTextOfAnyLength)
{
    EXPECT_EQ(ph::format("%s=%d %.2f %04X", "x", -3, 1.5, 0xABu), "x=-3 1.50 00AB");
    EXPECT_EQ(ph::format("%s", ""), "");

    // Around the size of the first buffer, and far beyond it.
    for (size_t length : {1022u, 1023u, 1024u, 1025u, 5000u}) {
        const ph::string long_text(length, 'q');
        const ph::string result = ph::format("<%s>", long_text.c_str());
        // The two brackets make results of 1024 to 1027 and 5002 characters; a text cut short
        // would lose the closing one first.
        ASSERT_EQ(result.size(), length + 2) << length;
        EXPECT_EQ(result, "<" + long_text + ">") << length;
    }
}

struct Utf8Case {
    const char* name;
    ph::string bytes;
    std::u16string units;
};

TEST(Utf8, DecodesLenientlyIntoUtf16Units)
{
    // The four-byte case is U+1F600: less 0x10000 it leaves 0xF600, whose upper ten bits 0x3D give
    // D83D and lower ten bits 0x200 give DE00. In the broken four-byte case only the lead is
    // dropped at first; 9F is then skipped as a stray continuation, and both letters survive.
    const Utf8Case cases[] = {
        {"one of each length", "\x41\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {0x0041, 0x00E9, 0x20AC, 0xD83D, 0xDE00}},
        {"stray continuation skipped", "\x41\x80\x42", {0x0041, 0x0042}},
        {"lead byte at end dropped", "\x41\xC3", {0x0041}},
        {"truncated three-byte at end", "\x41\xE2\x82", {0x0041}},
        {"lead without continuation", "\xC3\x41", {0x0041}},
        {"broken four-byte resumes after lead", "\xF0\x9F\x41\x42", {0x0041, 0x0042}},
        {"bytes F8 to FF skipped", "\xF8\xFF\x7F", {0x007F}},
        {"overlong form not checked", "\xC0\x80\xC1\xBF", {0x0000, 0x007F}},
        {"encoded surrogate not checked", "\xED\xA0\x80", {0xD800}},
        {"highest four-byte lead", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        const auto length = static_cast<uint32_t>(c.bytes.size());
        EXPECT_EQ(ph::countUtf16Units(c.bytes.data(), length), c.units.size()) << c.name;
        // Four spare units act as a guard behind the result, and they keep &out[0] usable for the
        // empty case.
        std::u16string out(c.units.size() + 4, u'#');
        char16_t* end = ph::decodeUtf8(&out[0], c.bytes.data(), length);
        EXPECT_EQ(std::u16string(&out[0], end), c.units) << c.name;
        // Nothing is written past the counted units.
        EXPECT_EQ(out.substr(c.units.size()), u"####") << c.name;
        // utf8ToWide takes a C string, so bytes that contain a NUL would end early and could not
        // be compared.
        if (c.bytes.find('\0') == ph::string::npos) {
            EXPECT_EQ(ph::utf8ToWide(c.bytes.c_str()), c.units) << c.name;
        }
    }
}

TEST(Utf8, StopsAtGivenLengthAndTerminator)
{
    // A complete sequence cut by the length is not read beyond it.
    const char bytes[] = "\x41\xC3\xA9";
    // The length 2 ends between C3 and A9, so only the letter counts.
    EXPECT_EQ(ph::countUtf16Units(bytes, 2), 1u);
    char16_t out[4] = {};
    EXPECT_EQ(ph::decodeUtf8(out, bytes, 2) - out, 1);
    EXPECT_EQ(out[0], 0x41);

    EXPECT_EQ(ph::utf8ToWide(nullptr), u"");
    EXPECT_EQ(Utf8ToWString("caf\xC3\xA9"), u"caf\u00E9");
    // The explicit length keeps the NUL and "cd" in the string; the conversion still stops at the
    // NUL.
    EXPECT_EQ(Utf8ToWString(ph::string("ab\0cd", 5)), u"ab");
}

// A typed character: one well-formed sequence of a printable 16-bit character,
// strictly, since it comes from a keyboard or a recorded input file.
TEST(Utf8, OneTypedCharacterStrictly)
{
    // An expected 0 means refused. C0 A9 and E0 81 81 are overlong forms, ED A0 80 is a surrogate,
    // the four-byte character needs two units, and C2 85 is the control character U+0085.
    const struct {
        const char* bytes;
        char16_t expected;
    } cases[] = {
        {"a", u'a'},           {"\xC3\xA9", 0xE9},    {"\xC5\x81", 0x141},   {"\xE2\x82\xAC", 0x20AC},
        {"", 0},               {"ab", 0},             {"\xC3\xA9x", 0},      {"\xE9", 0},
        {"\xC3", 0},            {"\x81", 0},            {"\xC0\xA9", 0},       {"\xE0\x81\x81", 0},
        {"\xED\xA0\x80", 0},    {"\xF0\x9F\x98\x80", 0}, {"\t", 0},            {"\xC2\x85", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ph::singleTypedCharacter(c.bytes), c.expected) << ::testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(ph::singleTypedCharacter(nullptr), 0);
}

TEST(Utf8, AppendingAndErasingWholeCharacters)
{
    ph::string text;
    for (char16_t c : {u'a', char16_t(0xE9), char16_t(0x141), char16_t(0x20AC), char16_t(0xD800)})
        ph::appendUtf8(text, c);
    EXPECT_EQ(text, "a\xC3\xA9\xC5\x81\xE2\x82\xAC");  // the lone surrogate is skipped
    const char* const after[] = {"a\xC3\xA9\xC5\x81", "a\xC3\xA9", "a", ""};
    // One call has to take the trailing continuation bytes together with their lead: three bytes
    // go first, then two, two and one.
    for (const char* expected : after) {
        ph::eraseLastUtf8Character(text);
        EXPECT_EQ(text, expected);
    }
    ph::eraseLastUtf8Character(text);
    EXPECT_EQ(text, "");
    text = "a\x81\x82";  // continuation bytes without a lead go, the letter stays
    ph::eraseLastUtf8Character(text);
    EXPECT_EQ(text, "a");
}

TEST(HexColor, ParsesWithStreamRulesAndFormatsEightDigits)
{
    // Leading blanks and a 0x prefix are accepted, and reading stops at the first character that
    // is no hex digit, so "FFG" gives 0xFF. "123456789" needs 33 bits and is held at the largest
    // value.
    const struct {
        const char* text;
        uint32_t expected;
    } cases[] = {
        {"ff8000", 0xFF8000}, {"FFG", 0xFF}, {"xyz", 0},  {"", 0},
        {"  1a", 0x1A},       {"0xff", 0xFF}, {"123456789", 0xFFFFFFFF}, {"FFFFFFFF", 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        // Starting from a non-zero value proves that text without digits writes 0 and does not
        // leave the variable alone.
        uint32_t out = 0x12345678;
        ph::parseHexColor(c.text, out);
        EXPECT_EQ(out, c.expected) << c.text;
    }

    EXPECT_EQ(ph::formatHexColor(0), "00000000");
    EXPECT_EQ(ph::formatHexColor(0xFF00FF), "00FF00FF");
    EXPECT_EQ(ph::formatHexColor(0xDEADBEEF), "DEADBEEF");
}

TEST(FormatAddress, WholePointerInUpperCaseAtLeastEightDigits)
{
    EXPECT_EQ(ph::formatAddress(nullptr), "00000000");
    EXPECT_EQ(ph::formatAddress(reinterpret_cast<const void*>(uintptr_t{0xabc})), "00000ABC");
    // The address needs 48 bits, so it can only be tested with 64-bit pointers; it prints twelve
    // digits, without the leading zeros.
    if (sizeof(void*) == 8) {
        const auto wide = static_cast<uintptr_t>(0x00007F12ABCDEF08ull);
        EXPECT_EQ(ph::formatAddress(reinterpret_cast<const void*>(wide)), "7F12ABCDEF08");
    }
}

TEST(PathParts, ExtensionBaseNameAndDirectory)
{
    // The extension is what follows the last dot of the whole path, even across a slash: "a.b/c"
    // gives "b/c". One trailing slash is ignored for the other two parts, so "a/b/" gives "b" and
    // "a". The directory of "/a" is empty, not "/".
    const struct {
        ph::string path;
        ph::string extension;
        ph::string baseName;
        ph::string directory;
    } cases[] = {
        {"data/fonts/SystemFont.fnt", "fnt", "SystemFont", "data/fonts"},
        {"archive.tar.gz", "gz", "archive.tar", ""},
        {"README", "", "README", ""},
        {"d/f.e/", "e/", "f", "d"},
        {"a/b/", "", "b", "a"},
        {"a.b/c", "b/c", "c", "a.b"},
        {"/", "", "", ""},
        {"/a", "", "a", ""},
        {"//", "", "", ""},
        {"", "", "", ""},
        {".hidden", "hidden", "", ""},
        {"a/b/c/", "", "c", "a/b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ph::getExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(ph::getBaseName(c.path), c.baseName) << c.path;
        EXPECT_EQ(ph::getDirectory(c.path), c.directory) << c.path;
    }
}

TEST(StringEdits, SlashesReverseCaseAndLines)
{
    ph::string path = "data\\scripts\\main.lua";
    ph::normalizeSlashes(path);
    EXPECT_EQ(path, "data/scripts/main.lua");

    ph::string text = "abc";
    ph::reverseString(text);
    EXPECT_EQ(text, "cba");

    EXPECT_TRUE(ph::equalsIgnoreCase("Hello", "hELLO"));
    EXPECT_TRUE(ph::equalsIgnoreCase("", ""));
    EXPECT_FALSE(ph::equalsIgnoreCase("abc", "abcd"));
    EXPECT_FALSE(ph::equalsIgnoreCase("abc", "abd"));
    // '[' and '{' differ only in bit 0x20, as 'A' and 'a' do, so a comparison that just masks this
    // bit would fail here.
    EXPECT_FALSE(ph::equalsIgnoreCase("a[", "a{"));  // no case folding beyond letters

    EXPECT_EQ(ph::countLines(""), 1u);
    EXPECT_EQ(ph::countLines("one line"), 1u);
    // The result is the number of newlines plus one; the text after the last newline counts as a
    // line even when empty.
    EXPECT_EQ(ph::countLines("a\nb\n"), 3u);
}

TEST(Split, KeepsEmptyPieces)
{
    // A separator found n times gives n + 1 pieces, so an empty text is one empty piece. A longer
    // separator matches only as a whole, and an empty one never splits.
    const struct {
        ph::string text;
        ph::string separator;
        Pieces expected;
    } cases[] = {
        {"a\n\nb", "\n", {"a", "", "b"}},
        {"", "\n", {""}},
        {"a\n", "\n", {"a", ""}},
        {"\n", "\n", {"", ""}},
        {"a, b, c", ", ", {"a", "b", "c"}},
        {"a,,", ",,", {"a", ""}},
        {"abc", "", {"abc"}},
        {"abc", "x", {"abc"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ph::split(c.text, c.separator), c.expected) << c.text;
}

}  // namespace
