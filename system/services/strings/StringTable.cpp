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

// Between items a zero byte (damage, logged once) separates like white space.
bool isBlank(char c) { return isWhite(c) || c == '\0'; }

long lineAt(const char* text, size_t at) { return 1 + std::count(text, text + at, '\n'); }

// The format message, with the line the parser stopped at and what it wanted there.
void formatError(const std::string& fileName, const char* text, size_t at, const char* expected)
{
    PH_LOG(0) << "String table " << fileName << " has incorrect format. Line " << lineAt(text, at) << ": " << expected;
}

// What one entry holds on the heap, as glibc's malloc counts it: the value in
// the deque (32 bytes), the name's node in the map (56), its bucket (8 to 16),
// and the name's and the value's own blocks once they are too long to live
// inside the string.
size_t entryBytes(const std::string& name, const std::string& value)
{
    auto block = [](size_t length) { return length < 16 ? 0 : length + 24; };
    return 112 + block(name.size()) + block(value.size());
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
    std::string text(in->size(), '\0');
    if (!text.empty() && in->read(&text[0], in->size()) != in->size())
        text.clear();
    LoadFromText(text, fileName);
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
    bytes_ += entryBytes(name, value);
}

void hgeStringTable::LoadFromText(const std::string& raw, const std::string& fileName)
{
    const size_t end = raw.size();
    if (end < kHeaderSize || raw.compare(0, kHeaderSize, kHeader) != 0) {
        formatError(fileName, raw.c_str(), 0, "the header [HGESTRINGTABLE] expected");
        return;
    }
    const char* t = raw.c_str();
    // A zero byte is damage: the value it is in ends there, and the rest of
    // the table is still read.
    const char* zero = static_cast<const char*>(std::memchr(t, '\0', end));
    if (zero) {
        PH_LOG(1) << "String table " << fileName << " is damaged: a zero byte at line " << lineAt(t, size_t(zero - t))
                  << " (a value ends there; the rest of the table is read)";
    }
    // Every pair has its '=': room for them all (within the limit) at once
    // spares the map its rehashes.
    const size_t pairs = size_t(std::count(t + kHeaderSize, t + end, '='));
    latest_.reserve(latest_.size() + std::min<size_t>(pairs, limits::kMaxStringTableBytes / entryBytes("", "")));
    size_t p = kHeaderSize + 1;  // the header and the character after it
    std::string name, value;
    while (p < end) {
        while (p < end && isBlank(t[p]))
            ++p;
        if (p >= end)
            break;
        if (t[p] == ';') {
            const char* nl = static_cast<const char*>(std::memchr(t + p, '\n', end - p));
            p = nl ? size_t(nl - t) + 1 : end;
            continue;
        }
        size_t nameStart = p;
        while (p < end && t[p] != '=' && !isBlank(t[p]))
            ++p;
        if (p >= end)
            break;
        name.assign(t + nameStart, p - nameStart);
        while (p < end && isBlank(t[p]))
            ++p;
        if (p >= end || t[p] != '=') {
            formatError(fileName, t, p, "'=' expected after the name");
            return;
        }
        ++p;
        while (p < end && isBlank(t[p]))
            ++p;
        if (p >= end || t[p] != '"') {
            formatError(fileName, t, p, "'\"' expected before the value");
            return;
        }
        ++p;
        value.clear();
        bool cut = false;  // at a zero byte: the rest of the value is skipped
        while (p < end && t[p] != '"') {
            char c = t[p];
            if (c == '\\') {
                if (p + 1 >= end) {
                    p = end;  // a backslash at the very end ends the value
                    break;
                }
                c = t[p + 1] == 'n' ? '\n' : t[p + 1];
                p += 2;
            } else if (c == '\r' || c == '\n') {
                if (!cut) {
                    while (!value.empty() && isWhite(value.back()))
                        value.pop_back();
                    value += ' ';
                }
                while (p < end && isWhite(t[p]))
                    ++p;
                continue;
            } else {
                ++p;
            }
            cut = cut || c == '\0';
            if (!cut)
                value += c;
        }
        if (bytes_ + entryBytes(name, value) > limits::kMaxStringTableBytes) {
            PH_LOG(0) << "String table " << fileName << " stops at line " << lineAt(t, nameStart)
                      << ": its entries would take more than " << limits::kMaxStringTableBytes
                      << " bytes, the limit of string tables";
            return;
        }
        AddString(name, value);
        if (p >= end)
            break;
        ++p;  // the closing quote
    }
}
