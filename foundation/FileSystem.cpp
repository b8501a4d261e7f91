/*
 * Turns engine paths into disk files or entries of one mounted zip archive. The base class works
 * on disk through path resolution and the file streams, while FileSystemImpl sends reads to the
 * archive as long as its handle is non-null. Mounting sets that handle and the key later reads
 * use; closing nulls the handle, which returns reads to disk.
 */
#include "foundation/FileSystem.h"

#include "foundation/FileStreams.h"
#include "foundation/Log.h"
#include "foundation/PathResolve.h"
#include "foundation/StringUtils.h"
#include "foundation/ZipArchive.h"

#include <cstdio>

namespace ph {

FileSystem* FileSystem::instance()
{
    static FileSystemImpl fileSystem;
    return &fileSystem;
}

ph::string FileSystem::fullPath(const ph::string& path, bool absolute) const
{
    // No separator is inserted: root "data/" and path "a.png" give "data/a.png".
    return absolute ? path : root_ + path;
}

bool FileSystem::exists(const ph::string& path, bool absolute)
{
    return !resolveExistingPath(fullPath(path, absolute)).empty();
}

void FileSystem::remove(const ph::string& path, bool absolute)
{
    // Deletes under the resolved name, since the case on disk may differ from the path given.
    ph::string resolved = resolveExistingPath(fullPath(path, absolute));
    if (!resolved.empty())
        std::remove(resolved.c_str());
}

IInputStream* FileSystem::openForReading(const ph::string& path, bool absolute)
{
    auto* reader = new FileReader(fullPath(path, absolute));
    if (!reader->isOpen()) {
        // "file not found" only when nothing is there: a FIFO, a device or a
        // folder under that name is named as what it is.
        if (reader->failure() == kFileNotFound)
            PH_LOG(0) << kFileNotFound << " " << path;
        else
            PH_LOG(0) << "cannot read file " << path << ": " << reader->failure();
        reader->Release();
        return nullptr;
    }
    return reader;
}

IOutputStream* FileSystem::openForWriting(const ph::string& path, bool absolute)
{
    return new FileWriter(fullPath(path, absolute));
}

bool FileSystem::openArchive(const ph::string&, const ph::string&, bool) { return false; }

bool FileSystem::isArchiveOpen() { return false; }

void FileSystem::closeArchive() {}

FileSystemImpl::~FileSystemImpl() { closeArchive(); }

IInputStream* FileSystemImpl::openForReading(const ph::string& path, bool absolute)
{
    if (!archive_)
        return FileSystem::openForReading(path, absolute);
    // The path is the entry name as given: neither the root nor `absolute` plays a part here.
    Data<char>* entry = readArchiveEntry(key_, archive_, path);
    if (!entry)
        return nullptr;
    auto* reader = new MemoryReader(entry);
    // The reader retains the entry, so dropping this reference leaves the reader as its owner.
    entry->Release();
    return reader;
}

bool FileSystemImpl::openArchive(const ph::string& path, const ph::string& key, bool nested)
{
    // One archive at a time: a new mount must not leak the old handle.
    closeArchive();
    key_ = key;
    ph::string full = fullPath(path, false);
    if (!nested) {
        archive_ = openArchiveFile(full);
        return isArchiveOpen();
    }
    ArchiveHandle outer = openArchiveFile(full);
    if (!outer)
        return false;
    // Only the outer zip takes the reversed key: with "abc" it is read using "cba", and later
    // reads of the inner one use "abc" from key_.
    ph::string outerKey = key;
    reverseString(outerKey);
    Data<char>* inner = readArchiveEntry(outerKey, outer, path);
    closeArchiveHandle(outer);
    if (!inner)
        return false;
    archive_ = openArchiveInMemory(inner, path + " inside " + full);
    inner->Release();
    return isArchiveOpen();
}

void FileSystemImpl::closeArchive()
{
    closeArchiveHandle(archive_);
    // Null means unmounted, so a second close or a failed mount finds no stale handle.
    archive_ = nullptr;
}

}  // namespace ph
