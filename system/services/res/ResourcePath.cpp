#include "system/services/res/ResourcePath.h"

#include "foundation/Log.h"
#include "foundation/PathResolve.h"
#include "foundation/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <sys/stat.h>

namespace svc {

bool isAbsoluteResourceName(const std::string& name)
{
    return (!name.empty() && (name[0] == '/' || name[0] == '\\')) || (name.size() > 1 && name[1] == ':');
}

std::string makeResourcePath(const std::string& appFolder, const char* name)
{
    std::string path = appFolder;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (!path.empty() && path.back() != '/')
        path += '/';
    if (name) {
        std::string n = name;
        path = isAbsoluteResourceName(n) ? n : path + n;
    }
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

char* readWholeFile(const std::string& path, uint32_t& size, uint64_t maxBytes, std::string* problem)
{
    size = 0;
    std::string why;
    char* data = nullptr;
    FILE* f = nullptr;
    const std::string found = ph::resolveRegularFile(path, why);
    if (!found.empty())
        f = ph::fopenRegularFile(found, &why);
    struct stat st;
    if (f && ::fstat(::fileno(f), &st) != 0)
        why = std::strerror(errno);
    else if (f && uint64_t(st.st_size) > std::min<uint64_t>(maxBytes, UINT32_MAX - 1))
        why = limits::beyondLimit(uint64_t(st.st_size), maxBytes);
    else if (f) {
        const size_t n = size_t(st.st_size);
        data = static_cast<char*>(std::malloc(n + 1));
        if (data && std::fread(data, 1, n, f) == n) {
            data[n] = 0;
            size = uint32_t(n);
        } else {
            why = !data ? "does not fit in memory" : std::ferror(f) ? std::strerror(errno) : "shorter than its size";
            std::free(data);
            data = nullptr;
        }
    }
    if (f)
        std::fclose(f);
    // A missing file is the caller's to report, if at all.
    if (!data && !why.empty() && why != ph::kFileNotFound) {
        if (problem)
            *problem = why;
        else
            PH_LOG(0) << "File " << path << " not read: " << why;
    }
    return data;
}

}  // namespace svc
