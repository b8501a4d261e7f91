#pragma once
#include "foundation/Data.h"
#include "foundation/Pointer.h"
#include "foundation/Streams.h"
#include "foundation/String.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace ph {

// Reads one regular file on disk. Owns the open file and, once data() was asked
// for, a copy of the whole content that lives as long as the reader.
class FileReader : public IInputStream {
public:
    // Opens the file the path resolves to (see PathResolve.h). A path that names
    // no regular file leaves the reader without a file: isOpen() is false and
    // failure() says why.
    explicit FileReader(const ph::string& path);
    ~FileReader() override;

    bool isOpen() const { return file_ != nullptr; }
    // Why no file is open: "file not found", "not a regular file", or the
    // system's words. Empty when one is.
    const std::string& failure() const { return failure_; }

    uint32_t read(void* buffer, uint32_t count) override;
    uint32_t size() override { return size_; }
    bool seek(uint32_t position) override;
    // Null, after an error line, for a file beyond the limit of what is read
    // whole (InputLimits.h).
    const char* data() override;
    uint32_t tell() override;
    bool eof() override;

private:
    ph::string path_;  // as given, for error lines
    std::string failure_;
    FILE* file_ = nullptr;
    uint32_t size_ = 0;
    char* content_ = nullptr;
};

// Writes one file so that the file it replaces survives until the new content is
// complete: the bytes go to a temporary file beside the target (named as
// TempFiles.h says), which close() renames over it. Owns the temporary file until
// then. With the trailer flag set, close() first appends the CRC-32 of everything
// written (profiles), and a profile that the reader would refuse (beyond the
// limit on saves) is never committed: the write that would take it there fails,
// writes no more, and close() answers false, keeping the old file. A failure is
// logged as "cannot write file <path>: <reason>", the reason in the system's
// words (no space left, read-only file system, ...) or the reader's.
class FileWriter : public IOutputStream {
public:
    // A path whose folder does not exist, or that names a directory, leaves the
    // writer without a file: writes return 0, seeks false, close() false.
    explicit FileWriter(const ph::string& path);
    // Runs close() when it has not run yet.
    ~FileWriter() override;

    bool isOpen() const { return file_ != nullptr; }
    void setTrailer(bool on) { trailer_ = on; }
    bool hasTrailer() const { return trailer_; }

    uint32_t write(const void* buffer, uint32_t count) override;
    bool seek(int32_t offset) override;

    // Appends the trailer when the flag is set, then puts the file in place of the
    // target. True when the target now holds everything written; on any failure the
    // old target is left as it was. Later calls do nothing and repeat the answer.
    bool close();

private:
    bool appendTrailer();
    void fail(int error);
    void fail(const ph::string& reason);
    // A profile of `size` bytes, trailer included, would be refused when read
    // back: fails the writer and answers true.
    bool refusedAsProfile(uint64_t size);

    FILE* file_ = nullptr;
    bool trailer_ = false;
    bool failed_ = false;
    // The write position and the file's length, as the writes and seeks made them.
    uint64_t position_ = 0;
    uint64_t length_ = 0;
    ph::string failReason_;
    bool closed_ = false;
    bool closeResult_ = false;
    ph::string target_;
    ph::string tempPath_;
};

// Reads from a counted byte buffer, which it retains.
class MemoryReader : public IInputStream {
public:
    // A null buffer reads as empty.
    explicit MemoryReader(Data<char>* buffer);

    // All or nothing: a read that does not fit moves to the end and returns 0.
    uint32_t read(void* buffer, uint32_t count) override;
    uint32_t size() override { return buffer_->size; }
    bool seek(uint32_t position) override;
    const char* data() override { return buffer_->bytes; }
    uint32_t tell() override { return position_; }
    bool eof() override { return position_ >= buffer_->size; }

private:
    Pointer<Data<char>> buffer_;
    uint32_t position_ = 0;
};

}  // namespace ph
