#pragma once
#include "foundation/Data.h"
#include "foundation/String.h"

#include <string>

namespace ph {

// Zip archives over minizip. An archive handle is minizip's unzFile, kept as an
// opaque pointer so that no engine header depends on minizip.
using ArchiveHandle = void*;

// The entry named `path` ('\' read as '/', names compared without regard to case)
// as a new buffer with count 1, or null when it is missing, empty, cannot be read
// completely or fails its CRC, or when `key` is not empty (encrypted entries are
// not read).
Data<char>* readArchiveEntry(const ph::string& key, ArchiveHandle archive, const ph::string& path);

// An archive file on disk ('\' read as '/', found without regard to case),
// opened only when it is a regular file whose directory holds together
// (ZipDirectory.h). Null when nothing is there; null after the error line
// "Archive <path> not opened: <reason>" when it cannot be opened (not a regular
// file, a damaged directory, not a zip), the reason given in `problem` instead
// when the caller writes its own.
ArchiveHandle openArchiveFile(const ph::string& path, std::string* problem = nullptr);

// An archive whose bytes are `buffer` (read through a MemoryReader, which retains
// the buffer until the archive is closed); null when it is not a zip. `name`
// is what a refusal in the log calls it.
ArchiveHandle openArchiveInMemory(Data<char>* buffer, const ph::string& name);

// Closes the current entry, the archive and its stream. Null is ignored.
void closeArchiveHandle(ArchiveHandle archive);

}  // namespace ph
