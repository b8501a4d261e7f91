#pragma once
// The desktop services of this operating system that the application glue needs:
// the per-user folders (XDG), file copies, opening a file or address with the
// desktop's handler, running a program and waiting for it, and the facts for the
// start-up log lines. No engine types: plain strings in, plain results out.
#include <cstdint>
#include <string>
#include <vector>

namespace desktop {

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; no trailing
// '/'. Empty when neither can be formed. It may not exist yet.
std::string DataHome();

enum class UserDir { kDesktop, kDocuments };

// The user's desktop or documents folder, without a trailing '/': the entry of
// user-dirs.dirs in $XDG_CONFIG_HOME (or ~/.config) when present, else
// $HOME/Desktop or $HOME/Documents. Empty when it cannot be formed or is not an
// existing directory.
std::string GetUserDir(UserDir which);

// The value of `key` in the text of a user-dirs.dirs file ("$HOME/" expanded with
// `home`); empty when the key is missing or its value is malformed.
std::string ParseUserDirs(const std::string& text, const std::string& key, const std::string& home);

// mkdir with mode 0755; true when the directory exists afterwards.
bool MakeDirectory(const std::string& path);
// The directory and every missing folder above it (mode 0755); true when it
// exists afterwards, else false with the folder that failed and why.
bool MakeDirectories(const std::string& path, std::string* reason);

// Copies a regular file. The data goes to a temporary file beside the target that
// is then moved into place, so a failed copy never leaves a half-written target.
// With failIfExists an existing target is kept and the copy fails.
bool CopyFile(const std::string& source, const std::string& target, bool failIfExists);

// Hands a file or address to the desktop's handler (SDL_OpenURL). A plain path is
// turned into a file:// address first.
bool OpenUrl(const std::string& pathOrUrl);

// Runs `program` with argv = {program, arguments...} in the caller's environment
// and current folder and waits until it ends. The exit status, 128 + signal when
// a signal ended it, or -1 when it could not be started.
int RunAndWait(const std::string& program, const std::vector<std::string>& arguments);

// "Linux 6.1.0" style: kernel name and release from uname; "unknown" on failure.
std::string OperatingSystem();

// Total and available physical memory in KiB; false when it cannot be read.
bool MemoryKiB(uint64_t* total, uint64_t* available);

}  // namespace desktop
