#pragma once
#include "foundation/Streams.h"
#include "foundation/String.h"

namespace ph {

// Every file access of the engine. A relative path is the root followed directly
// by the path; an absolute one is used as given. Paths follow PathResolve.h: '\'
// is read as '/', a miss is looked up again without regard to case, and only
// regular files exist. Streams come back with one reference, owned by the caller.
class FileSystem {
public:
    // The process-wide file system (a FileSystemImpl), built on first use.
    static FileSystem* instance();

    virtual ~FileSystem() = default;

    virtual bool exists(const ph::string& path, bool absolute = false);
    // Deletes the file when it exists; reports nothing.
    virtual void remove(const ph::string& path, bool absolute = false);
    // Null, after the error line "file not found " + path when there is no such
    // file, or "cannot read file " + path + ": " + the reason when the path names
    // something else ("not a regular file": a FIFO, a device, a folder) or the
    // open fails. A FIFO is never waited on.
    virtual IInputStream* openForReading(const ph::string& path, bool absolute = false);
    // Always a FileWriter; one whose file could not be created writes nothing.
    virtual IOutputStream* openForWriting(const ph::string& path, bool absolute = false);
    // Archives are served by FileSystemImpl only.
    virtual bool openArchive(const ph::string& path, const ph::string& key, bool nested);
    virtual bool isArchiveOpen();
    virtual void closeArchive();

    // Set once by the application: its folder, with '/' separators and a trailing '/'.
    void setRoot(const ph::string& root) { root_ = root; }
    const ph::string& root() const { return root_; }
    ph::string fullPath(const ph::string& path, bool absolute) const;

protected:
    ph::string root_;
};

// The file system with one mountable zip archive. While an archive is mounted,
// every read comes from it and the disk is not consulted for reading; exists,
// remove and writing always use the disk. Owns the archive handle.
class FileSystemImpl : public FileSystem {
public:
    FileSystemImpl() = default;
    ~FileSystemImpl() override;
    FileSystemImpl(const FileSystemImpl&) = delete;
    FileSystemImpl& operator=(const FileSystemImpl&) = delete;

    IInputStream* openForReading(const ph::string& path, bool absolute = false) override;
    // Mounts the zip at root + path, replacing any mounted one. Nested: the archive
    // is the entry of that zip named like the path, read with the key reversed.
    bool openArchive(const ph::string& path, const ph::string& key, bool nested) override;
    bool isArchiveOpen() override { return archive_ != nullptr; }
    void closeArchive() override;

private:
    void* archive_ = nullptr;  // minizip unzFile
    ph::string key_;
};

}  // namespace ph
