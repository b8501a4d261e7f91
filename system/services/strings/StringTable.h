#pragma once
#include <deque>
#include <string>
#include <unordered_map>

// Names mapped to narrow text values, loaded from a "[HGESTRINGTABLE]" file
// and filled by AddString. Owns every entry ever added: a name added again is
// shadowed, not replaced, so every text GetString handed out stays valid
// until the table dies. Names and values are kept whole, whatever their length.
//
// File format: the 16 bytes "[HGESTRINGTABLE]" and one more character, then
// items separated by white space: ';' comments to the end of the line, and
// pairs  name = "value". In a value, \n is a line feed, a backslash followed
// by any other character is that character, and a line break with the white
// space around it is one blank. A value without its closing quote runs to the
// end of the text. A wrong header or a pair without '=' or '"' logs
// "String table <file> has incorrect format." with the line and what was
// expected there at error level and stops; the pairs read before it stay. A
// zero byte, escaped or not, is damage, logged once at warning level: the value
// it is in ends there, between items it separates like white space, and the
// rest of the table is read. A file beyond the limit of parsed texts
// (InputLimits.h) is not read; entries that would take more than the limit of
// string tables stop the load with an error line, like a format error.
class hgeStringTable {
public:
    // An empty table.
    hgeStringTable() = default;
    // Loads the file through the file system (relative to its root). An empty
    // path or a missing file gives an empty table; the empty path reads nothing.
    explicit hgeStringTable(const std::string& fileName);

    hgeStringTable(const hgeStringTable&) = delete;
    hgeStringTable& operator=(const hgeStringTable&) = delete;

    // The value of the entry added or read last under exactly this name
    // (case-sensitive), or null.
    const char* GetString(const std::string& name) const;
    void AddString(const std::string& name, const std::string& value);

    // Parses a table from text; `fileName` only names it in the format message.
    void LoadFromText(const std::string& text, const std::string& fileName);

private:
    std::deque<std::string> values_;  // every value, never moved
    std::unordered_map<std::string, const std::string*> latest_;
    size_t bytes_ = 0;  // what the entries hold on the heap, as entryBytes counts it
};
