/*
 * Answers the application's questions about its surroundings with POSIX calls and SDL, holding no
 * state of its own, so calls need no order among themselves. Folder lookups start from environment
 * variables: GetUserDir finds the configuration folder, reads its text and lets ParseUserDirs
 * extract one entry, falling back to a fixed name under HOME. CopyFile fills a temporary file and
 * gives it the target's name as its last step. Failures come back as an empty string, false or -1,
 * and the small helpers at the top do the checking and the raw reading and writing.
 */
#include "platform/desktop/Desktop.h"

#include "foundation/RegularFile.h"
#include "foundation/TempFiles.h"

#include <SDL.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace desktop {
namespace {

// An unset variable and one set to nothing both come back empty, so callers need a single test.
std::string EnvValue(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// stat follows symbolic links, so a link to a folder counts as a folder.
bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Stops at one character so that the root "/" survives: "/a//" becomes "/a", and an empty path
// stays empty.
std::string StripTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Appends to `out`, which may hold part of the file when the result is false; GetUserDir parses
// the text only on true.
bool ReadWholeFile(const std::string& path, std::string* out)
{
    int fd = ph::openRegularFile(path);
    if (fd < 0)
        return false;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out->append(buf, static_cast<size_t>(n));
    ::close(fd);
    return n == 0;
}

// write may take fewer bytes than asked, so the loop advances past what was taken. On false, part
// of the data may already be written.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string DataHome()
{
    std::string home = EnvValue("XDG_DATA_HOME");
    if (home.empty() || home[0] != '/') {
        // The XDG rules ignore a relative value.
        std::string user = EnvValue("HOME");
        if (user.empty())
            return std::string();
        home = StripTrailingSlashes(user) + "/.local/share";
    }
    return StripTrailingSlashes(home);
}

// The first line holding the key decides, even when its value is malformed. With home "/home/u/",
// the line XDG_DESKTOP_DIR="$HOME/Desk/" gives "/home/u/Desk".
std::string ParseUserDirs(const std::string& text, const std::string& key, const std::string& home)
{
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        line = line.substr(start);
        // Requiring '=' right after the key keeps a longer name that merely begins with it from
        // matching.
        if (line.compare(0, key.size(), key) != 0 || line.size() <= key.size() || line[key.size()] != '=')
            continue;
        std::string value = line.substr(key.size() + 1);
        // The format is KEY="$HOME/path" or KEY="/abs/path"; anything else is ignored.
        if (value.size() < 2 || value.front() != '"')
            return std::string();
        size_t close = value.find('"', 1);
        if (close == std::string::npos)
            return std::string();
        value = value.substr(1, close - 1);
        // $HOME must end the value or be followed by '/', so "$HOMEX/a" is not expanded and, being
        // no absolute path, is rejected below.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
            value = StripTrailingSlashes(home) + value.substr(5);
        else if (value.empty() || value[0] != '/')
            return std::string();
        return StripTrailingSlashes(value);
    }
    return std::string();
}

std::string GetUserDir(UserDir which)
{
    std::string home = EnvValue("HOME");
    const char* key = which == UserDir::kDesktop ? "XDG_DESKTOP_DIR" : "XDG_DOCUMENTS_DIR";
    std::string config = EnvValue("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/')
        config = home.empty() ? std::string() : StripTrailingSlashes(home) + "/.config";
    std::string dir;
    std::string text;
    if (!config.empty() && ReadWholeFile(StripTrailingSlashes(config) + "/user-dirs.dirs", &text))
        dir = ParseUserDirs(text, key, home);
    // The fixed name is used only when no entry was obtained. An entry naming a folder that does
    // not exist is not replaced by it: the result is then empty.
    if (dir.empty() && !home.empty())
        dir = StripTrailingSlashes(home) + (which == UserDir::kDesktop ? "/Desktop" : "/Documents");
    return IsDirectory(dir) ? dir : std::string();
}

bool MakeDirectory(const std::string& path)
{
    if (path.empty())
        return false;
    if (::mkdir(path.c_str(), 0755) == 0)
        return true;
    return IsDirectory(path);
}

bool MakeDirectories(const std::string& path, std::string* reason)
{
    if (path.empty()) {
        if (reason)
            *reason = "no path";
        return false;
    }
    // Each component in turn, so that a missing parent is made first.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        if (!part.empty() && ::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            if (reason)
                *reason = "mkdir " + part + ": " + std::strerror(errno);
            return false;
        }
        if (end == std::string::npos)
            break;
    }
    // EEXIST was accepted above for files too, so this check tells whether the final path really
    // is a directory.
    if (IsDirectory(path))
        return true;
    if (reason)
        *reason = StripTrailingSlashes(path) + ": " + std::strerror(ENOTDIR);
    return false;
}

bool CopyFile(const std::string& source, const std::string& target, bool failIfExists)
{
    // An early way out that avoids copying for nothing; a target that appears later is still
    // caught by link() below.
    if (target.empty() || (failIfExists && ::access(target.c_str(), F_OK) == 0))
        return false;
    int in = ph::openRegularFile(source);
    if (in < 0)
        return false;
    std::string name;
    int out = ph::createTempBeside(target, name);
    if (out < 0) {
        ::close(in);
        return false;
    }
    struct stat st {};
    // Only the permission bits are carried over; set-user-ID, set-group-ID and sticky bits are
    // masked off.
    if (::fstat(in, &st) == 0)
        ::fchmod(out, st.st_mode & 0777);
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!WriteAll(out, buf, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    // close can report a write error that was delayed until now, so it has to succeed before the
    // file takes the target's name.
    if (::close(out) != 0)
        ok = false;
    if (ok) {
        if (failIfExists) {
            // link() refuses an existing name atomically, unlike rename().
            ok = ::link(name.c_str(), target.c_str()) == 0;
        } else {
            ok = ::rename(name.c_str(), target.c_str()) == 0;
        }
    }
    ::unlink(name.c_str());  // after a rename the temporary name is already gone
    return ok;
}

bool OpenUrl(const std::string& pathOrUrl)
{
    if (pathOrUrl.empty())
        return false;
    std::string url = pathOrUrl;
    size_t colon = url.find(':');
    // A colon counts as a scheme's end only from index 2 on and before the first slash. "mailto:x"
    // passes, while "/a:b" gets the file prefix because its slash comes first.
    bool hasScheme = colon != std::string::npos && colon > 1 && url.find('/') > colon;
    if (!hasScheme)
        url = "file://" + url;
    return SDL_OpenURL(url.c_str()) == 0;
}

int RunAndWait(const std::string& program, const std::vector<std::string>& arguments)
{
    // Checked first: not every posix_spawn reports a missing program (the child
    // may only exit with 127).
    if (program.empty() || !IsRegularFile(program) || ::access(program.c_str(), X_OK) != 0)
        return -1;
    std::vector<char*> argv;
    // Room for the program name and the closing null. The pointers borrow the strings' own
    // storage, which outlives the spawn call.
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A program ended by SIGKILL (9) gives 137, which looks the same as one that exited with 137
    // itself.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

std::string OperatingSystem()
{
    struct utsname u {};
    if (::uname(&u) != 0)
        return "unknown";
    return std::string(u.sysname) + " " + u.release;
}

bool MemoryKiB(uint64_t* total, uint64_t* available)
{
    struct sysinfo si {};
    if (::sysinfo(&si) != 0)
        return false;
    // sysinfo counts memory in blocks of mem_unit bytes. Widening to 64 bits before multiplying
    // avoids overflow where the counts are 32-bit: 1,048,576 blocks of 4096 bytes give 4,194,304
    // KiB.
    uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    if (total)
        *total = static_cast<uint64_t>(si.totalram) * unit / 1024;
    if (available)
        *available = static_cast<uint64_t>(si.freeram) * unit / 1024;
    return true;
}

}  // namespace desktop
