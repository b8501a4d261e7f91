#include "system/services/res/ResourcePacks.h"

#include "foundation/InputLimits.h"
#include "foundation/Log.h"
#include "foundation/PathResolve.h"
#include "foundation/ZipArchive.h"
#include "system/services/res/ResourcePath.h"

#include <minizip/unzip.h>
#include <zlib.h>
// After zlib and unzip: crypt.h is a set of static functions for them.
#include <minizip/crypt.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace svc {
namespace {

// Upper case with '/' for either slash: the form in which pack paths and
// entry names are compared.
std::string compareKey(std::string s)
{
    for (char& c : s) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (c == '\\')
            c = '/';
    }
    return s;
}

// Closes the archive however the load ends. Only a regular file whose
// directory holds together is handed to minizip at all.
struct ZipHandle {
    unzFile file = nullptr;
    std::string problem;  // why it was not opened; empty when nothing is there
    explicit ZipHandle(const std::string& path) { file = static_cast<unzFile>(ph::openArchiveFile(path, &problem)); }
    ~ZipHandle() { ph::closeArchiveHandle(file); }
    ZipHandle(const ZipHandle&) = delete;
    ZipHandle& operator=(const ZipHandle&) = delete;
};

std::string entryName(unzFile zip, unz_file_info64& info, std::vector<char>& buf)
{
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return std::string();
    buf.resize(size_t(info.size_filename) + 1);
    if (unzGetCurrentFileInfo64(zip, &info, buf.data(), uLong(buf.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
        return std::string();
    return std::string(buf.data(), info.size_filename);
}

// minizip's and zlib's words for a failed read.
std::string readError(int code)
{
    switch (code) {
    case UNZ_EOF: return "the data ends early";
    case UNZ_ERRNO: return std::strerror(errno);
    case UNZ_BADZIPFILE: return "damaged archive";
    case UNZ_INTERNALERROR: return "internal error of minizip";
    case UNZ_CRCERROR: return "CRC mismatch";
    default: return zError(code);
    }
}

// Reads the current entry whole through minizip; empty, or what went wrong.
std::string readPlain(unzFile zip, char* buf, uint32_t want)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return " cannot be opened";
    uint32_t got = 0;
    int n = 1;
    while (n > 0 && got < want) {
        // The count comes back as an int: ask for at most 1 GiB at a time.
        n = unzReadCurrentFile(zip, buf + got, std::min<uint32_t>(want - got, 1u << 30));
        if (n > 0)
            got += uint32_t(n);
    }
    // Closing checks the CRC once the whole entry was read.
    int rc = unzCloseCurrentFile(zip);
    if (got < want)
        return " cannot be read (" + readError(n) + ")";
    return rc == UNZ_OK ? std::string() : " fails its CRC check";
}

// The CRC table in the element type crypt.h's functions index it with.
const unsigned long* cryptCrcTable()
{
    static unsigned long table[256];
    static bool made = false;
    if (!made) {
        const z_crc_t* z = get_crc_table();
        for (int i = 0; i < 256; ++i)
            table[i] = z[i];
        made = true;
    }
    return table;
}

// Debian's minizip is built without decryption, so an encrypted entry is read
// raw, decrypted with minizip's own crypt.h (traditional PKWARE encryption),
// inflated with zlib and checked against its CRC.
std::string readEncrypted(unzFile zip, const unz_file_info64& info, const std::string& password, char* buf)
{
    const size_t kHeader = 12;
    uint32_t want = uint32_t(info.uncompressed_size);
    if (password.empty())
        return " is encrypted and the pack has no password";
    if ((info.compression_method != 0 && info.compression_method != Z_DEFLATED) ||
        info.compressed_size < kHeader || info.compressed_size >= UINT32_MAX)
        return " cannot be read (unsupported or damaged entry)";
    int method = 0, level = 0;
    if (unzOpenCurrentFile2(zip, &method, &level, 1) != UNZ_OK)
        return " cannot be opened";
    // The sizes come from the archive: an allocation that fails is a failure
    // of this load, not of the process.
    const size_t rawSize = size_t(info.compressed_size);
    std::unique_ptr<unsigned char, void (*)(void*)> raw(static_cast<unsigned char*>(std::malloc(rawSize)), std::free);
    if (!raw) {
        unzCloseCurrentFile(zip);
        return " does not fit in memory";
    }
    size_t got = 0;
    bool ok = true;
    while (ok && got < rawSize) {
        int n = unzReadCurrentFile(zip, raw.get() + got, unsigned(std::min<size_t>(rawSize - got, 1u << 30)));
        if (n <= 0)
            ok = false;
        else
            got += size_t(n);
    }
    unzCloseCurrentFile(zip);
    if (!ok)
        return " cannot be read";

    const unsigned long* table = cryptCrcTable();
    unsigned long keys[3];
    init_keys(password.c_str(), keys, table);
    for (size_t i = 0; i < rawSize; ++i) {
        int c = raw.get()[i];
        zdecode(keys, table, c);
        raw.get()[i] = (unsigned char)c;
    }
    // The last header byte repeats the CRC's high byte (or, with a data
    // descriptor, the high byte of the DOS time): a cheap wrong-password test.
    unsigned check = (info.flag & 8) ? (info.dosDate >> 8) & 0xff : (info.crc >> 24) & 0xff;
    if (raw.get()[kHeader - 1] != check)
        return " cannot be decrypted (wrong password)";

    const unsigned char* body = raw.get() + kHeader;
    size_t bodySize = rawSize - kHeader;
    if (info.compression_method == 0) {
        if (bodySize != want)
            return " cannot be read (damaged entry)";
        std::memcpy(buf, body, bodySize);
    } else {
        z_stream s{};
        if (inflateInit2(&s, -MAX_WBITS) != Z_OK)
            return " cannot be read";
        s.next_in = const_cast<Bytef*>(body);
        s.avail_in = uInt(bodySize);
        s.next_out = reinterpret_cast<Bytef*>(buf);
        s.avail_out = uInt(want) + 1;  // room for one byte too many, to see it
        int rc = inflate(&s, Z_FINISH);
        uLong out = s.total_out;
        const std::string why = s.msg ? s.msg : rc == Z_STREAM_END ? "wrong size" : zError(rc);
        inflateEnd(&s);
        if (rc != Z_STREAM_END || out != want)
            return " cannot be read (wrong password or damaged entry: " + why + ")";
    }
    if (crc32(0, reinterpret_cast<const Bytef*>(buf), uInt(want)) != info.crc)
        return " fails its CRC check (wrong password?)";
    return std::string();
}

}  // namespace

bool ResourcePacks::attach(const char* file, const char* password)
{
    if (!file)
        return false;
    std::string path = makeResourcePath(appFolder_, file);
    std::string key = compareKey(path);
    for (const Pack& p : packs_)
        if (p.key == key)
            return false;
    // Opened by the path as resolved now; the record keeps that path, so a
    // load later opens the same file.
    std::string why;
    const std::string found = ph::resolveRegularFile(path, why);
    if (found.empty()) {
        if (why != ph::kFileNotFound)
            PH_LOG(1) << "resource pack " << path << " is not a readable zip archive: " << why;
        return false;
    }
    ZipHandle zip(found);
    if (!zip.file) {
        PH_LOG(1) << "resource pack " << path << " is not a readable zip archive"
                  << (zip.problem.empty() ? "" : ": " + zip.problem);
        return false;
    }
    packs_.insert(packs_.begin(), Pack{found, key, password ? password : ""});
    return true;
}

void ResourcePacks::remove(const char* file)
{
    if (!file)
        return;
    std::string key = compareKey(makeResourcePath(appFolder_, file));
    for (auto it = packs_.begin(); it != packs_.end(); ++it) {
        if (it->key == key) {
            packs_.erase(it);
            return;
        }
    }
}

ResourcePacks::Found ResourcePacks::loadFromPacks(const std::string& name, void*& data, uint32_t& size) const
{
    std::string wanted = compareKey(name);
    std::vector<char> nameBuf;
    for (const Pack& pack : packs_) {
        ZipHandle zip(pack.path);
        if (!zip.file)
            continue;
        unz_file_info64 info;
        bool found = false;
        for (int rc = unzGoToFirstFile(zip.file); rc == UNZ_OK; rc = unzGoToNextFile(zip.file)) {
            if (compareKey(entryName(zip.file, info, nameBuf)) == wanted) {
                found = true;
                break;
            }
        }
        if (!found)
            continue;

        // Both sizes come from the archive: checked before anything is allocated.
        const uint64_t declared = std::max<uint64_t>(info.uncompressed_size, info.compressed_size);
        if (declared > limits::kMaxWholeFileBytes) {
            PH_LOG(0) << "resource " << name << " in pack " << pack.path
                      << " not read: " << limits::beyondLimit(declared, limits::kMaxWholeFileBytes);
            return Found::Failed;
        }
        uint32_t want = uint32_t(info.uncompressed_size);
        char* buf = static_cast<char*>(std::malloc(size_t(want) + 1));
        std::string problem;
        if (!buf)
            problem = " does not fit in memory";
        else if (info.flag & 1)
            problem = readEncrypted(zip.file, info, pack.password, buf);
        else
            problem = readPlain(zip.file, buf, want);
        if (!problem.empty()) {
            std::free(buf);
            PH_LOG(1) << "resource " << name << " in pack " << pack.path << problem;
            return Found::Failed;
        }
        buf[want] = 0;
        data = buf;
        size = want;
        return Found::Yes;
    }
    return Found::No;
}

void* ResourcePacks::load(const char* nameOrNull, uint32_t* size)
{
    const std::string name = nameOrNull ? nameOrNull : "";
    if (!nameOrNull)
        return fail(name);
    void* data = nullptr;
    uint32_t n = 0;
    if (!name.empty() && !isAbsoluteResourceName(name) && !packs_.empty()) {
        Found f = loadFromPacks(name, data, n);
        if (f == Found::Failed)
            return fail(name);
        if (f == Found::Yes) {
            if (size)
                *size = n;
            return data;
        }
    }
    data = readWholeFile(makeResourcePath(appFolder_, name.c_str()), n);
    if (!data)
        return fail(name);
    if (size)
        *size = n;
    return data;
}

void ResourcePacks::free(void* data)
{
    std::free(data);
}

void* ResourcePacks::fail(const std::string& name)
{
    lastError_ = "Can't load resource: " + name;
    return nullptr;
}

}  // namespace svc
