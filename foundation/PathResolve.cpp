#include "foundation/PathResolve.h"

#include "foundation/RegularFile.h"
#include "foundation/StringUtils.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace ph {
namespace {

enum class Kind { File, Directory, Any };

bool hasKind(const struct stat& st, Kind kind)
{
    switch (kind) {
    case Kind::File: return S_ISREG(st.st_mode);
    case Kind::Directory: return S_ISDIR(st.st_mode);
    case Kind::Any: return true;
    }
    return false;
}

bool isKind(const ph::string& path, Kind kind)
{
    struct stat st;
    return ::stat(path.empty() ? "." : path.c_str(), &st) == 0 && hasKind(st, kind);
}

// Something is there, though it may resolve to nothing (a link to itself).
bool somethingThere(const ph::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// How many folders one component of a path may stand for (see walk()).
constexpr size_t kMaxCaseFolders = 16;

// The names in `dir` equal to `name` without regard to case: the exact
// spelling first when it is there, then the others in byte order, so the
// choice does not depend on the order the directory lists them in.
std::vector<ph::string> caseVariants(const ph::string& dir, const ph::string& name)
{
    std::vector<ph::string> found;
    bool exact = false;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return {name};  // a folder that may be passed through but not listed
    while (const dirent* e = ::readdir(d)) {
        ph::string entry = e->d_name;
        if (entry == name)
            exact = true;
        else if (equalsIgnoreCase(entry, name))
            found.push_back(std::move(entry));
    }
    ::closedir(d);
    std::sort(found.begin(), found.end());
    if (exact)
        found.insert(found.begin(), name);
    return found;
}

std::vector<ph::string> splitComponents(const ph::string& path)
{
    std::vector<ph::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == ph::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Looks the components up from `base` (empty or ending in '/') without regard
// to case, as Windows would. On Windows a folder cannot hold two names that
// differ only in case; here it can (a mod's "Textures" beside the game's
// "textures"), and the look-up takes all of them as one folder, their union:
// the candidates for a component are its matching entries in every candidate
// folder of the component before, in the order of those folders, each
// folder's exact spelling first and then byte order. A folder reached again
// (a link, by device and inode) counts once, and at most kMaxCaseFolders are
// kept for a component. So every folder on the path is read once, and a
// look-up reads at most kMaxCaseFolders folders a component, whatever the
// names: backing out of every combination of case variants instead cost 84 s
// for one missing picture. The first candidate of the last component that is
// of the kind asked for is the answer; the first that names something of
// another kind goes to `other`.
bool walk(const ph::string& base, const std::vector<ph::string>& parts, Kind kind, ph::string& out, ph::string* other)
{
    std::vector<ph::string> folders = {base};
    for (size_t i = 0; i < parts.size(); ++i) {
        const ph::string& name = parts[i];
        const bool last = i + 1 == parts.size();
        std::vector<ph::string> next;
        std::set<std::pair<dev_t, ino_t>> seen;
        for (const ph::string& folder : folders) {
            const bool plain = name == "." || name == "..";
            for (const ph::string& candidate : plain ? std::vector<ph::string>{name} : caseVariants(folder, name)) {
                const ph::string path = folder + candidate;
                struct stat st;
                const bool there = ::stat(path.c_str(), &st) == 0;
                if (last) {
                    if (there && hasKind(st, kind)) {
                        out = path;
                        return true;
                    }
                    if (other && other->empty() && (there || somethingThere(path)))
                        *other = path;
                } else if (there && S_ISDIR(st.st_mode) && next.size() < kMaxCaseFolders &&
                           seen.insert({st.st_dev, st.st_ino}).second) {
                    next.push_back(path + "/");
                }
            }
        }
        if (next.empty())
            return false;
        folders = std::move(next);
    }
    // A path of no components names the base itself.
    if (!isKind(base, kind))
        return false;
    out = base;
    return true;
}

ph::string resolve(const ph::string& path, Kind kind, ph::string* other = nullptr)
{
    ph::string normalized = normalizePathSeparators(path);
    if (normalized.empty())
        return ph::string();
    if (kind == Kind::File && normalized.back() == '/') {
        if (other && isKind(normalized, Kind::Any))
            *other = normalized;
        return ph::string();
    }
    if (isKind(normalized, kind))
        return normalized;
    ph::string out;
    ph::string root = normalized.front() == '/' ? "/" : "";
    if (!walk(root, splitComponents(normalized), kind, out, other))
        return ph::string();
    return out;
}

}  // namespace

ph::string normalizePathSeparators(const ph::string& path)
{
    ph::string out = path;
    normalizeSlashes(out);
    return out;
}

ph::string resolveExistingPath(const ph::string& path) { return resolve(path, Kind::File); }

ph::string resolveExistingDirectory(const ph::string& path) { return resolve(path, Kind::Directory); }

ph::string resolveRegularFile(const ph::string& path, std::string& reason)
{
    // Something else under that name (a FIFO, a device, a folder) is named as
    // such, found by the same walk.
    ph::string other;
    ph::string found = resolve(path, Kind::File, &other);
    if (!found.empty()) {
        reason.clear();
        return found;
    }
    reason = other.empty() ? std::string() : whyNotRegularFile(other);
    if (reason.empty())
        reason = kFileNotFound;
    return ph::string();
}

ph::string resolvePathForWriting(const ph::string& path)
{
    ph::string normalized = normalizePathSeparators(path);
    ph::string existing = resolveExistingPath(normalized);
    if (!existing.empty())
        return existing;
    size_t slash = normalized.rfind('/');
    if (slash == ph::string::npos)
        return normalized;
    ph::string dir = resolveExistingDirectory(normalized.substr(0, slash + 1));
    if (dir.empty())
        return normalized;
    if (dir.back() != '/')
        dir += '/';
    return dir + normalized.substr(slash + 1);
}

}  // namespace ph
