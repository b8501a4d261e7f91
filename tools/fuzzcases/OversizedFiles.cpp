#include "OversizedFiles.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <stdexcept>
#include <vector>

namespace test {
namespace {

const uint64_t kMiB = uint64_t(1) << 20;

// Raw deflate of `whole` MiB and `tail` more zero bytes. Every MiB after the
// first compresses to the same block run (its matches reach only back into
// zeros), so that run is made once and repeated.
std::string deflateZeros(uint64_t whole, uint64_t tail)
{
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::vector<unsigned char> zeros(kMiB, 0), out(kMiB);
    auto run = [&](uInt inBytes, int flush) {
        z.next_in = zeros.data();
        z.avail_in = inBytes;
        std::string produced;
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            produced.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
        return produced;
    };
    std::string stream;
    if (whole > 0)
        stream = run(kMiB, Z_SYNC_FLUSH);
    if (whole > 1) {
        const std::string block = run(kMiB, Z_SYNC_FLUSH);
        for (uint64_t i = 1; i < whole; ++i)
            stream += block;
    }
    stream += run(static_cast<uInt>(tail), Z_FINISH);
    deflateEnd(&z);
    return stream;
}

// zlib's check value of n zero bytes, combined MiB by MiB.
template <class Check, class Combine>
uLong checkOfZeros(uint64_t n, uLong start, Check check, Combine combine)
{
    std::vector<unsigned char> zeros(kMiB, 0);
    const uLong mib = check(start, zeros.data(), static_cast<uInt>(kMiB));
    uLong value = start;
    for (; n >= kMiB; n -= kMiB)
        value = combine(value, mib, static_cast<z_off_t>(kMiB));
    return combine(value, check(start, zeros.data(), static_cast<uInt>(n)), static_cast<z_off_t>(n));
}

}  // namespace

void putLE(std::string& s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void putBE(std::string& s, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void AppendPngChunk(std::string& png, const char* type, const std::string& data)
{
    putBE(png, static_cast<uint32_t>(data.size()), 4);
    const std::string typed = std::string(type, 4) + data;
    png += typed;
    putBE(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())), 4);
}

std::string ZlibOfZeros(uint64_t bytes)
{
    std::string z = "\x78\xDA";
    z += deflateZeros(bytes / kMiB, bytes % kMiB);
    putBE(z, static_cast<uint32_t>(checkOfZeros(bytes, adler32(0, nullptr, 0), adler32, adler32_combine)), 4);
    return z;
}

std::string BmpHeader(int w, int h)
{
    std::string b = "BM";
    putLE(b, 118, 4);  // file size
    putLE(b, 0, 4);
    putLE(b, 118, 4);  // pixel data offset
    putLE(b, 40, 4);   // info header size
    putLE(b, static_cast<uint32_t>(w), 4);
    putLE(b, static_cast<uint32_t>(h), 4);
    putLE(b, 1, 2);    // planes
    putLE(b, 4, 2);    // bits a pixel
    putLE(b, 0, 4);    // no compression
    putLE(b, 0, 4);
    putLE(b, 2835, 4);
    putLE(b, 2835, 4);
    putLE(b, 16, 4);   // palette entries
    putLE(b, 0, 4);
    for (int i = 0; i < 16; ++i)
        putLE(b, 0x00101010u * i, 4);
    return b;
}

std::string JpegHeader(int w, int h)
{
    std::string j = "\xFF\xD8\xFF\xC0";
    putBE(j, 17, 2);  // segment length
    j += '\x08';      // precision
    putBE(j, static_cast<uint32_t>(h), 2);
    putBE(j, static_cast<uint32_t>(w), 2);
    j += '\x03';
    for (int c = 1; c <= 3; ++c) {
        j += static_cast<char>(c);
        j += '\x11';  // no subsampling
        j += '\x00';  // quantisation table 0
    }
    j += "\xFF\xD9";
    return j;
}

std::string PngOfZeros(int w, int h)
{
    std::string png = "\x89PNG\r\n\x1A\n";
    std::string ihdr;
    putBE(ihdr, static_cast<uint32_t>(w), 4);
    putBE(ihdr, static_cast<uint32_t>(h), 4);
    ihdr += "\x08\x06";        // 8 bits, RGBA
    ihdr += std::string(3, '\0');  // deflate, adaptive filters, no interlace
    AppendPngChunk(png, "IHDR", ihdr);
    const uint64_t raw = (uint64_t(w) * 4 + 1) * uint64_t(h);  // a filter byte (none) a row
    AppendPngChunk(png, "IDAT", ZlibOfZeros(raw));
    AppendPngChunk(png, "IEND", std::string());
    return png;
}

std::string PngClaimingData(uint32_t length)
{
    std::string png = "\x89PNG\r\n\x1A\n";
    std::string ihdr;
    putBE(ihdr, 4, 4);
    putBE(ihdr, 3, 4);
    ihdr += "\x08\x06";
    ihdr += std::string(3, '\0');
    AppendPngChunk(png, "IHDR", ihdr);
    putBE(png, length, 4);
    png += "IDAT";
    png += std::string(21, '\x5A');
    return png;
}

void WriteZipOfZeros(const std::string& path, const std::string& name, uint64_t bytes)
{
    const std::string data = deflateZeros(bytes / kMiB, 0);
    const uLong crc = checkOfZeros(bytes, crc32(0, nullptr, 0), crc32, crc32_combine);
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        throw std::runtime_error("cannot create " + path);
    zip_fileinfo info = {};
    bool ok = zipOpenNewFileInZip2(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_BEST_COMPRESSION, 1) == ZIP_OK &&
              zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK &&
              zipCloseFileInZipRaw(zip, static_cast<uLong>(bytes), crc) == ZIP_OK;
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    if (!ok)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace test
