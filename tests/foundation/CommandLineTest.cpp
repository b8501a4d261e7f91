/*
 * Checks the path from one command line text to an option map and a list of plain arguments. The
 * tokenizer splits the text and groups quoted parts, the parser sorts the tokens into options and
 * arguments, and the quote stripper takes the outer pair off a value. Each step is driven alone by
 * tables of cases, and the last test feeds the tokenizer's output to the parser. The parser adds
 * to the containers it is given, so a test that wants a clean result starts with fresh or cleared
 * ones.
 */
#include "foundation/CommandLine.h"

#include <gtest/gtest.h>

namespace {

using Tokens = std::vector<ph::string>;
using Options = std::map<ph::string, ph::string>;

const char kSeparators[] = "\t ";
const char kQuotes[] = "\"'";
// A letter followed by a colon takes a value, so 'l' and 'e' do, and 'n' is a flag stored as
// "true".
const char kOptionString[] = "nl:e:";

struct TokenizeCase {
    const char* name;
    ph::string text;
    Tokens expected;
};

TEST(Tokenize, SplitsAtBlanksAndGroupsWithQuotes)
{
    // A quote at a token's start is dropped and its partner ends the token, even with no blank
    // behind it: "a b"c gives two tokens. A quote inside a word stays in the text but still
    // groups, so the one in it's holds the following blanks until the end of the line. An open
    // group of blanks alone still gives an empty token, while a quote with nothing behind it gives
    // none.
    const TokenizeCase cases[] = {
        {"program line", "-n --loadlevel=hall -e \"print(1)\"", {"-n", "--loadlevel=hall", "-e", "print(1)"}},
        {"quoted middle", "a \"b c\" d", {"a", "b c", "d"}},
        {"closing quote ends token", "\"a b\"c", {"a b", "c"}},
        {"quote inside word stays", "x\"\" y", {"x\"\"", "y"}},
        {"empty pair", "\"\"", {""}},
        {"empty pair between words", "a \"\" b", {"a", "", "b"}},
        {"long option keeps quotes", "--execute=\"print(1)\"", {"--execute=\"print(1)\""}},
        {"unclosed quote runs to end, trimmed", "it's a test  ", {"it's a test"}},
        {"unclosed quote at token start", "a 'b c \t", {"a", "b c"}},
        {"unclosed quote of blanks only", "a '  ", {"a", ""}},
        {"quote as last character", "a \"", {"a"}},
        {"other quote is ordinary inside", "\"it's\" x", {"it's", "x"}},
        {"separators inside quotes kept", "'a\tb'", {"a\tb"}},
        {"blanks and tabs collapse", " \t a \t\t b  ", {"a", "b"}},
        {"empty text", "", {}},
        {"only separators", " \t ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ph::tokenize(c.text, kSeparators, kQuotes, true), c.expected) << c.name;
}

TEST(Tokenize, QuoteCharacterIsNeverASeparatorAndTrimIsOptional)
{
    // '"' in both sets: it only groups.
    EXPECT_EQ(ph::tokenize("a \"b c\"", " \"", "\"", true), (Tokens{"a", "b c"}));
    // Without trim the open token keeps its trailing blanks.
    EXPECT_EQ(ph::tokenize("'a b  ", " ", "'", false), (Tokens{"a b  "}));
    // Without quote characters quotes are plain text.
    EXPECT_EQ(ph::tokenize("\"a b\"", " ", "", true), (Tokens{"\"a", "b\""}));
    // A separator set passed as a temporary is the function's own copy.
    const ph::string separators = " \"";
    // The result is dropped: what counts is that the caller's string still holds its quote
    // afterwards.
    ph::tokenize("x", separators, "\"", true);
    EXPECT_EQ(separators, " \"");
}

TEST(StripQuotes, RemovesOneMatchingPairFromLongEnoughValues)
{
    // Only a value of three or more characters loses its pair: two quotes alone stay as they are,
    // while four quotes lose the outer two and keep the inner ones.
    const struct {
        ph::string value;
        ph::string expected;
    } cases[] = {
        {"\"\"", "\"\""},       // too short
        {"'x", "'x"},           // no closing quote
        {"\"x\"", "x"},
        {"'a'b'", "a'b"},      // only one pair
        {"\"x'", "\"x'"},      // different quotes
        {"", ""},
        {"'", "'"},
        {"\"\"\"\"", "\"\""},
        {"xyz", "xyz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ph::stripQuotes(c.value, kQuotes), c.expected) << c.value;
    // An empty quote set turns stripping off.
    EXPECT_EQ(ph::stripQuotes("\"x\"", ""), "\"x\"");
}

struct ParseCase {
    const char* name;
    Tokens tokens;
    Options expected;
    // The number of declared options read, not of map entries, or -1 when the last option lacks
    // its value.
    int32_t result;
    Tokens arguments;
};

TEST(ParseOptions, ShortLongAndPlainTokens)
{
    // In "-nl hall" the flag n is stored, then l ends its token and takes the next one, which
    // makes 2. In "-ln" the n is the rest of l's token and so its value. A repeated option still
    // counts, so "-l a -l b" returns 2 with one entry in the map. Undeclared letters go under "?"
    // and do not count, and a missing value goes under ":". Tokens behind "-" or "--" are dropped,
    // not collected as arguments.
    const ParseCase cases[] = {
        {"program line", {"-n", "--loadlevel=hall", "-e", "print(1)"},
         {{"n", "true"}, {"loadlevel", "hall"}, {"e", "print(1)"}}, 3, {}},
        {"cluster then value", {"-nl", "hall"}, {{"n", "true"}, {"l", "hall"}}, 2, {}},
        {"value in cluster", {"-lhall"}, {{"l", "hall"}}, 1, {}},
        {"value is a letter", {"-ln"}, {{"l", "n"}}, 1, {}},
        {"waiting value takes option text", {"-l", "-n"}, {{"l", "-n"}}, 1, {}},
        {"undeclared letter", {"-x"}, {{"?", "true"}}, 0, {}},
        {"colon is undeclared", {"-n:"}, {{"n", "true"}, {"?", "true"}}, 1, {}},
        {"value missing at end", {"-l"}, {{":", "true"}}, -1, {}},
        {"value missing keeps earlier", {"-n", "-e"}, {{"n", "true"}, {":", "true"}}, -1, {}},
        {"first value wins", {"-l", "a", "-l", "b"}, {{"l", "a"}}, 2, {}},
        {"long flag", {"--fullscreen"}, {{"fullscreen", "true"}}, 1, {}},
        {"long value keeps later equals", {"--loadlevel=a=b"}, {{"loadlevel", "a=b"}}, 1, {}},
        {"long empty name", {"--=x"}, {{"", "x"}}, 1, {}},
        {"long empty value", {"--loadlevel="}, {{"loadlevel", ""}}, 1, {}},
        {"long value stripped", {"--execute=\"print(1)\""}, {{"execute", "print(1)"}}, 1, {}},
        {"short value stripped", {"-e", "'x y'"}, {{"e", "x y"}}, 1, {}},
        {"double dash stops", {"-n", "--", "-e", "x"}, {{"n", "true"}}, 1, {}},
        {"single dash stops", {"a", "-", "b"}, {}, 0, {"a"}},
        {"double dash as value", {"-e", "--"}, {{"e", "--"}}, 1, {}},
        {"plain arguments in order", {"a", "-n", "b"}, {{"n", "true"}}, 1, {"a", "b"}},
        {"empty token is an argument", {"", "-n"}, {{"n", "true"}}, 1, {""}},
        {"empty token as value", {"-e", ""}, {{"e", ""}}, 1, {}},
        {"no tokens", {}, {}, 0, {}},
    };
    for (const auto& c : cases) {
        // New containers for each case, since entries left from the one before would win over new
        // values.
        Options options;
        Tokens arguments;
        EXPECT_EQ(ph::parseOptions(c.tokens, kOptionString, kQuotes, options, arguments), c.result) << c.name;
        EXPECT_EQ(options, c.expected) << c.name;
        EXPECT_EQ(arguments, c.arguments) << c.name;
    }
}

// The caller that wants to name an undeclared letter gets each one as written;
// everything else parses as without the list.
TEST(ParseOptions, ListsUndeclaredLettersForTheCaller)
{
    // In "-xnyl v" the letters x and y are listed, each with a dash in front, while n between them
    // is still read as a flag and l still takes v.
    const struct {
        Tokens tokens;
        Tokens undeclared;
    } cases[] = {
        {{"-x"}, {"-x"}},
        {{"-n:"}, {"-:"}},
        {{"-xnyl", "v"}, {"-x", "-y"}},
        {{"-l", "-x"}, {}},  // a value, not an option
        {{"--bogus", "-n"}, {}},  // long names are the caller's to judge
        {{"-n", "--", "-x"}, {}},
    };
    for (const auto& c : cases) {
        Options options, withoutList;
        Tokens arguments, undeclared;
        const int32_t result = ph::parseOptions(c.tokens, kOptionString, kQuotes, options, arguments, &undeclared);
        // The first token labels a failure, so a case here needs at least one.
        EXPECT_EQ(undeclared, c.undeclared) << c.tokens[0];
        // The same tokens without the list must give the same count and the same map.
        EXPECT_EQ(ph::parseOptions(c.tokens, kOptionString, kQuotes, withoutList, arguments), result);
        EXPECT_EQ(options, withoutList);
    }
}

TEST(ParseOptions, FlagAtEndOfOptionStringAndUnstrippedValues)
{
    Options options;
    Tokens arguments;
    // 'z' is the last character of the option string, so it is a flag.
    EXPECT_EQ(ph::parseOptions({"-zl", "v"}, "l:z", "", options, arguments), 2);
    EXPECT_EQ(options, (Options{{"z", "true"}, {"l", "v"}}));

    // With no quote set, quotes stay in values.
    options.clear();
    EXPECT_EQ(ph::parseOptions({"--execute=\"x\""}, kOptionString, "", options, arguments), 1);
    EXPECT_EQ(options.at("execute"), "\"x\"");
}

TEST(ParseOptions, AddsToExistingMapWithoutReplacing)
{
    Options options{{"l", "old"}};
    Tokens arguments{"first"};
    // The option counts although its value is not stored: "new" is used up as l's value, the old
    // entry stays, and "x" goes behind the argument already there.
    EXPECT_EQ(ph::parseOptions({"-l", "new", "x"}, kOptionString, kQuotes, options, arguments), 1);
    EXPECT_EQ(options.at("l"), "old");
    EXPECT_EQ(arguments, (Tokens{"first", "x"}));
}

TEST(CommandLine, TokenizedLineFeedsParser)
{
    Options options;
    Tokens arguments;
    // The quotes go at two different places: those around x start a token and are dropped here,
    // while those inside --execute= stay in the token until the parser strips the value.
    const auto tokens = ph::tokenize("--execute=\"print(1)\" -e 'x' \"\" -n", kSeparators, kQuotes, true);
    EXPECT_EQ(ph::parseOptions(tokens, kOptionString, kQuotes, options, arguments), 3);
    EXPECT_EQ(options, (Options{{"execute", "print(1)"}, {"e", "x"}, {"n", "true"}}));
    EXPECT_EQ(arguments, (Tokens{""}));
}

}  // namespace
