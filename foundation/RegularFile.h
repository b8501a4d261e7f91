#pragma once
// Opening a game file for reading. Game files are untrusted: a path may name a
// FIFO (whose open blocks until a writer comes), a device that never ends, or a
// folder. Only regular files are opened, and the check is made on the opened
// handle itself, so a file swapped between a look-up and the open is caught too.
#include <cstdio>
#include <string>

namespace ph {

// The reason given when nothing is at a path.
constexpr char kFileNotFound[] = "file not found";

// A read-only descriptor (close-on-exec, blocking reads) of the regular file at
// `path`, or -1 with `reason` set: "file not found", "not a regular file", or the
// system's words for any other failure (permission denied, ...).
int openRegularFile(const std::string& path, std::string* reason = nullptr);

// The same as a stdio stream opened "rb"; null with `reason` set.
FILE* fopenRegularFile(const std::string& path, std::string* reason = nullptr);

// Why the path names no readable regular file, without opening it: "file not
// found", "not a regular file", or the system's words. Empty when it names one.
std::string whyNotRegularFile(const std::string& path);

}  // namespace ph
