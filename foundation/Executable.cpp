/*
 * Finds the running program's path through /proc/self/exe, and its folder by cutting that path
 * after the last slash.
 */
#include "foundation/Executable.h"

#include <climits>
#include <unistd.h>

namespace ph {

std::string executablePath()
{
    char buf[PATH_MAX];
    // readlink writes no terminating zero, so its result gives the string's length.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string executableFolder()
{
    const std::string path = executablePath();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

}  // namespace ph
