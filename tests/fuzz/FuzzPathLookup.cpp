#include "FuzzTargets.h"
#include "FuzzSupport.h"

#include "foundation/PathResolve.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names that differ in case only, so that folders hold several spellings of one name.
const char* const kNames[] = {"a", "A", "b", "B", "ab", "Ab", "aB", "AB"};
// What a path of the query may hold besides them.
const char* const kQueryNames[] = {"a", "A", "b", "B", "ab", "Ab", "aB", "AB", ".", "..", "c", "AB"};

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

std::string treePath(Bytes& in)
{
    const int depth = 1 + in.next() % 3;
    std::string path;
    for (int i = 0; i < depth; ++i)
        path += std::string(i ? "/" : "") + kNames[in.next() % 8];
    return path;
}

// The answer by the plain rule, searched depth first through every
// combination of spellings: the first regular file in the order of the
// candidates (each folder's exact spelling first, then byte order), and the
// first thing of another kind met at the last component.
std::vector<std::string> spellings(const std::string& folder, const std::string& name)
{
    if (name == "." || name == "..")
        return {name};
    std::vector<std::string> found;
    bool exact = false;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string entry = e->d_name;
            exact |= entry == name;
            if (entry != name && entry.size() == name.size() &&
                std::equal(entry.begin(), entry.end(), name.begin(),
                           [](char x, char y) { return std::tolower(x) == std::tolower(y); }))
                found.push_back(entry);
        }
        ::closedir(d);
    }
    std::sort(found.begin(), found.end());
    if (exact)
        found.insert(found.begin(), name);
    return found;
}

bool depthFirst(const std::string& folder, const std::vector<std::string>& parts, size_t i, std::string& found,
                std::string& other)
{
    for (const std::string& candidate : spellings(folder, parts[i])) {
        const std::string path = folder + candidate;
        struct stat st;
        const bool there = ::stat(path.c_str(), &st) == 0;
        if (i + 1 == parts.size()) {
            if (there && S_ISREG(st.st_mode)) {
                found = path;
                return true;
            }
            struct stat link;
            if (other.empty() && (there || ::lstat(path.c_str(), &link) == 0))
                other = path;
        } else if (there && S_ISDIR(st.st_mode) && depthFirst(path + "/", parts, i + 1, found, other)) {
            return true;
        }
    }
    return false;
}

void fail(const std::string& what)
{
    std::fprintf(stderr, "FuzzPathLookup: %s\n", what.c_str());
    std::abort();
}

}  // namespace

// The input as a small game folder of names that differ in case only (folders,
// files, FIFOs, links to each other or to themselves) and a path looked up in
// it the Windows way, as every file the game opens is: the answer must be the
// one a search through every combination of spellings gives, and the reason
// for none must name what is there. Queries of three components at most keep
// every component within the folders a look-up keeps (PathResolve.cpp).
int FuzzPathLookup(const uint8_t* data, size_t size)
{
    const std::string root = fuzz::ScratchDir() + "paths/";
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    std::filesystem::create_directory(root, ignored);
    Bytes in(data, size);
    for (int command = 0; command < 24 && !in.empty(); ++command) {
        const uint8_t op = in.next();
        if (op == 0xFF)
            break;  // the query follows
        const std::string path = root + treePath(in);
        switch (op % 4) {
        case 0: ::mkdir(path.c_str(), 0700); break;
        case 1: ::close(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0600)); break;
        case 2: ::symlink(in.next() % 2 ? ("../" + treePath(in)).c_str() : treePath(in).c_str(), path.c_str()); break;
        case 3: ::mkfifo(path.c_str(), 0600); break;
        }
    }
    std::string query;
    std::vector<std::string> parts;
    const int components = 1 + in.next() % 3;
    for (int i = 0; i < components; ++i) {
        const std::string name = kQueryNames[in.next() % 12];
        query += (i ? (in.next() % 2 ? "\\" : "/") : "") + name;
        parts.push_back(name);
    }

    std::string reason;
    const std::string found = ph::resolveRegularFile(root + query, reason);
    std::string expected, other;
    // The exact path is taken as it is first, as the engine does.
    struct stat st;
    if (::stat((root + ph::normalizePathSeparators(query)).c_str(), &st) == 0 && S_ISREG(st.st_mode))
        expected = root + ph::normalizePathSeparators(query);
    else
        depthFirst(root, parts, 0, expected, other);
    if (found != expected)
        fail("\"" + query + "\" resolved to \"" + found + "\", not \"" + expected + "\"");
    if (found.empty()) {
        const std::string why = other.empty() ? ph::kFileNotFound : ph::whyNotRegularFile(other);
        if (reason != (why.empty() ? ph::kFileNotFound : why))
            fail("\"" + query + "\": the reason \"" + reason + "\", not \"" + why + "\"");
    } else {
        fuzz::NoteParsed();
    }
    return 0;
}
