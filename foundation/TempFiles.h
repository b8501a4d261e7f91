#pragma once
#include <string>

#include <sys/types.h>

namespace ph {

// The temporary files that saves write beside the file they replace. Every
// one is named "<target>.tmp<pid>-<n>", so the files of a process that died
// in the middle of a save are known by its pid and removed at the next start.

// Creates a new, empty temporary file beside `target` (never reusing a name
// that exists) and returns its descriptor, its name in `tempPath`; -1 with
// errno set when none can be made.
int createTempBeside(const std::string& target, std::string& tempPath);

// Replaces the file at `path` by `content`: written to a temporary file beside
// it, flushed to the disk and renamed over it, keeping the old file's
// permissions. False with the system's reason (strerror) in `reason` when any
// step fails; the old file is then as it was and the temporary file is gone.
bool replaceFileContent(const std::string& path, const std::string& content, std::string& reason);

// The pid in a temporary name of the scheme above; false for any other name.
bool tempFileOwner(const std::string& fileName, pid_t& pid);

// Removes from `folder` and its sub-folders (a few levels down, symbolic
// links not followed) the temporary files whose process is no longer running.
// Every other file is left alone. Returns how many were removed.
int removeStaleTempFiles(const std::string& folder);

}  // namespace ph
