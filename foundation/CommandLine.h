#pragma once
#include "foundation/String.h"

#include <cstdint>
#include <map>
#include <vector>

namespace ph {

// Splits `text` into tokens at any character of `separators`, grouping with any
// character of `quotes`. A quote that opens a token is not part of it; one inside
// a word is. A closing quote ends the token at once, so "" yields an empty token.
// With `trim`, a token left open by an unclosed quote loses its trailing
// separators.
std::vector<string> tokenize(const string& text, string separators, const string& quotes, bool trim);

// Removes one pair of matching enclosing quotes from a value of at least three
// characters; any other value comes back unchanged.
string stripQuotes(const string& value, const string& quotes);

// Reads `tokens` as short options (declared in `optionString`, a ':' after a
// letter meaning it takes a value), long options ("--name" or "--name=value") and
// plain arguments. The first value of a repeated option is kept. "-" or "--"
// ends parsing. Undeclared letters leave "?" = "true"; an option left without its
// value leaves ":" = "true" and makes the result -1. Otherwise returns the number
// of option occurrences accepted. With `undeclared`, each undeclared letter is
// also listed there as written ("-x"), so a caller can name it.
int32_t parseOptions(const std::vector<string>& tokens, const string& optionString, const string& quotes,
                     std::map<string, string>& options, std::vector<string>& arguments,
                     std::vector<string>* undeclared = nullptr);

}  // namespace ph
