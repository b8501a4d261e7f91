#include "foundation/PathResolve.h"

#include "foundation/RegularFile.h"
#include "foundation/StringUtils.h"

#include <algorithm>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace ph {
namespace {

enum class Kind { File, Directory, Any };

bool isKind(const ph::string& path, Kind kind)
{
    struct stat st;
    if (::stat(path.empty() ? "." : path.c_str(), &st) != 0)
        return false;
    switch (kind) {
    case Kind::File: return S_ISREG(st.st_mode);
    case Kind::Directory: return S_ISDIR(st.st_mode);
    case Kind::Any: return true;
    }
    return false;
}

// Names in `dir` equal to `name` without regard to case, but not exactly equal
// (that one was tried first). Sorted, so the choice does not depend on the order
// the directory happens to list them in.
std::vector<ph::string> caseVariants(const ph::string& dir, const ph::string& name)
{
    std::vector<ph::string> found;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return found;
    while (const dirent* e = ::readdir(d)) {
        ph::string entry = e->d_name;
        if (entry != name && equalsIgnoreCase(entry, name))
            found.push_back(entry);
    }
    ::closedir(d);
    std::sort(found.begin(), found.end());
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

// Walks the components from `base` (empty or ending in '/'), trying the exact name
// before its case variants and backing out of a folder that leads nowhere. The
// first path met that names something of another kind goes to `other`.
bool walk(const ph::string& base, const std::vector<ph::string>& parts, size_t i, Kind kind, ph::string& out,
          ph::string* other)
{
    if (i == parts.size()) {
        if (!isKind(base, kind)) {
            if (other && other->empty() && isKind(base, Kind::Any))
                *other = base;
            return false;
        }
        out = base;
        return true;
    }
    const ph::string& name = parts[i];
    bool last = i + 1 == parts.size();
    auto tryName = [&](const ph::string& candidate) {
        ph::string next = base + candidate;
        if (last)
            return walk(next, parts, i + 1, kind, out, other);
        return isKind(next, Kind::Directory) && walk(next + "/", parts, i + 1, kind, out, other);
    };
    if (tryName(name))
        return true;
    if (name == "." || name == "..")
        return false;
    for (const ph::string& variant : caseVariants(base, name))
        if (tryName(variant))
            return true;
    return false;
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
    if (!walk(root, splitComponents(normalized), 0, kind, out, other))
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
