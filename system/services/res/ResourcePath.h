#pragma once
#include "foundation/InputLimits.h"

#include <cstdint>
#include <string>

namespace svc {

// A name is absolute when it begins with '/' or '\' or its second character
// is ':' (a drive letter, kept for names written on Windows).
bool isAbsoluteResourceName(const std::string& name);

// The path of a resource name: the application folder itself for null, an
// absolute name unchanged, anything else appended to the folder. Every '\'
// becomes '/'. A folder without a final '/' gets one.
std::string makeResourcePath(const std::string& appFolder, const char* name);

// Reads a whole regular file, found without regard to case where the exact
// path misses, into a malloc'd block of size + 1 bytes whose last byte is 0
// (the caller frees it with std::free). Null when there is none or it cannot
// be read whole. A file of more than `maxBytes`, or a path that names no
// regular file (a FIFO, a device, a folder), is not read: its error line is
// written, or the reason given in `refusal` when the caller writes its own.
// The file is opened only as a regular file, so a FIFO put in its place after
// the look-up never blocks the read.
char* readWholeFile(const std::string& path, uint32_t& size, uint64_t maxBytes = limits::kMaxWholeFileBytes,
                    std::string* refusal = nullptr);

}  // namespace svc
