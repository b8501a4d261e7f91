#pragma once
#include "foundation/RegularFile.h"
#include "foundation/String.h"

#include <string>

namespace ph {

// Paths from scripts and data were written for Windows: '\' separates folders and
// names match without regard to case. These map such a path onto this disk.

// '\' turned into '/'.
ph::string normalizePathSeparators(const ph::string& path);

// The on-disk path of the regular file the path names, looked up exactly first and
// then component by component without regard to case; empty when there is none.
// Directories and other non-regular files do not count. Folders whose names
// differ in case only count as one folder, up to 16 of them (PathResolve.cpp):
// a look-up reads each folder on its path once, whatever the names.
ph::string resolveExistingPath(const ph::string& path);

// The same, or empty with `reason` set to why there is none: "not a regular
// file" when the name resolves, the same way, to a FIFO, a device or a folder;
// "file not found" when nothing is there.
ph::string resolveRegularFile(const ph::string& path, std::string& reason);

// The same for a directory (a trailing '/' is allowed); empty when there is none.
ph::string resolveExistingDirectory(const ph::string& path);

// Where a file written under this path should go: the existing file when one
// resolves, else the resolved folder followed by the file name; the normalized
// path itself when its folder does not exist either.
ph::string resolvePathForWriting(const ph::string& path);

}  // namespace ph
