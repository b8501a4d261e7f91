/*
 * Replaces files by way of a temporary file and a rename, and clears away the temporary files that
 * dead processes left behind. replaceFileContent gets its file from createTempBeside;
 * removeStaleTempFiles walks the folders with cleanFolder, which asks tempFileOwner whose file a
 * name is. The name is the only record of the owner, so the form that createTempBeside builds and
 * the one that tempFileOwner reads must change together.
 */
#include "foundation/TempFiles.h"

#include "foundation/Log.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ph {
namespace {

const char kMarker[] = ".tmp";
// Saves go at most this deep below the folder that is cleaned.
const int kMaxDepth = 4;

bool allDigits(const std::string& s, size_t begin, size_t end)
{
    if (begin >= end)
        return false;
    for (size_t i = begin; i < end; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// Alive, or not ours to judge (EPERM: someone else's live process).
bool processRunning(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

bool writeAll(int fd, const std::string& content)
{
    size_t done = 0;
    while (done < content.size()) {
        ssize_t w = ::write(fd, content.data() + done, content.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        // A write may take only part of the block, hence the loop; a result of 0 counts as failure
        // so that it cannot spin forever.
        if (w <= 0)
            return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

int cleanFolder(const std::string& folder, int depth)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name;
        struct stat st;
        // lstat describes a link itself, so a link is neither folder nor regular file below and is
        // neither followed nor removed.
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        // tempFileOwner fills this before the later tests read it. This process's own files are
        // passed over, as a save may be using them.
        pid_t pid = 0;
        if (S_ISDIR(st.st_mode)) {
            if (depth < kMaxDepth)
                removed += cleanFolder(path, depth + 1);
        } else if (S_ISREG(st.st_mode) && tempFileOwner(name, pid) && pid != ::getpid() && !processRunning(pid) &&
                   ::unlink(path.c_str()) == 0) {
            ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}

}  // namespace

int createTempBeside(const std::string& target, std::string& tempPath)
{
    static std::atomic<unsigned> serial{0};
    const std::string prefix = target + kMarker + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = prefix + std::to_string(++serial);
        // O_EXCL makes the open fail with EEXIST on a taken name, such as one left by an earlier
        // process with the same pid; the next serial is then tried.
        int fd = ::open(tempPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    const int error = errno;
    tempPath.clear();
    errno = error;
    return -1;
}

bool replaceFileContent(const std::string& path, const std::string& content, std::string& reason)
{
    std::string temp;
    int fd = createTempBeside(path, temp);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    // A new target has no mode to copy and keeps what the umask leaves of 0666.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
    // The first failing step's errno is the reason; on disk before the rename,
    // so the name never points at a half-written file.
    bool ok = writeAll(fd, content) && ::fsync(fd) == 0;
    // Saved before close, which can overwrite errno. A failing close replaces the reason only if
    // all went well so far.
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // Both names are in one folder, so the rename stays within a file system and swaps the file in
    // one step.
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        reason = std::strerror(error);
    }
    return ok;
}

bool tempFileOwner(const std::string& fileName, pid_t& pid)
{
    // In "save.dat.tmp4321-7" the dash is at 16 and the marker at 8, so the pid is the 4 digits
    // from 12. Searching from the end lets the target's own name contain dashes or ".tmp".
    const size_t dash = fileName.rfind('-');
    const size_t marker = fileName.rfind(kMarker, dash);
    if (dash == std::string::npos || marker == std::string::npos || marker == 0)
        return false;
    const size_t digits = marker + sizeof kMarker - 1;
    // At most 9 digits keeps the pid within 32 bits, so stol cannot throw.
    if (!allDigits(fileName, digits, dash) || !allDigits(fileName, dash + 1, fileName.size()) || dash - digits > 9)
        return false;
    pid = static_cast<pid_t>(std::stol(fileName.substr(digits, dash - digits)));
    // Zero is refused because kill(0, 0) asks about the caller's own process group, not about one
    // process.
    return pid > 0;
}

int removeStaleTempFiles(const std::string& folder)
{
    if (folder.empty())
        return 0;
    const int removed = cleanFolder(folder, 0);
    if (removed > 0) {
        PH_LOG(1) << "Removed " << removed << " temporary files of interrupted saves under " << folder;
    }
    return removed;
}

}  // namespace ph
