/*
 * Builds, converts and takes apart text: printf-style output, UTF-8 and UTF-16, numbers, colours,
 * paths and lists. The lenient decoding runs in two passes: countUtf16Units sizes the buffer and
 * decodeUtf8 fills it. Both step by sequenceLength, so a change to what one accepts must reach the
 * other, or the buffer no longer fits. singleTypedCharacter is the strict counterpart and makes
 * its own checks.
 */
#include "foundation/StringUtils.h"

#include "foundation/Log.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace ph {

// Functions below return string() rather than copies of this, so they are safe
// to call from other files' static initialisers.
const string emptyString;

string format(const char* fmt, ...)
{
    // Most texts fit here; longer ones are built again at their full size.
    if (fmt == nullptr)
        return string();
    char buffer[1024];
    va_list args;
    va_start(args, fmt);
    va_list retry;
    // The first vsnprintf uses up args, so the copy for a second pass has to be made before it.
    va_copy(retry, args);
    // The result leaves out the closing zero: 1023 characters still fit the buffer, 1024 take the
    // second pass.
    const int needed = std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);

    string result;
    if (needed < 0) {
        PH_LOG(0) << "format: cannot build text for \"" << fmt << "\"";
    } else if (static_cast<size_t>(needed) < sizeof buffer) {
        result.assign(buffer, static_cast<size_t>(needed));
    } else {
        result.resize(static_cast<size_t>(needed));
        // The size passed counts the closing zero, which lands on the string's own terminator.
        std::vsnprintf(&result[0], result.size() + 1, fmt, retry);
    }
    va_end(retry);
    return result;
}

namespace {

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Length of the complete sequence starting at bytes[i], or 0 when the byte is
// to be skipped.
uint32_t sequenceLength(const unsigned char* bytes, uint32_t i, uint32_t length)
{
    const unsigned char lead = bytes[i];
    uint32_t need;
    if (lead < 0x80)
        return 1;
    // Only the high bits of the lead are judged, so 0xC0 and 0xF7 pass here. A stray continuation
    // byte (0x80 to 0xBF) or 0xF8 and above gives 0.
    if (lead >= 0xC0 && lead <= 0xDF)
        need = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        need = 3;
    else if (lead >= 0xF0 && lead <= 0xF7)
        need = 4;
    else
        return 0;
    // Written as a subtraction because i + need could wrap; both callers keep i below length, so
    // this cannot.
    if (length - i < need)
        return 0;
    for (uint32_t k = 1; k < need; ++k) {
        if (!isContinuation(bytes[i + k]))
            return 0;
    }
    return need;
}

}  // namespace

uint32_t countUtf16Units(const char* bytes, uint32_t length)
{
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    uint32_t units = 0;
    for (uint32_t i = 0; i < length;) {
        const uint32_t n = sequenceLength(in, i, length);
        // Only one byte is skipped, so the bytes after a broken lead get their own chance: E2 82
        // 41 drops E2, then 82, and still counts the 41 as one unit.
        if (n == 0) {
            ++i;
            continue;
        }
        // A four-byte sequence becomes a surrogate pair, the two units that decodeUtf8 writes for
        // it.
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return units;
}

char16_t* decodeUtf8(char16_t* dest, const char* bytes, uint32_t length)
{
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    for (uint32_t i = 0; i < length;) {
        const uint32_t n = sequenceLength(in, i, length);
        const unsigned char* s = in + i;
        switch (n) {
        case 0:
            ++i;
            continue;
        case 1:
            *dest++ = s[0];
            break;
        case 2:
            *dest++ = static_cast<char16_t>(((s[0] & 0x1F) << 6) | (s[1] & 0x3F));
            break;
        case 3:
            *dest++ = static_cast<char16_t>(((s[0] & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F));
            break;
        default: {
            // F0 9F 98 80 gives 0x1F600. Less 0x10000 and shifted by 10 that is 0x3D, so the pair
            // is D83D DE00. The low half can skip the subtraction, since 0x10000 has no bits in
            // the lowest ten.
            const uint32_t c = ((s[0] & 0x07u) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu);
            // Unchecked like the rest: a value below 0x10000 wraps as it would in
            // 32-bit arithmetic.
            *dest++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            *dest++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
            break;
        }
        }
        i += n;
    }
    return dest;
}

char16_t singleTypedCharacter(const char* utf8)
{
    if (utf8 == nullptr)
        return 0;
    const auto* in = reinterpret_cast<const unsigned char*>(utf8);
    const size_t length = std::strlen(utf8);
    uint32_t c;
    size_t need;
    // Starting the two-byte leads at 0xC2 rules out overlong pairs, as C0 and C1 could only encode
    // values below 0x80. Overlong three-byte forms need the whole value and are caught at the end.
    if (in[0] < 0x80) {
        c = in[0];
        need = 1;
    } else if (in[0] >= 0xC2 && in[0] <= 0xDF) {
        c = in[0] & 0x1Fu;
        need = 2;
    } else if (in[0] >= 0xE0 && in[0] <= 0xEF) {
        c = in[0] & 0x0Fu;
        need = 3;
    } else {
        return 0;  // no lead byte, or a character beyond the 16-bit plane
    }
    // Refuses empty text too, where the zero byte read as lead asks for a length of 1. Past this
    // check each in[k] below lies inside the text.
    if (length != need)
        return 0;
    for (size_t k = 1; k < need; ++k) {
        if (!isContinuation(in[k]))
            return 0;
        c = (c << 6) | (in[k] & 0x3Fu);
    }
    // E0 9F BF decodes to 0x7FF, which two bytes can hold, so it is refused.
    const bool overlong = need == 3 && c < 0x800;
    const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
    const bool surrogate = c >= 0xD800 && c < 0xE000;
    return overlong || control || surrogate ? 0 : static_cast<char16_t>(c);
}

void appendUtf8(string& text, char16_t c)
{
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0xD800 || c >= 0xE000) {
        // U+20AC comes out as E2 82 AC: the top 4 bits, then 6, then 6.
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void eraseLastUtf8Character(string& text)
{
    size_t start = text.size();
    while (start > 0 && isContinuation(static_cast<unsigned char>(text[start - 1])))
        --start;
    // No continuation byte at the end means a one-byte character or a lead left alone; either way
    // one byte goes.
    if (start == text.size()) {
        if (!text.empty())
            text.pop_back();
        return;
    }
    // Continuation bytes without their lead go alone: they were never a character.
    if (start > 0 && static_cast<unsigned char>(text[start - 1]) >= 0xC0)
        --start;
    // For 61 E2 82 AC the walk back stops at index 2, the lead moves it to 1, and only the 61
    // stays.
    text.erase(start);
}

std::u16string utf8ToWide(const char* utf8)
{
    if (utf8 == nullptr)
        return std::u16string();
    const auto length = static_cast<uint32_t>(std::strlen(utf8));
    std::u16string wide(countUtf16Units(utf8, length), u'\0');
    decodeUtf8(&wide[0], utf8, length);
    return wide;
}

void parseHexColor(const string& text, uint32_t& out)
{
    std::istringstream stream(text);
    unsigned int value = 0;
    stream >> std::hex >> value;
    // The stream stores 0 when nothing was read and the maximum on overflow.
    out = value;
}

string formatHexColor(uint32_t color)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08" PRIX32, color);
    return buffer;
}

bool parseNumber(const string& text, double& value)
{
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    // Fails when nothing was converted or when text follows the number, as in "1.5x"; value is
    // then left as it was. errno stays as strtod set it, and NumberSwitch relies on that to tell a
    // true zero from an underflow.
    if (!end || end == text.c_str() || *end != 0)
        return false;
    value = number;
    return true;
}

string formatAddress(const void* address)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%08" PRIXPTR, reinterpret_cast<uintptr_t>(address));
    return buffer;
}

string getExtension(const string& path)
{
    const string::size_type dot = path.rfind('.');
    if (dot == string::npos)
        return string();
    return path.substr(dot + 1);
}

string getBaseName(const string& path)
{
    if (path.empty())
        return string();
    string::size_type end = path.size();
    if (path[end - 1] == '/')
        --end;
    // For "/" the ignored slash leaves end at 0, where end - 1 would wrap and search the whole
    // path again.
    const string::size_type slash = end == 0 ? string::npos : path.rfind('/', end - 1);
    const string::size_type begin = slash == string::npos ? 0 : slash + 1;
    const string component = path.substr(begin, end - begin);
    // Only the last extension goes: "a/b.tar.gz/" gives "b.tar".
    const string::size_type dot = component.rfind('.');
    return dot == string::npos ? component : component.substr(0, dot);
}

string getDirectory(const string& path)
{
    string::size_type slash = path.rfind('/');
    // "a/b/" steps back to the slash before b and gives "a"; a lone "/" has nothing before it and
    // gives empty text.
    if (slash != string::npos && slash + 1 == path.size())
        slash = slash == 0 ? string::npos : path.rfind('/', slash - 1);
    if (slash == string::npos)
        return string();
    return path.substr(0, slash);
}

void normalizeSlashes(string& path)
{
    // The path functions above look for '/' only, so a path with backslashes has to pass through
    // here first.
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
}

bool equalsIgnoreCase(const string& a, const string& b)
{
    if (a.size() != b.size())
        return false;
    for (string::size_type i = a.size(); i > 0; --i) {
        // tolower is undefined for negative values other than EOF, which a plain char above 0x7F
        // can be.
        const auto x = static_cast<unsigned char>(a[i - 1]);
        const auto y = static_cast<unsigned char>(b[i - 1]);
        if (std::tolower(x) != std::tolower(y))
            return false;
    }
    return true;
}

void reverseString(string& text)
{
    std::reverse(text.begin(), text.end());
}

uint32_t countLines(const string& text)
{
    // Starts at 1, so empty text is one line and "a\n" is two.
    uint32_t lines = 1;
    for (char c : text) {
        if (c == '\n')
            ++lines;
    }
    return lines;
}

std::vector<string> split(const string& text, const string& separator)
{
    std::vector<string> pieces;
    // An empty separator would be found at start every time without moving it, and the loop would
    // never end.
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    string::size_type start = 0;
    string::size_type found;
    while ((found = text.find(separator, start)) != string::npos) {
        pieces.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    // The rest after the last separator is added even when empty: "a,,b," split at "," gives "a",
    // "", "b" and "".
    pieces.push_back(text.substr(start));
    return pieces;
}

}  // namespace ph

std::u16string Utf8ToWString(const ph::string& text)
{
    return ph::utf8ToWide(text.c_str());
}
