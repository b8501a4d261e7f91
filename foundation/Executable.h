#pragma once
#include <string>

namespace ph {

// The running program's file, from /proc/self/exe; empty when it cannot be read.
std::string executablePath();
// Its folder with a trailing '/' (the application folder); "./" when unknown.
std::string executableFolder();

}  // namespace ph
