/*
 * Splits a command line into tokens and sorts tokens into options and plain arguments. tokenize
 * scans the text once, cutting at separators and quotes, and its result has the form that
 * parseOptions takes. parseOptions fills the caller's map and lists, passing option values through
 * stripQuotes when quote characters are given. No state is kept between calls.
 */
#include "foundation/CommandLine.h"

namespace ph {

namespace {

bool isIn(const string& set, char c)
{
    return set.find(c) != string::npos;
}

const char kTrue[] = "true";

}  // namespace

std::vector<string> tokenize(const string& text, string separators, const string& quotes, bool trim)
{
    // A character in both sets counts only as a quote.
    for (char q : quotes) {
        // Separators are tested before quotes in the scan below, so a character left in both sets
        // would split the text and never open a quote.
        string::size_type pos;
        while ((pos = separators.find(q)) != string::npos)
            separators.erase(pos, 1);
    }

    std::vector<string> tokens;
    string::size_type start = 0;
    char openQuote = 0;
    bool open = false;
    bool quotedFromStart = false;

    for (string::size_type i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!open && isIn(separators, c)) {
            // Neighbouring separators leave i equal to start, so they add no empty tokens.
            if (i > start)
                tokens.push_back(text.substr(start, i - start));
            start = i + 1;
        } else if (isIn(quotes, c)) {
            if (!open) {
                open = true;
                openQuote = c;
                // With a space as separator, the text "b c" d"e f" gives two tokens: b c, whose
                // opening quote is skipped, and d"e f", which keeps both quotes.
                quotedFromStart = (i == start);
                if (quotedFromStart)
                    start = i + 1;
            } else if (c == openQuote) {
                // The closing quote stays only when the opening one did.
                const string::size_type end = quotedFromStart ? i : i + 1;
                tokens.push_back(text.substr(start, end - start));
                open = false;
                quotedFromStart = false;
                // Text right after a closing quote starts a new token, so "a"b becomes a and b.
                start = i + 1;
            }
        }
    }

    // The last token has no separator after it to end it, so it is added here.
    if (start < text.size()) {
        string::size_type end = text.size();
        if (open && trim) {
            while (end > start && isIn(separators, text[end - 1]))
                --end;
        }
        tokens.push_back(text.substr(start, end - start));
    }
    return tokens;
}

string stripQuotes(const string& value, const string& quotes)
{
    if (value.size() >= 3 && isIn(quotes, value.front()) && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

int32_t parseOptions(const std::vector<string>& tokens, const string& optionString, const string& quotes,
                     std::map<string, string>& options, std::vector<string>& arguments,
                     std::vector<string>* undeclared)
{
    auto valueOf = [&quotes](const string& raw) { return quotes.empty() ? raw : stripQuotes(raw, quotes); };

    int32_t count = 0;
    bool waiting = false;
    string waitingName;

    for (const string& token : tokens) {
        // The token after a waiting option is its value whatever it looks like: with "o:"
        // declared, -o -v stores "-v" under o.
        if (waiting) {
            ++count;
            options.emplace(waitingName, valueOf(token));
            waiting = false;
            continue;
        }
        if (token == "-" || token == "--")
            break;
        // An empty token (from a pair of quotes) is a plain argument.
        if (token.empty() || token[0] != '-') {
            arguments.push_back(token);
            continue;
        }
        if (token[1] == '-') {
            // Only the first '=' divides: --name=a=b stores "a=b" under name. Long names are not
            // checked against optionString.
            const string::size_type eq = token.find('=', 2);
            ++count;
            if (eq == string::npos)
                options.emplace(token.substr(2), kTrue);
            else
                options.emplace(token.substr(2, eq - 2), valueOf(token.substr(eq + 1)));
            continue;
        }
        for (string::size_type i = 1; i < token.size(); ++i) {
            const char letter = token[i];
            // A ':' in optionString is only a marker, so the letter ':' must not match it.
            const string::size_type decl = letter == ':' ? string::npos : optionString.find(letter);
            if (decl == string::npos) {
                options.emplace("?", kTrue);
                if (undeclared)
                    undeclared->push_back(string("-") + letter);
                continue;
            }
            if (decl + 1 < optionString.size() && optionString[decl + 1] == ':') {
                const string name(1, letter);
                // The rest of the token is the value: with "ab:" declared, -abc sets a to "true"
                // and b to "c", and counts two.
                if (i + 1 < token.size()) {
                    ++count;
                    options.emplace(name, valueOf(token.substr(i + 1)));
                } else {
                    waiting = true;
                    waitingName = name;
                }
                break;
            }
            ++count;
            options.emplace(string(1, letter), kTrue);
        }
    }

    // Still waiting here means the tokens ran out before the value; options stored earlier stay in
    // the map.
    if (waiting) {
        options.emplace(":", kTrue);
        return -1;
    }
    return count;
}

}  // namespace ph
