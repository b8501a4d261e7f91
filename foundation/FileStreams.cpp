/*
 * Reads and writes files through C stdio, and reads memory buffers through similar calls. A
 * FileReader opens and measures its file at construction and keeps a failure text if that does not
 * work. A FileWriter fills a temporary file beside the target; close adds the optional checksum,
 * syncs, and renames the file over the target. Its first failure stops further writes, and the old
 * target then stays in place. A MemoryReader keeps a position within a counted buffer.
 */
#include "foundation/FileStreams.h"

#include "foundation/InputLimits.h"
#include "foundation/Log.h"
#include "foundation/PathResolve.h"
#include "foundation/ProfileReader.h"
#include "foundation/RegularFile.h"
#include "foundation/TempFiles.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <limits>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ph {

// ---- FileReader ----

FileReader::FileReader(const ph::string& path) : path_(path)
{
    const ph::string resolved = resolveRegularFile(path, failure_);
    if (resolved.empty())
        return;
    // Resolution and open are two steps: the open checks its handle again.
    FILE* f = fopenRegularFile(resolved, &failure_);
    if (!f)
        return;
    if (std::fseek(f, 0, SEEK_END) != 0) {
        failure_ = std::strerror(errno);
        std::fclose(f);
        return;
    }
    long end = std::ftell(f);
    // Sizes are kept in 32 bits, so 4294967295 bytes is the longest file accepted.
    if (end < 0 || static_cast<unsigned long>(end) > std::numeric_limits<uint32_t>::max()) {
        failure_ = "larger than 4 GiB";
        std::fclose(f);
        return;
    }
    // Measuring left the position at the end; the first read must start at byte 0.
    std::fseek(f, 0, SEEK_SET);
    file_ = f;
    size_ = static_cast<uint32_t>(end);
}

FileReader::~FileReader()
{
    delete[] content_;
    if (file_)
        std::fclose(file_);
}

uint32_t FileReader::read(void* buffer, uint32_t count)
{
    if (!file_ || count == 0)
        return 0;
    return static_cast<uint32_t>(std::fread(buffer, 1, count, file_));
}

bool FileReader::seek(uint32_t position)
{
    return file_ && std::fseek(file_, static_cast<long>(position), SEEK_SET) == 0;
}

const char* FileReader::data()
{
    // The content is loaded once and belongs to the reader, so the pointer ends with the reader.
    if (content_)
        return content_;
    if (!file_ || size_ == 0)
        return nullptr;
    if (size_ > limits::kMaxWholeFileBytes) {
        PH_LOG(0) << "File " << path_ << " not read: " << limits::beyondLimit(size_, limits::kMaxWholeFileBytes);
        return nullptr;
    }
    // The block holds exactly size_ bytes, with no terminating zero.
    char* block = new (std::nothrow) char[size_];
    if (!block)
        return nullptr;
    // The position is saved and put back below, so data() can be called between reads without
    // moving them.
    long saved = std::ftell(file_);
    bool complete = std::fseek(file_, 0, SEEK_SET) == 0 && std::fread(block, 1, size_, file_) == size_;
    std::clearerr(file_);
    std::fseek(file_, saved < 0 ? 0 : saved, SEEK_SET);
    // A file that shrank since it was opened has no whole content to give.
    if (!complete) {
        delete[] block;
        return nullptr;
    }
    content_ = block;
    return content_;
}

uint32_t FileReader::tell()
{
    if (!file_)
        return 0;
    long pos = std::ftell(file_);
    return pos < 0 ? 0 : static_cast<uint32_t>(pos);
}

// Becomes true only after a read tried to go past the end; reading exactly the last byte does not
// set it.
bool FileReader::eof() { return file_ && std::feof(file_) != 0; }

// ---- FileWriter ----

FileWriter::FileWriter(const ph::string& path)
{
    target_ = resolvePathForWriting(path);
    struct stat st;
    bool targetExists = ::stat(target_.c_str(), &st) == 0;
    // The final rename would replace a device or pipe with an ordinary file, so such targets are
    // refused.
    if (targetExists && !S_ISREG(st.st_mode)) {
        PH_LOG(0) << "cannot write file " << path << ": not a regular file";
        return;
    }
    // A fresh name beside the target, so the rename stays within one file system.
    int fd = createTempBeside(target_, tempPath_);
    if (fd < 0) {
        PH_LOG(0) << "cannot write file " << path << ": " << std::strerror(errno);
        return;
    }
    // A replaced file keeps its permissions.
    if (targetExists)
        ::fchmod(fd, st.st_mode & 07777);
    // The mode includes reading because appendTrailer reads the content back.
    file_ = ::fdopen(fd, "w+b");
    if (!file_) {
        // close and unlink may change errno, so it is saved for the message.
        const int error = errno;
        ::close(fd);
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
        PH_LOG(0) << "cannot write file " << path << ": " << std::strerror(error);
    }
}

FileWriter::~FileWriter() { close(); }

// A zero errno would read as success, so it is reported as EIO.
void FileWriter::fail(int error) { fail(ph::string(std::strerror(error ? error : EIO))); }

void FileWriter::fail(const ph::string& reason)
{
    // The first failure is the reason; later ones follow from it.
    if (!failed_)
        failReason_ = reason;
    failed_ = true;
}

bool FileWriter::refusedAsProfile(uint64_t size)
{
    // The size limit applies only to files that get a trailer.
    const std::string refusal = trailer_ ? profileRefusal(size) : std::string();
    if (refusal.empty())
        return false;
    fail(refusal + " on saves (the game would not read it back)");
    return true;
}

uint32_t FileWriter::write(const void* buffer, uint32_t count)
{
    // After a failure the new file will not replace the old one: nothing more
    // goes into it.
    if (!file_ || closed_ || failed_ || count == 0)
        return 0;
    const uint64_t end = position_ + count;
    // Counts the four trailer bytes ahead of time. Overwriting does not grow the file: with length
    // 100 and position 10, writing 20 bytes checks 104.
    if (refusedAsProfile(std::max(length_, end) + 4))
        return 0;
    if (std::fwrite(buffer, 1, count, file_) != count) {
        fail(errno);
        return 0;
    }
    position_ = end;
    length_ = std::max(length_, end);
    return count;
}

bool FileWriter::seek(int32_t offset)
{
    if (!file_ || closed_ || std::fseek(file_, offset, SEEK_CUR) != 0)
        return false;
    // The offset is relative and may be negative, hence the signed sum: position 100 with offset
    // -40 becomes 60.
    position_ = uint64_t(int64_t(position_) + offset);
    return true;
}

bool FileWriter::appendTrailer()
{
    if (std::fseek(file_, 0, SEEK_END) != 0)
        return false;
    long length = std::ftell(file_);
    if (length < 0)
        return false;
    // An empty file gets no trailer and still counts as success.
    if (length == 0)
        return true;
    if (refusedAsProfile(uint64_t(length) + 4))
        return false;
    if (std::fseek(file_, 0, SEEK_SET) != 0)
        return false;
    // The checksum is taken from the finished file, since a seek may have let later writes replace
    // earlier bytes.
    uLong crc = ::crc32(0L, Z_NULL, 0);
    char chunk[16384];
    long left = length;
    while (left > 0) {
        size_t want = left < static_cast<long>(sizeof chunk) ? static_cast<size_t>(left) : sizeof chunk;
        if (std::fread(chunk, 1, want, file_) != want)
            return false;
        crc = ::crc32(crc, reinterpret_cast<const Bytef*>(chunk), static_cast<uInt>(want));
        left -= static_cast<long>(want);
    }
    // C stdio needs a positioning call between reading and writing on the same stream.
    if (std::fseek(file_, 0, SEEK_END) != 0)
        return false;
    // Lowest byte first: a checksum of 0x11223344 is stored as 44 33 22 11.
    unsigned char bytes[4] = {static_cast<unsigned char>(crc), static_cast<unsigned char>(crc >> 8),
                              static_cast<unsigned char>(crc >> 16), static_cast<unsigned char>(crc >> 24)};
    return std::fwrite(bytes, 1, 4, file_) == 4;
}

bool FileWriter::close()
{
    // Later calls, including the destructor's, return the first result and do no work.
    if (closed_)
        return closeResult_;
    closed_ = true;
    if (!file_)
        return closeResult_ = false;
    // If appendTrailer already recorded a size refusal, this fail leaves that reason in place.
    if (trailer_ && !failed_ && !appendTrailer())
        fail(errno);
    if (std::fflush(file_) != 0 || std::ferror(file_))
        fail(errno);
    // On disk before the rename, so the name never points at a half-written file.
    if (!failed_ && ::fsync(::fileno(file_)) != 0)
        fail(errno);
    // Runs after a failure too, so the handle is released, and an error reported here still
    // prevents the rename.
    if (std::fclose(file_) != 0)
        fail(errno);
    file_ = nullptr;
    if (!failed_ && std::rename(tempPath_.c_str(), target_.c_str()) != 0)
        fail(errno);
    if (failed_) {
        ::unlink(tempPath_.c_str());
        PH_LOG(0) << "cannot write file " << target_ << ": " << failReason_;
        return closeResult_ = false;
    }
    return closeResult_ = true;
}

// ---- MemoryReader ----

MemoryReader::MemoryReader(Data<char>* buffer)
{
    if (buffer) {
        buffer_ = buffer;
    } else {
        // A null buffer is replaced by an empty one, so read and seek need no null check. The
        // creating reference is given up only once buffer_ holds the object.
        Data<char>* empty = new Data<char>(0);
        buffer_ = empty;
        empty->Release();
    }
}

uint32_t MemoryReader::read(void* buffer, uint32_t count)
{
    if (count == 0)
        return 0;
    uint32_t total = buffer_->size;
    // Written as a subtraction: position + count could wrap around.
    if (position_ > total || count > total - position_) {
        // A request beyond the remaining bytes gives nothing, not a part: with 10 bytes, position
        // 8 and count 5, it returns 0 and moves to 10.
        position_ = total;
        return 0;
    }
    std::memcpy(buffer, buffer_->bytes + position_, count);
    position_ += count;
    return count;
}

bool MemoryReader::seek(uint32_t position)
{
    // A position equal to the size is allowed and means the end.
    if (position > buffer_->size)
        return false;
    position_ = position;
    return true;
}

}  // namespace ph
