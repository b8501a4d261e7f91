#pragma once
#include "foundation/String.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ph {

// Returned by functions that have nothing to return; never changes.
extern const string emptyString;

// printf-style text building. Output of any length is returned whole.
string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// UTF-8 to UTF-16 units, leniently: a byte that does not start a complete
// sequence is skipped; overlong forms and encoded surrogates are not checked.
// Code points above U+FFFF become surrogate pairs.
std::u16string utf8ToWide(const char* utf8);
uint32_t countUtf16Units(const char* bytes, uint32_t length);
// Writes the units of `bytes` to `dest`, which must hold countUtf16Units() of
// them; returns the end of the written units.
char16_t* decodeUtf8(char16_t* dest, const char* bytes, uint32_t length);

// The one character that the text holds, strictly: exactly one well-formed UTF-8
// sequence of a printable character of the 16-bit plane (no control character,
// no surrogate). 0 for anything else.
char16_t singleTypedCharacter(const char* utf8);
// Appends the character's UTF-8 bytes (a lone surrogate is skipped).
void appendUtf8(string& text, char16_t c);
// Removes the last character: its lead byte and the continuation bytes after it.
void eraseLastUtf8Character(string& text);

// Reads a leading hexadecimal number with the standard stream rules (leading
// blanks skipped, an optional 0x, stops at the first non-digit). Text without
// one gives 0; a number too large for 32 bits gives 0xFFFFFFFF.
void parseHexColor(const string& text, uint32_t& out);
// Eight upper-case hexadecimal digits, zero-padded.
string formatHexColor(uint32_t color);

// True when the whole text is one decimal number (strtod's syntax), then in
// `value`.
bool parseNumber(const string& text, double& value);

// Upper-case hexadecimal of the whole address, at least 8 digits, no prefix.
string formatAddress(const void* address);

// The text after the last '.' of the whole path, or empty.
string getExtension(const string& path);
// The last component (a trailing '/' ignored) without its extension.
string getBaseName(const string& path);
// The text before the last '/' (a trailing '/' ignored), or empty.
string getDirectory(const string& path);
void normalizeSlashes(string& path);

bool equalsIgnoreCase(const string& a, const string& b);
void reverseString(string& text);
// 1 + the number of '\n' bytes.
uint32_t countLines(const string& text);
// The pieces between occurrences of `separator`, empty ones included; an empty
// separator gives the whole text as the only piece.
std::vector<string> split(const string& text, const string& separator);

}  // namespace ph

// utf8ToWide of the string's zero-terminated bytes; the form the font code calls.
std::u16string Utf8ToWString(const ph::string& text);
