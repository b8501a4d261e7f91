#include "foundation/ZipDirectory.h"

#include "foundation/InputLimits.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace ph {
namespace {

const uint32_t kEndSignature = 0x06054b50;         // end of central directory
const uint32_t kZip64LocatorSignature = 0x07064b50;
const uint32_t kZip64EndSignature = 0x06064b50;
const uint32_t kEntrySignature = 0x02014b50;       // central directory header
const uint64_t kEndSize = 22, kZip64LocatorSize = 20, kZip64EndSize = 56, kEntrySize = 46;
// How far back from the end minizip looks for the end record (its comment
// is at most this long).
const uint64_t kMaxCommentSearch = 0xffff;

uint64_t little(const uint8_t* p, int count)
{
    uint64_t v = 0;
    for (int i = count - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// The directory as minizip finds it: from the last zip64 locator within reach
// of the file's end when it leads to a zip64 end record, else from the last
// end record.
struct Directory {
    uint64_t end = 0;  // where the record that describes it starts; the directory ends there
    uint64_t size = 0;
    uint64_t entries = 0;
};

// The offset in `tail` of the last `signature` followed by `length` bytes in all; -1 if none.
int64_t lastRecord(const std::vector<uint8_t>& tail, uint32_t signature, uint64_t length)
{
    for (int64_t at = int64_t(tail.size()) - int64_t(length); at >= 0; --at)
        if (little(&tail[at], 4) == signature)
            return at;
    return -1;
}

bool findDirectory(const ZipBytes& bytes, uint64_t fileSize, Directory& dir)
{
    const uint64_t back = std::min(fileSize, kMaxCommentSearch + kEndSize);
    std::vector<uint8_t> tail(back);
    if (!bytes(fileSize - back, tail.data(), tail.size()))
        return false;
    const int64_t locator = lastRecord(tail, kZip64LocatorSignature, kZip64LocatorSize);
    uint8_t end64[kZip64EndSize];
    if (locator >= 0) {
        const uint64_t end64At = little(&tail[locator + 8], 8);
        if (bytes(end64At, end64, sizeof end64) && little(end64, 4) == kZip64EndSignature) {
            dir.end = end64At;
            dir.entries = little(end64 + 32, 8);
            dir.size = little(end64 + 40, 8);
            return true;
        }
    }
    const int64_t end = lastRecord(tail, kEndSignature, kEndSize);
    if (end < 0)
        return false;
    dir.end = fileSize - back + uint64_t(end);
    dir.entries = little(&tail[end + 10], 2);
    dir.size = little(&tail[end + 12], 4);
    return true;
}

}  // namespace

std::string zipDirectoryProblem(const ZipBytes& bytes, uint64_t size)
{
    Directory dir;
    if (!findDirectory(bytes, size, dir) || dir.size > dir.end)
        return std::string();
    if (dir.size > limits::kMaxWholeFileBytes)
        return "central directory of " + limits::beyondLimit(dir.size, limits::kMaxWholeFileBytes);
    std::vector<uint8_t> d(dir.size);
    if (!bytes(dir.end - dir.size, d.data(), d.size()))
        return std::string();
    // minizip walks on from header to header as long as it finds one (with a
    // count of 0 or 0xffff it does not stop at the count), so every header in
    // the directory is checked, and the count must be there.
    uint64_t at = 0;
    for (uint64_t i = 0;; ++i) {
        if (d.size() - at < 4 || little(&d[at], 4) != kEntrySignature) {
            if (i < dir.entries)
                return "entry " + std::to_string(i) + " of the central directory is not where its headers lead";
            break;
        }
        const uint64_t length = d.size() - at < kEntrySize ? kEntrySize
                                                            : kEntrySize + little(&d[at + 28], 2) +
                                                                  little(&d[at + 30], 2) + little(&d[at + 32], 2);
        if (length > d.size() - at)
            return "entry " + std::to_string(i) + " of the central directory claims " + std::to_string(length) +
                   " bytes, the directory has " + std::to_string(d.size() - at) + " left";
        at += length;
    }
    return std::string();
}

std::string zipFileDirectoryProblem(FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return std::string();
    const long size = std::ftell(file);
    const ZipBytes read = [file, size](uint64_t offset, void* out, size_t count) {
        return offset <= uint64_t(size) && count <= uint64_t(size) - offset &&
               std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(out, 1, count, file) == count;
    };
    return size > 0 ? zipDirectoryProblem(read, uint64_t(size)) : std::string();
}

}  // namespace ph
