#pragma once
#include <string>
#include <vector>

namespace svc {

// Wildcard match of one name the way Windows' file search mostly does it:
// '*' matches any run of characters, '?' exactly one, every other character
// itself without regard to ASCII case; "*.*" matches every name, and a
// pattern ending in ".*" also matches the name without that ending.
bool matchWildcard(const std::string& pattern, const std::string& name);

// The one open directory search: the matching entries of a folder, taken
// when the search starts and handed out one by one. Owns the entry list and
// the text of the current result.
class DirectorySearch {
public:
    // Closes an open search and starts one over `pathPattern` (a folder path,
    // '/', and a wildcard for the last component; the folder is found without
    // regard to case where the exact path misses). Returns the first regular
    // file (`folders` false) or folder other than "." and ".." (`folders`
    // true), or null when there is none; with no entry at all the search is
    // closed.
    const char* start(const std::string& pathPattern, bool folders);
    // The next file or folder of the open search; null when none is open, and
    // at the end, which closes the search.
    const char* next(bool folders);
    void close();
    bool isOpen() const { return open_; }

private:
    struct Entry {
        std::string name;
        bool folder;
    };

    std::vector<Entry> entries_;  // in case-insensitive name order
    size_t pos_ = 0;
    bool open_ = false;
    std::string current_;
};

}  // namespace svc
