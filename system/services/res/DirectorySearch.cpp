/*
 * Matches names against wildcards and lists the matching entries of one folder. start() reads the
 * folder in one go into a sorted entries_, and next() walks that snapshot with pos_, so later
 * changes on disk don't show. Both return a pointer into current_, which holds until the next
 * successful result overwrites it; close() leaves it alone.
 */
#include "system/services/res/DirectorySearch.h"

#include "foundation/PathResolve.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace svc {
namespace {

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Iterative '*' matching with one back-track point: linear in practice and
// without recursion, whatever the pattern.
bool matchPlain(const std::string& p, const std::string& s)
{
    // starP is the last '*' met and starS the place in s where the text after it is being tried.
    // For "*ab" on "aab", 'b' fails against the second 'a', so starS moves to 1 and "ab" then
    // fits.
    size_t pi = 0, si = 0, starP = std::string::npos, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == '*') {
            starP = pi++;
            starS = si;
        } else if (pi < p.size() && (p[pi] == '?' || lower(p[pi]) == lower(s[si]))) {
            ++pi;
            ++si;
        } else if (starP != std::string::npos) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    // Stars left over match the empty run; anything else left means s was too short.
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

bool lessIgnoringCase(const std::string& a, const std::string& b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char x = lower(a[i]), y = lower(b[i]);
        if (x != y)
            return (unsigned char)x < (unsigned char)y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    // Names equal but for case fall back to byte order, so "A" sorts before "a" and the order
    // doesn't depend on readdir.
    return a < b;
}

}  // namespace

bool matchWildcard(const std::string& pattern, const std::string& name)
{
    if (pattern == "*.*")
        return true;
    if (matchPlain(pattern, name))
        return true;
    // "readme.*" is cut to "readme" here and so matches a name without a dot.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
        name.find('.') == std::string::npos)
        return matchPlain(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

const char* DirectorySearch::start(const std::string& pathPattern, bool folders)
{
    // Closing first means each early return below leaves no search open.
    close();
    std::string path = ph::normalizePathSeparators(pathPattern);
    size_t slash = path.rfind('/');
    // The slash stays in dir, so "/x*" searches "/" and not an empty path.
    std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    if (pattern.empty())
        return nullptr;
    std::string found = ph::resolveExistingDirectory(dir);
    if (found.empty())
        return nullptr;
    if (found.back() != '/')
        found += '/';

    DIR* d = opendir(found.c_str());
    if (!d)
        return nullptr;
    while (const dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == ".." || !matchWildcard(pattern, name))
            continue;
        // stat follows links, so a link counts as what it points at.
        struct stat st;
        // A link whose target is gone fails here and is left out.
        if (stat((found + name).c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            entries_.push_back(Entry{name, true});
        else if (S_ISREG(st.st_mode))
            entries_.push_back(Entry{name, false});
    }
    closedir(d);
    if (entries_.empty())
        return nullptr;
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return lessIgnoringCase(a.name, b.name); });
    open_ = true;
    // If only the other kind matched, next() runs to the end and closes the search.
    return next(folders);
}

const char* DirectorySearch::next(bool folders)
{
    if (!open_)
        return nullptr;
    // Entries of the other kind are passed for good: changing `folders` midway doesn't bring them
    // back.
    while (pos_ < entries_.size()) {
        const Entry& e = entries_[pos_++];
        if (e.folder == folders) {
            current_ = e.name;
            return current_.c_str();
        }
    }
    close();
    return nullptr;
}

void DirectorySearch::close()
{
    entries_.clear();
    pos_ = 0;
    open_ = false;
}

}  // namespace svc
