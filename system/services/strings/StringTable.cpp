#include "system/services/strings/StringTable.h"

#include "foundation/FileSystem.h"
#include "foundation/InputLimits.h"
#include "foundation/Log.h"
#include "foundation/Pointer.h"

#include <algorithm>
#include <cstring>

namespace {

const char kHeader[] = "[HGESTRINGTABLE]";
const size_t kHeaderSize = sizeof kHeader - 1;

bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The format message, with the line the parser stopped at and what it wanted there.
void formatError(const std::string& fileName, const char* text, size_t at, const char* expected)
{
    const long line = 1 + std::count(text, text + at, '\n');
    PH_LOG(0) << "String table " << fileName << " has incorrect format. Line " << line << ": " << expected;
}

}  // namespace

hgeStringTable::hgeStringTable(const std::string& fileName)
{
    // The empty path would name the root folder itself.
    if (fileName.empty())
        return;
    ph::Pointer<ph::IInputStream> in(ph::FileSystem::instance()->openForReading(fileName, false));
    if (!in.get())
        return;
    in->Release();  // the pointer took its own reference
    if (in->size() > limits::kMaxTextFileBytes) {
        PH_LOG(0) << "String table " << fileName << " not read: "
                  << limits::beyondLimit(in->size(), limits::kMaxTextFileBytes);
        return;
    }
    const char* bytes = in->data();
    LoadFromText(bytes ? std::string(bytes, in->size()) : std::string(), fileName);
}

const char* hgeStringTable::GetString(const std::string& name) const
{
    auto it = latest_.find(name);
    return it == latest_.end() ? nullptr : it->second->c_str();
}

void hgeStringTable::AddString(const std::string& name, const std::string& value)
{
    values_.push_back(value);
    latest_[name] = &values_.back();
}

void hgeStringTable::LoadFromText(const std::string& raw, const std::string& fileName)
{
    // The text ends at a NUL byte as well as at its end.
    const size_t end = std::min(raw.size(), std::strlen(raw.c_str()));
    if (end < kHeaderSize || raw.compare(0, kHeaderSize, kHeader) != 0) {
        formatError(fileName, raw.c_str(), 0, "the header [HGESTRINGTABLE] expected");
        return;
    }
    const char* t = raw.c_str();
    size_t p = kHeaderSize + 1;  // the header and the character after it
    std::string name, value;
    while (p < end) {
        while (p < end && isWhite(t[p]))
            ++p;
        if (p >= end)
            break;
        if (t[p] == ';') {
            const char* nl = static_cast<const char*>(std::memchr(t + p, '\n', end - p));
            p = nl ? size_t(nl - t) + 1 : end;
            continue;
        }
        size_t nameStart = p;
        while (p < end && t[p] != '=' && !isWhite(t[p]))
            ++p;
        if (p >= end)
            break;
        name.assign(t + nameStart, p - nameStart);
        while (p < end && isWhite(t[p]))
            ++p;
        if (p >= end || t[p] != '=') {
            formatError(fileName, t, p, "'=' expected after the name");
            return;
        }
        ++p;
        while (p < end && isWhite(t[p]))
            ++p;
        if (p >= end || t[p] != '"') {
            formatError(fileName, t, p, "'\"' expected before the value");
            return;
        }
        ++p;
        value.clear();
        while (p < end && t[p] != '"') {
            char c = t[p];
            if (c == '\\') {
                if (p + 1 >= end) {
                    p = end;  // a backslash at the very end ends the value
                    break;
                }
                value += t[p + 1] == 'n' ? '\n' : t[p + 1];
                p += 2;
            } else if (c == '\r' || c == '\n') {
                while (!value.empty() && isWhite(value.back()))
                    value.pop_back();
                while (p < end && isWhite(t[p]))
                    ++p;
                value += ' ';
            } else {
                value += c;
                ++p;
            }
        }
        AddString(name, value);
        if (p >= end)
            break;
        ++p;  // the closing quote
    }
}
