#include "foundation/ZipArchive.h"

#include "foundation/FileStreams.h"
#include "foundation/InputLimits.h"
#include "foundation/Log.h"
#include "foundation/PathResolve.h"
#include "foundation/RegularFile.h"
#include "foundation/ZipDirectory.h"

#include <minizip/unzip.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace ph {
namespace {

// minizip's unzLocateFile: 2 compares names without regard to case, as on Windows.
const int kCaseInsensitive = 2;

// Stream callbacks that let minizip read an archive from a MemoryReader.
voidpf ZCALLBACK memoryOpen(voidpf, const char* filename, int)
{
    // minizip hands back the buffer given to unzOpen2 in place of a file name.
    auto* buffer = reinterpret_cast<Data<char>*>(const_cast<char*>(filename));
    return static_cast<IInputStream*>(new MemoryReader(buffer));
}

uLong ZCALLBACK memoryRead(voidpf, voidpf stream, void* buf, uLong size)
{
    if (size > std::numeric_limits<uint32_t>::max())
        return 0;
    return static_cast<IInputStream*>(stream)->read(buf, static_cast<uint32_t>(size));
}

long ZCALLBACK memoryTell(voidpf, voidpf stream)
{
    return static_cast<long>(static_cast<IInputStream*>(stream)->tell());
}

long ZCALLBACK memorySeek(voidpf, voidpf stream, uLong offset, int origin)
{
    auto* in = static_cast<IInputStream*>(stream);
    uint64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = in->tell(); break;
    case ZLIB_FILEFUNC_SEEK_END: base = in->size(); break;
    default: return -1;
    }
    uint64_t target = base + offset;
    // A failed seek is reported, so that minizip does not read from the wrong place.
    if (target > std::numeric_limits<uint32_t>::max() || !in->seek(static_cast<uint32_t>(target)))
        return -1;
    return 0;
}

int ZCALLBACK memoryClose(voidpf, voidpf stream)
{
    static_cast<IInputStream*>(stream)->Release();
    return 0;
}

int ZCALLBACK memoryError(voidpf, voidpf) { return 0; }

// Stream callbacks over a zip file opened before minizip sees it, so that the
// file minizip reads is the regular file that was checked. The file comes in
// as the callbacks' opaque value; minizip closes it with the archive.
voidpf ZCALLBACK diskOpen(voidpf file, const void*, int) { return file; }

uLong ZCALLBACK diskRead(voidpf, voidpf stream, void* buf, uLong size)
{
    return static_cast<uLong>(std::fread(buf, 1, size, static_cast<FILE*>(stream)));
}

ZPOS64_T ZCALLBACK diskTell(voidpf, voidpf stream)
{
    const off_t at = ::ftello(static_cast<FILE*>(stream));
    return at < 0 ? ZPOS64_T(-1) : ZPOS64_T(at);
}

long ZCALLBACK diskSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    int whence = SEEK_SET;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: whence = SEEK_SET; break;
    case ZLIB_FILEFUNC_SEEK_CUR: whence = SEEK_CUR; break;
    case ZLIB_FILEFUNC_SEEK_END: whence = SEEK_END; break;
    default: return -1;
    }
    if (offset > ZPOS64_T(std::numeric_limits<off_t>::max()))
        return -1;
    return ::fseeko(static_cast<FILE*>(stream), static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}

int ZCALLBACK diskClose(voidpf, voidpf stream) { return std::fclose(static_cast<FILE*>(stream)); }

int ZCALLBACK diskError(voidpf, voidpf stream) { return std::ferror(static_cast<FILE*>(stream)); }

}  // namespace

Data<char>* readArchiveEntry(const ph::string& key, ArchiveHandle archive, const ph::string& path)
{
    unzFile zip = static_cast<unzFile>(archive);
    if (!zip)
        return nullptr;
    ph::string name = normalizePathSeparators(path);
    if (unzLocateFile(zip, name.c_str(), kCaseInsensitive) != UNZ_OK)
        return nullptr;
    if (!key.empty())
        return nullptr;
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return nullptr;
    unz_file_info info;
    if (unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size == 0) {
        unzCloseCurrentFile(zip);
        return nullptr;
    }
    // The size comes from the archive: checked before the buffer is made.
    if (info.uncompressed_size > limits::kMaxWholeFileBytes) {
        PH_LOG(0) << "Archive entry " << path
                  << " not read: " << limits::beyondLimit(info.uncompressed_size, limits::kMaxWholeFileBytes);
        unzCloseCurrentFile(zip);
        return nullptr;
    }
    auto size = static_cast<uint32_t>(info.uncompressed_size);
    auto* buffer = new Data<char>(size);
    if (buffer->size != size) {
        unzCloseCurrentFile(zip);
        buffer->Release();
        return nullptr;
    }
    // unzReadCurrentFile takes an unsigned count; read in blocks that fit.
    uint32_t done = 0;
    while (done < size) {
        unsigned block = size - done < (1u << 30) ? size - done : (1u << 30);
        int got = unzReadCurrentFile(zip, buffer->bytes + done, block);
        if (got <= 0)
            break;
        done += static_cast<uint32_t>(got);
    }
    // A short read would hand back bytes that never came from the archive, and
    // closing the entry after the last byte is where minizip checks the CRC.
    if (unzCloseCurrentFile(zip) != UNZ_OK || done != size) {
        buffer->Release();
        return nullptr;
    }
    return buffer;
}

ArchiveHandle openArchiveFile(const ph::string& path, std::string* problem)
{
    std::string why;
    unzFile zip = nullptr;
    const ph::string resolved = resolveRegularFile(path, why);
    FILE* file = resolved.empty() ? nullptr : fopenRegularFile(resolved, &why);
    if (file)
        why = zipFileDirectoryProblem(file);
    if (file && why.empty()) {
        zlib_filefunc64_def callbacks = {};
        callbacks.zopen64_file = diskOpen;
        callbacks.zread_file = diskRead;
        callbacks.ztell64_file = diskTell;
        callbacks.zseek64_file = diskSeek;
        callbacks.zclose_file = diskClose;
        callbacks.zerror_file = diskError;
        callbacks.opaque = file;
        // minizip owns the file from here, and closes it when it cannot open the archive.
        file = nullptr;
        zip = unzOpen2_64(resolved.c_str(), &callbacks);
        if (!zip)
            why = "not a zip archive";
    }
    if (file)
        std::fclose(file);
    if (!zip && why != kFileNotFound) {
        if (problem)
            *problem = why;
        else
            PH_LOG(0) << "Archive " << (resolved.empty() ? path : resolved) << " not opened: " << why;
    }
    return zip;
}

ArchiveHandle openArchiveInMemory(Data<char>* buffer, const ph::string& name)
{
    if (!buffer)
        return nullptr;
    const ZipBytes bytes = [buffer](uint64_t offset, void* out, size_t count) {
        if (offset > buffer->size || count > buffer->size - offset)
            return false;
        std::memcpy(out, buffer->bytes + offset, count);
        return true;
    };
    const std::string problem = zipDirectoryProblem(bytes, buffer->size);
    if (!problem.empty()) {
        PH_LOG(0) << "Archive " << name << " not opened: " << problem;
        return nullptr;
    }
    zlib_filefunc_def callbacks = {};
    callbacks.zopen_file = memoryOpen;
    callbacks.zread_file = memoryRead;
    callbacks.zwrite_file = nullptr;
    callbacks.ztell_file = memoryTell;
    callbacks.zseek_file = memorySeek;
    callbacks.zclose_file = memoryClose;
    callbacks.zerror_file = memoryError;
    callbacks.opaque = nullptr;
    return unzOpen2(reinterpret_cast<const char*>(buffer), &callbacks);
}

void closeArchiveHandle(ArchiveHandle archive)
{
    unzFile zip = static_cast<unzFile>(archive);
    if (!zip)
        return;
    unzCloseCurrentFile(zip);
    unzClose(zip);
}

}  // namespace ph
