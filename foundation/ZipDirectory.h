#pragma once
// Checks a zip's central directory before minizip reads it. minizip trusts the
// lengths in each entry's header: it reads a declared extra field four bytes
// at a time, a seek and a read each, even past the end of the file, so a
// 500-byte pack with a damaged header costs a quarter of a million system
// calls each time an entry is looked up. Once every header is known to end
// inside the directory, minizip's work is bounded by the directory's size.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace ph {

// Copies `count` bytes at `offset` of the zip into `out`; false past its end.
using ZipBytes = std::function<bool(uint64_t offset, void* out, size_t count)>;

// Why the directory of a zip of `size` bytes cannot be read safely: a header
// that runs past the end of the directory, or a directory larger than the
// limit on what is read whole. Empty when it holds together, and when there is
// no directory to find (minizip refuses such a file itself).
std::string zipDirectoryProblem(const ZipBytes& bytes, uint64_t size);

// The same for an open zip file (one that cannot be read has no problem here:
// minizip cannot open it either). Leaves the file's position anywhere.
std::string zipFileDirectoryProblem(FILE* file);

}  // namespace ph
