#pragma once
// Small files that declare enormous content, built byte by byte: the cases that
// once made the engine take gigabytes and seconds. Built at run time in well
// under a second (the deflate streams repeat one compressed block).
#include <cstdint>
#include <string>

namespace test {

// A 118-byte BMP (4 bits a pixel, 16-colour palette, no pixel data) of w x h.
std::string BmpHeader(int w, int h);
// A 23-byte JPEG: start, a baseline frame header of w x h with three
// components, end. No scan.
std::string JpegHeader(int w, int h);
// A PNG of w x h RGBA pixels, all zero, whose image data really inflates to
// (w * 4 + 1) * h bytes (about 1 MB of file for 16384 x 16384).
std::string PngOfZeros(int w, int h);
// A 4 x 3 PNG whose image data chunk claims `length` bytes and holds 21.
std::string PngClaimingData(uint32_t length);
// `bytes` bytes of v appended, least (LE) or most (BE) significant first.
void putLE(std::string& s, uint32_t v, int bytes);
void putBE(std::string& s, uint32_t v, int bytes);
// A PNG chunk (length, type, data, CRC) appended to `png`.
void AppendPngChunk(std::string& png, const char* type, const std::string& data);
// A zlib stream (header, deflate, Adler-32) of `bytes` zero bytes.
std::string ZlibOfZeros(uint64_t bytes);
// A zip file at `path` holding one deflated entry `name` of `bytes` zero
// bytes (a whole number of MiB), with its true CRC.
void WriteZipOfZeros(const std::string& path, const std::string& name, uint64_t bytes);

}  // namespace test
