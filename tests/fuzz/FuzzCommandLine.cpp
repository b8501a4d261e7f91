#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "foundation/CommandLine.h"

#include <map>
#include <string>
#include <vector>

// The input's zero bytes split it into words, as the shell hands them to main,
// read with the game's option string; the whole text also goes through the
// tokenizer that splits a program's argument line.
int FuzzCommandLine(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ph::string> words;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\0') {
            words.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    std::map<ph::string, ph::string> options;
    std::vector<ph::string> arguments, undeclared;
    const bool hasOptions = ph::parseOptions(words, "nl:e:", "\"'", options, arguments, &undeclared) > 0;

    size_t tokens = 0;
    for (bool trim : {false, true}) {
        for (const ph::string& token : ph::tokenize(text, " \t", "\"'", trim)) {
            ph::stripQuotes(token, "\"'");
            ++tokens;
        }
    }
    if (hasOptions || tokens > 2)
        fuzz::NoteParsed();
    return 0;
}
