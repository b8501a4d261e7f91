#include "foundation/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ph {
namespace {

std::string describeErrno(int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return kFileNotFound;
    // A link that leads round to itself names something, but no file.
    if (error == ELOOP)
        return "not a regular file";
    return std::strerror(error);
}

void setReason(std::string* reason, std::string text)
{
    if (reason)
        *reason = std::move(text);
}

}  // namespace

int openRegularFile(const std::string& path, std::string* reason)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it is
    // cleared again once the handle is known to be a regular file.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        setReason(reason, describeErrno(errno));
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        setReason(reason, describeErrno(errno));
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        setReason(reason, "not a regular file");
        ::close(fd);
        return -1;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

FILE* fopenRegularFile(const std::string& path, std::string* reason)
{
    int fd = openRegularFile(path, reason);
    if (fd < 0)
        return nullptr;
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        setReason(reason, describeErrno(errno));
        ::close(fd);
    }
    return f;
}

std::string whyNotRegularFile(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return describeErrno(errno);
    return S_ISREG(st.st_mode) ? std::string() : std::string("not a regular file");
}

}  // namespace ph
