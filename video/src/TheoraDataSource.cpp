// Video playback library: memory and file data sources.
#include "video/src/TheoraDataSource.h"
#include "video/src/TheoraException.h"

#include "foundation/InputLimits.h"
#include "foundation/RegularFile.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

// The text of a refused movie file; a missing one is named alone.
std::string cannotOpen(const std::string& filename, const std::string& reason)
{
    std::string text = "Can't open video file: " + filename;
    // A missing file gives only "Can't open video file: a.ogv"; other reasons follow after a
    // colon.
    if (reason != ph::kFileNotFound)
        text += ": " + reason;
    return text;
}

// Size of an open stream, or -1 when it cannot be told or does not fit the
// 32-bit reads of the sources.
long streamSize(FILE* file)
{
    // Measures by seeking to the end, then returns to the start so that the first read begins at
    // byte 0.
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    long size = std::ftell(file);
    if (size < 0 || size > INT_MAX || std::fseek(file, 0, SEEK_SET) != 0)
        return -1;
    return size;
}

// A regular file that the sources' 32-bit positions can address, opened for
// reading; throws naming the file and the reason otherwise.
FILE* openMovieFile(const std::string& filename, long* size)
{
    std::string reason;
    FILE* file = ph::fopenRegularFile(filename, &reason);
    if (!file)
        THEORA_THROW(cannotOpen(filename, reason));
    *size = streamSize(file);
    // The caller never receives the stream when this throws, so it has to be closed here.
    if (*size < 0) {
        std::fclose(file);
        THEORA_THROW(cannotOpen(filename, "its size cannot be told or is beyond 2 GiB"));
    }
    return file;
}

}  // namespace

TheoraMemoryFileDataSource::TheoraMemoryFileDataSource(const std::string& filename) : mFilename(filename)
{
    long size = 0;
    FILE* file = openMovieFile(filename, &size);
    // Checked before allocating, so an oversized file costs no memory.
    if (uint64_t(size) > limits::kMaxWholeFileBytes) {
        std::fclose(file);
        THEORA_THROW(cannotOpen(filename, limits::beyondLimit(uint64_t(size), limits::kMaxWholeFileBytes)));
    }
    // An empty file still gets a one-byte array, so null means only that allocation failed. A
    // failed allocation and a short read both end in the same error.
    unsigned char* data = new (std::nothrow) unsigned char[size > 0 ? size : 1];
    if (!data || (size > 0 && std::fread(data, 1, size, file) != static_cast<size_t>(size))) {
        delete[] data;
        std::fclose(file);
        THEORA_THROW(cannotOpen(filename, "read error"));
    }
    std::fclose(file);
    // Members are set only after everything succeeded. The destructor does not run when a
    // constructor throws, so each failure path above frees its own array and stream.
    mData = data;
    mSize = static_cast<unsigned long>(size);
}

TheoraMemoryFileDataSource::TheoraMemoryFileDataSource(unsigned char* data, long size)
    : mFilename("memory"), mSize(size > 0 ? static_cast<unsigned long>(size) : 0), mData(data)
{
}

TheoraMemoryFileDataSource::~TheoraMemoryFileDataSource()
{
    delete[] mData;
}

int TheoraMemoryFileDataSource::read(void* output, int nBytes)
{
    // seek stores any position unchecked, so the pointer may lie past the end. Testing it first
    // keeps the unsigned subtraction below from wrapping to a huge count.
    if (nBytes <= 0 || mReadPointer >= mSize)
        return 0;
    unsigned long count = mSize - mReadPointer;
    // With 10 bytes held and the pointer at 8, a request for 4 copies 2, and the next one returns
    // 0.
    if (count > static_cast<unsigned long>(nBytes))
        count = static_cast<unsigned long>(nBytes);
    std::memcpy(output, mData + mReadPointer, count);
    mReadPointer += count;
    return static_cast<int>(count);
}

TheoraFileDataSource::TheoraFileDataSource(const std::string& filename) : mFilename(filename) {}

TheoraFileDataSource::~TheoraFileDataSource()
{
    if (mFilePtr)
        std::fclose(mFilePtr);
}

void TheoraFileDataSource::openFile()
{
    // Every call but tell goes through here, and only the first opens the file. If opening throws,
    // the pointer stays null and the next call tries again.
    if (mFilePtr)
        return;
    long size = 0;
    mFilePtr = openMovieFile(mFilename, &size);
    mSize = static_cast<unsigned long>(size);
}

int TheoraFileDataSource::read(void* output, int nBytes)
{
    // Opening comes before the count check, so even a request for no bytes can throw.
    openFile();
    if (nBytes <= 0)
        return 0;
    return static_cast<int>(std::fread(output, 1, static_cast<size_t>(nBytes), mFilePtr));
}

void TheoraFileDataSource::seek(unsigned long byteIndex)
{
    openFile();
    // fseek takes a signed long, and a larger value could turn negative in the cast. Where long
    // has 32 bits, 3000000000 becomes 2147483647.
    if (byteIndex > static_cast<unsigned long>(LONG_MAX))
        byteIndex = static_cast<unsigned long>(LONG_MAX);
    std::fseek(mFilePtr, static_cast<long>(byteIndex), SEEK_SET);
}

unsigned long TheoraFileDataSource::size()
{
    openFile();
    // The size measured at opening; later growth of the file is not seen.
    return mSize;
}

unsigned long TheoraFileDataSource::tell()
{
    // An unopened file is at position 0, so asking does not open it. A failed ftell also reports
    // 0.
    if (!mFilePtr)
        return 0;
    long at = std::ftell(mFilePtr);
    return at < 0 ? 0 : static_cast<unsigned long>(at);
}
