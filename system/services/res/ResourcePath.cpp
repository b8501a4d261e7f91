/*
 * Builds '/'-separated paths from resource names and reads whole files into zero-terminated
 * blocks. readWholeFile() takes a finished path, such as makeResourcePath() gives, looks it up,
 * opens it and checks its size before allocating.
 */
#include "system/services/res/ResourcePath.h"

#include "foundation/Log.h"
#include "foundation/PathResolve.h"
#include "foundation/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace svc {

bool isAbsoluteResourceName(const std::string& name)
{
    return (!name.empty() && (name[0] == '/' || name[0] == '\\')) || (name.size() > 1 && name[1] == ':');
}

std::string makeResourcePath(const std::string& appFolder, const char* name)
{
    std::string path = appFolder;
    // Converted before the test below, so a folder ending in '\' doesn't get a second slash.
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

char* readWholeFile(const std::string& path, uint32_t& size, uint64_t maxBytes, std::string* refusal)
{
    // Stays 0 on every failure; it is set only after a full read.
    size = 0;
    auto refuse = [&](const std::string& why) {
        if (refusal)
            *refusal = why;
        else
            PH_LOG(0) << "File " << path << " not read: " << why;
    };
    std::string found = ph::resolveExistingPath(path);
    std::string why;
    FILE* f = found.empty() ? nullptr : ph::fopenRegularFile(found, &why);
    if (!f) {
        // A path naming something that is not a regular file (a FIFO, a
        // device, a folder) is refused aloud; a missing file is the caller's
        // to report.
        if (found.empty())
            why = ph::whyNotRegularFile(path);
        // Compared by its text, so this wording must stay the same as the one the foundation
        // functions give.
        if (why != "file not found")
            refuse(why);
        return nullptr;
    }
    char* data = nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) != 0) {
        refuse(std::strerror(errno));
    } else if (uint64_t(st.st_size) > std::min<uint64_t>(maxBytes, UINT32_MAX - 1)) {
        refuse(limits::beyondLimit(uint64_t(st.st_size), maxBytes));
    } else {
        // The check above keeps n + 1 within 32 bits. An empty file gives a one-byte block holding
        // just the zero, not null.
        size_t n = size_t(st.st_size);
        data = static_cast<char*>(std::malloc(n + 1));
        if (data && std::fread(data, 1, n, f) == n) {
            data[n] = 0;
            size = uint32_t(n);
        } else {
            // Reached after a failed malloc too, where freeing null does nothing.
            std::free(data);
            data = nullptr;
        }
    }
    std::fclose(f);
    return data;
}

}  // namespace svc
