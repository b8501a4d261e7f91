#include "system/services/res/ResourcePath.h"

#include "foundation/Log.h"
#include "foundation/PathResolve.h"

#include <algorithm>
#include <cstdio>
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

char* readWholeFile(const std::string& path, uint32_t& size, uint64_t maxBytes, std::string* tooLarge)
{
    size = 0;
    std::string found = ph::resolveExistingPath(path);
    if (found.empty())
        return nullptr;
    FILE* f = std::fopen(found.c_str(), "rb");
    if (!f)
        return nullptr;
    char* data = nullptr;
    struct stat st;
    const bool regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    if (regular && uint64_t(st.st_size) > std::min<uint64_t>(maxBytes, UINT32_MAX - 1)) {
        const std::string why = limits::beyondLimit(uint64_t(st.st_size), maxBytes);
        if (tooLarge)
            *tooLarge = why;
        else
            PH_LOG(0) << "File " << path << " not read: " << why;
    } else if (regular) {
        size_t n = size_t(st.st_size);
        data = static_cast<char*>(std::malloc(n + 1));
        if (data && std::fread(data, 1, n, f) == n) {
            data[n] = 0;
            size = uint32_t(n);
        } else {
            std::free(data);
            data = nullptr;
        }
    }
    std::fclose(f);
    return data;
}

}  // namespace svc
