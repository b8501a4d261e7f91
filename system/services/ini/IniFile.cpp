#include "system/services/ini/IniFile.h"

#include "foundation/InputLimits.h"
#include "foundation/Log.h"
#include "foundation/PathResolve.h"
#include "foundation/TempFiles.h"
#include "system/services/res/ResourcePath.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <locale.h>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace svc {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string trim(const std::string& s, size_t begin, size_t end)
{
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool sameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// One physical line of the file: its bytes without the terminator, and the
// terminator as found ("\r\n", "\n" or none on the last line).
struct Line {
    std::string text;
    std::string eol;
};

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    std::string name;   // section or key name, trimmed
    std::string value;  // key value, trimmed, quotes removed
};

Parsed parseLine(const std::string& text)
{
    Parsed p;
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i == text.size() || text[i] == ';')
        return p;
    if (text[i] == '[') {
        size_t close = text.find(']', i + 1);
        p.kind = Kind::Section;
        p.name = trim(text, i + 1, close == std::string::npos ? text.size() : close);
        return p;
    }
    size_t eq = text.find('=', i);
    if (eq == std::string::npos)
        return p;
    p.kind = Kind::Key;
    p.name = trim(text, i, eq);
    p.value = trim(text, eq + 1, text.size());
    if (p.value.size() >= 2 && (p.value.front() == '"' || p.value.front() == '\'') &&
        p.value.back() == p.value.front())
        p.value = p.value.substr(1, p.value.size() - 2);
    return p;
}

// Reads the whole file, found without regard to case where the exact path
// misses; false when there is no such regular file, or something else under
// its name, or it is beyond the ini limit. The file is read again on every
// access, so the error line for a file that cannot be read is written once for
// each path and reason.
bool readFile(const std::string& path, std::string& out)
{
    out.clear();
    uint32_t size = 0;
    std::string problem;
    std::unique_ptr<char, void (*)(void*)> bytes(readWholeFile(path, size, limits::kMaxIniBytes, &problem), std::free);
    if (!bytes) {
        static std::set<std::pair<std::string, std::string>> reported;
        if (!problem.empty() && reported.insert({path, problem}).second) {
            PH_LOG(0) << "File " << path << " not read: " << problem;
        }
        return false;
    }
    out.assign(bytes.get(), size);
    return true;
}

const char kBom[] = "\xEF\xBB\xBF";

// Splits after an optional UTF-8 byte-order mark, which is kept apart so that
// a write puts it back.
std::vector<Line> splitLines(const std::string& content, std::string& bom)
{
    std::vector<Line> lines;
    size_t pos = 0;
    bom.clear();
    if (content.compare(0, 3, kBom) == 0) {
        bom = kBom;
        pos = 3;
    }
    while (pos < content.size()) {
        size_t nl = content.find('\n', pos);
        Line line;
        if (nl == std::string::npos) {
            line.text = content.substr(pos);
            pos = content.size();
        } else {
            size_t end = nl;
            if (end > pos && content[end - 1] == '\r')
                --end;
            line.text = content.substr(pos, end - pos);
            line.eol = content.substr(end, nl + 1 - end);
            pos = nl + 1;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Writes a sibling temporary file and renames it over the target.
bool replaceFile(const std::string& path, const std::string& content)
{
    std::string reason;
    if (ph::replaceFileContent(path, content, reason))
        return true;
    PH_LOG(0) << "cannot write file " << path << ": " << reason;
    return false;
}

locale_t cLocale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return loc;
}

}  // namespace

bool IniFile::find(const std::string& section, const std::string& key, std::string& value) const
{
    std::string content, bom;
    if (!readFile(path_, content))
        return false;
    bool inSection = false;
    for (const Line& line : splitLines(content, bom)) {
        Parsed p = parseLine(line.text);
        if (p.kind == Kind::Section) {
            inSection = sameName(p.name, section);
        } else if (p.kind == Kind::Key && inSection && sameName(p.name, key)) {
            value = p.value;
            return true;
        }
    }
    return false;
}

std::string IniFile::getString(const std::string& section, const std::string& key,
                               const std::string& def) const
{
    std::string value;
    return find(section, key, value) ? value : def;
}

int IniFile::getInt(const std::string& section, const std::string& key, int def) const
{
    std::string value;
    if (!find(section, key, value) || value.empty())
        return def;
    return parseInt(value);
}

float IniFile::getFloat(const std::string& section, const std::string& key, float def) const
{
    std::string value;
    if (!find(section, key, value) || value.empty())
        return def;
    return parseFloat(value);
}

bool IniFile::setString(const std::string& section, const std::string& key, const std::string& value)
{
    if (path_.empty())
        return false;
    std::string content, bom;
    readFile(path_, content);
    std::vector<Line> lines = splitLines(content, bom);

    std::string eol = content.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    bool inSection = false, sectionFound = false;
    size_t insertAt = 0;  // just after the last non-blank line of the section
    bool replaced = false;
    for (size_t i = 0; i < lines.size() && !replaced; ++i) {
        Parsed p = parseLine(lines[i].text);
        if (p.kind == Kind::Section) {
            if (sectionFound && inSection)
                break;  // the first matching section ends here
            inSection = sameName(p.name, section);
            if (inSection) {
                sectionFound = true;
                insertAt = i + 1;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (p.kind == Kind::Key && sameName(p.name, key)) {
            if (p.value == value && trim(lines[i].text, 0, lines[i].text.size()) ==
                                        p.name + "=" + value)
                return true;  // already stored exactly so
            lines[i].text = p.name + "=" + value;
            replaced = true;
        } else if (trim(lines[i].text, 0, lines[i].text.size()).size()) {
            insertAt = i + 1;
        }
    }
    if (!replaced) {
        if (!lines.empty() && lines.back().eol.empty())
            lines.back().eol = eol;
        if (sectionFound) {
            lines.insert(lines.begin() + long(insertAt), Line{key + "=" + value, eol});
        } else {
            lines.push_back(Line{"[" + section + "]", eol});
            lines.push_back(Line{key + "=" + value, eol});
        }
    }
    std::string out = bom;
    for (const Line& line : lines)
        out += line.text + line.eol;
    return replaceFile(ph::resolvePathForWriting(path_), out);
}

bool IniFile::setInt(const std::string& section, const std::string& key, int value)
{
    return setString(section, key, std::to_string(value));
}

bool IniFile::setFloat(const std::string& section, const std::string& key, float value)
{
    return setString(section, key, formatFloat(value));
}

int IniFile::parseInt(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > 1LL + INT_MAX)
            v = 1LL + INT_MAX;  // stays past both limits; no overflow of v itself
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return int(v);
}

float IniFile::parseFloat(const std::string& text)
{
    // The text may hold a NUL; the C parser stops there as atof would.
    return float(strtod_l(text.c_str(), nullptr, cLocale()));
}

std::string IniFile::formatFloat(float value)
{
    char buf[128];
    auto res = std::to_chars(buf, buf + sizeof buf, double(value), std::chars_format::fixed, 6);
    if (res.ec != std::errc())
        return "0.000000";
    return std::string(buf, res.ptr);
}

}  // namespace svc
