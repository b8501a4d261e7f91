// PNG, read chunk by chunk as the decoder reads it. The decoder inflates the
// image data into a buffer that doubles for as long as the stream goes on,
// and builds fresh Huffman tables for every deflate block: both are bounded
// here by inflating the data once with zlib, counting bytes and blocks, before
// the decoder sees it.
#include "system/picture/ByteReader.h"
#include "system/picture/Formats.h"

#include "foundation/InputLimits.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace picture {
namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

constexpr uint32_t Type(const char (&name)[5])
{
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
           uint32_t(uint8_t(name[3]));
}

std::string TypeName(uint32_t type)
{
    std::string name(4, ' ');
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>(type >> (24 - 8 * i));
        name[i] = c >= 32 && c < 127 ? c : '?';
    }
    return name;
}

struct Png {
    uint32_t width = 0, height = 0;
    int depth = 0, colour = 0;
    bool interlaced = false;
    int channels = 0;         // stored a pixel: 1 for palette indices
    bool palette = false;
    uint32_t paletteEntries = 0;
    bool transparency = false;  // a tRNS key colour on a picture without alpha
    bool iphone = false;        // CgBI: raw deflate, no zlib header
    size_t firstData = 0;  // where the first IDAT chunk starts (its length field); 0 for none
    uint64_t dataBytes = 0;
    uint64_t dataCapacity = 0;  // the decoder's buffer for them, grown as it grows it
};

// The chunks up to IEND (up to IHDR alone when headerOnly), with the decoder's
// own checks; the reason when the decoder would refuse the file or could read
// past it.
std::string ParseChunks(const uint8_t* bytes, size_t size, bool headerOnly, Png& png)
{
    ByteReader in(bytes, size);
    in.Skip(sizeof kSignature);
    bool first = true;
    for (;;) {
        if (in.Left() < 8)
            return "the file ends before its last chunk";
        const uint32_t length = in.U32BE();
        const uint32_t type = in.U32BE();
        if (length > in.Left())
            return "chunk " + TypeName(type) + " claims " + std::to_string(length) + " bytes, the file has " +
                   std::to_string(in.Left()) + " left";
        const size_t at = in.Position();
        if (first && type != Type("IHDR") && type != Type("CgBI"))
            return "the first chunk is not IHDR";
        if (type == Type("IHDR")) {
            if (!first)
                return "two IHDR chunks";
            first = false;
            if (length != 13)
                return "an IHDR chunk of " + std::to_string(length) + " bytes";
            png.width = in.U32BE();
            png.height = in.U32BE();
            png.depth = in.U8();
            png.colour = in.U8();
            const int compression = in.U8(), filter = in.U8(), interlace = in.U8();
            if (png.depth != 1 && png.depth != 2 && png.depth != 4 && png.depth != 8 && png.depth != 16)
                return "a bit depth of " + std::to_string(png.depth);
            if (png.colour > 6 || (png.colour != 3 && (png.colour & 1)) || (png.colour == 3 && png.depth == 16))
                return "colour type " + std::to_string(png.colour) + " at bit depth " + std::to_string(png.depth);
            if (compression != 0 || filter != 0 || interlace > 1)
                return "an unknown compression, filter or interlace method";
            png.palette = png.colour == 3;
            png.interlaced = interlace == 1;
            png.channels = png.palette ? 1 : (png.colour & 2 ? 3 : 1) + (png.colour & 4 ? 1 : 0);
            if (headerOnly)
                return std::string();
        } else if (type == Type("CgBI")) {
            png.iphone = true;
        } else if (type == Type("PLTE")) {
            if (length > 256 * 3 || length % 3 != 0)
                return "a palette of " + std::to_string(length) + " bytes";
            png.paletteEntries = length / 3;
        } else if (type == Type("tRNS")) {
            if (png.firstData)
                return "transparency after the image data";
            if (png.palette) {
                if (png.paletteEntries == 0 || length > png.paletteEntries)
                    return "transparency for more colours than the palette has";
            } else {
                if (png.channels % 2 == 0)
                    return "transparency on a picture with alpha";
                if (length != uint32_t(png.channels) * 2)
                    return "a transparency chunk of " + std::to_string(length) + " bytes";
                png.transparency = true;
            }
        } else if (type == Type("IDAT")) {
            if (png.palette && png.paletteEntries == 0)
                return "image data before the palette";
            if (png.dataBytes + length > uint64_t(INT32_MAX))
                return "more image data than the decoder holds";
            if (png.dataBytes + length > png.dataCapacity) {
                if (png.dataCapacity == 0)
                    png.dataCapacity = std::max<uint64_t>(length, 4096);
                while (png.dataBytes + length > png.dataCapacity)
                    png.dataCapacity *= 2;
            }
            if (!png.firstData)
                png.firstData = at - 8;
            png.dataBytes += length;
        } else if (type == Type("IEND")) {
            return png.firstData ? std::string() : "no image data";
        } else if (!(type & (1u << 29))) {
            return "chunk " + TypeName(type) + " is not known and must be understood";
        }
        in.Skip(at + length - in.Position());
        in.Skip(std::min<size_t>(4, in.Left()));  // the CRC, which the decoder does not check
    }
}

// Bytes of `rows` rows of `columns` pixels as stored: a filter byte each.
uint64_t RowBytes(const Png& png, uint64_t columns, uint64_t rows)
{
    return (uint64_t(png.channels) * columns * png.depth + 7) / 8 * rows + rows;
}

// The seven passes of an interlaced picture: columns and rows of each.
struct Pass {
    uint64_t columns, rows;
};
std::vector<Pass> Passes(const Png& png)
{
    if (!png.interlaced)
        return {{png.width, png.height}};
    static const int xOrigin[] = {0, 4, 0, 2, 0, 1, 0}, yOrigin[] = {0, 0, 4, 0, 2, 0, 1};
    static const int xStep[] = {8, 8, 4, 4, 2, 2, 1}, yStep[] = {8, 8, 8, 4, 4, 2, 2};
    std::vector<Pass> passes;
    for (int p = 0; p < 7; ++p) {
        const uint64_t columns = png.width > uint32_t(xOrigin[p]) ? (png.width - xOrigin[p] + xStep[p] - 1) / xStep[p] : 0;
        const uint64_t rows = png.height > uint32_t(yOrigin[p]) ? (png.height - yOrigin[p] + yStep[p] - 1) / yStep[p] : 0;
        if (columns && rows)
            passes.push_back({columns, rows});
    }
    return passes;
}

// The IDAT chunks, walked again over the chunks ParseChunks accepted: no list
// of them is kept, as a file may hold millions.
class DataChunks {
public:
    DataChunks(const uint8_t* bytes, size_t size, size_t first) : bytes_(bytes), size_(size), at_(first) {}
    // The next IDAT chunk's data; false after the last.
    bool Next(const uint8_t*& data, uint32_t& length)
    {
        while (at_ + 8 <= size_) {
            ByteReader in(bytes_ + at_, 8);
            length = in.U32BE();
            const uint32_t type = in.U32BE();
            if (type == Type("IEND"))
                break;
            data = bytes_ + at_ + 8;
            const size_t end = at_ + 8 + size_t(length);
            at_ = end + std::min<size_t>(4, size_ - end);  // the CRC, when it is there
            if (type == Type("IDAT"))
                return true;
        }
        at_ = size_;
        return false;
    }

private:
    const uint8_t* bytes_;
    size_t size_;
    size_t at_;
};

// Inflates the image data as the decoder would, without keeping it: why it
// cannot be given to the decoder, or empty.
std::string InflateProblem(const uint8_t* bytes, size_t size, const Png& png, uint64_t needed, uint64_t maxBlocks)
{
    DataChunks chunks(bytes, size, png.firstData);
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    bool more = true;
    size_t skip = 0;
    if (!png.iphone) {
        // The zlib header, checked as the decoder checks it; the data follows raw.
        uint8_t header[2] = {0, 0};
        size_t got = 0;
        DataChunks start(bytes, size, png.firstData);
        while (got < 2 && start.Next(data, length))
            for (uint32_t i = 0; i < length && got < 2; ++i)
                header[got++] = data[i];
        if (got < 2 || (header[0] * 256 + header[1]) % 31 != 0 || (header[1] & 32) || (header[0] & 15) != 8)
            return "its image data has no zlib header";
        skip = 2;
    }
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return "zlib cannot be set up";
    // Where the inflated bytes go to be counted: one buffer a thread, kept, so
    // a load touches no fresh memory for it.
    thread_local std::vector<uint8_t> scratch(128 << 10);
    uint64_t produced = 0, blocks = 0;
    std::string problem;
    for (;;) {
        while (z.avail_in == 0 && more && (more = chunks.Next(data, length))) {
            const size_t from = std::min<size_t>(skip, length);
            skip -= from;
            z.next_in = const_cast<Bytef*>(data + from);
            z.avail_in = length - static_cast<uInt>(from);
        }
        z.next_out = scratch.data();
        z.avail_out = static_cast<uInt>(scratch.size());
        const int rc = inflate(&z, Z_BLOCK);
        produced += scratch.size() - z.avail_out;
        if (produced > needed) {
            problem = "its image data inflates to more than the " + std::to_string(needed) + " bytes its " +
                      std::to_string(png.width) + " x " + std::to_string(png.height) + " pixels need";
            break;
        }
        // With Z_BLOCK inflate returns at the end of each block, the last one too.
        if (rc == Z_OK && (z.data_type & 128))
            ++blocks;
        if (blocks > maxBlocks) {
            problem = "its image data is cut into more than " + std::to_string(maxBlocks) + " deflate blocks";
            break;
        }
        if (rc == Z_STREAM_END) {
            if (produced < needed)
                problem = "its image data holds " + std::to_string(produced) + " of the " + std::to_string(needed) +
                          " bytes its pixels need";
            break;
        }
        if (rc == Z_BUF_ERROR && z.avail_in == 0 && !more) {
            problem = "its image data ends after " + std::to_string(produced) + " of the " +
                      std::to_string(needed) + " bytes its pixels need";
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            problem = std::string("its image data is damaged (") + (z.msg ? z.msg : zError(rc)) + ")";
            break;
        }
    }
    inflateEnd(&z);
    return problem;
}

// The decoder's most memory at once, phase by phase: the compressed data and
// the inflated rows; the rows and the pixels (with the pass being
// de-interlaced); the palette's expansion; the conversion to four channels;
// the conversion of 16-bit channels to 8.
uint64_t DecodeBytes(const Png& png, uint64_t needed)
{
    const uint64_t pixels = uint64_t(png.width) * png.height;
    const uint64_t sample = png.depth == 16 ? 2 : 1;
    const int outChannels = png.palette ? 1 : (png.channels == 3 || png.transparency ? png.channels + 1 : png.channels);
    // The decoder's first guess at the inflated size, doubled while short.
    uint64_t inflated = (uint64_t(png.width) * png.depth + 7) / 8 * png.height * png.channels + png.height;
    while (inflated < needed)
        inflated *= 2;
    const uint64_t image = pixels * outChannels * sample;
    uint64_t pass = 0;
    if (png.interlaced)
        for (const Pass& p : Passes(png))
            pass = std::max(pass, p.columns * p.rows * outChannels * sample);
    uint64_t most = std::max(png.dataCapacity + inflated, inflated + image + pass);
    if (png.palette)
        most = std::max(most, inflated + image + pixels * 4);
    else if (outChannels != 4)
        most = std::max(most, image + pixels * 4 * sample);
    if (sample == 2)
        most = std::max(most, pixels * 4 * 2 + pixels * 4);
    return most;
}

bool Matches(const uint8_t* bytes, size_t size)
{
    return size >= sizeof kSignature && std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

Header ReadPngHeader(const uint8_t* bytes, size_t size)
{
    Png png;
    const std::string problem = ParseChunks(bytes, size, true, png);
    return MakeHeader(Format::kPng, png.width, png.height, problem);
}

Verdict Check(const uint8_t* bytes, size_t size, const Header&)
{
    Png png;
    std::string problem = ParseChunks(bytes, size, false, png);
    if (!problem.empty())
        return Refused(problem);
    uint64_t needed = 0;
    for (const Pass& p : Passes(png))
        needed += RowBytes(png, p.columns, p.rows);
    // A deflate block costs the decoder a Huffman table or two: a file of
    // empty blocks would cost seconds. Real encoders end a block every few
    // thousand bytes, or flush at each row.
    const uint64_t maxBlocks = limits::kMaxDeflateBlocks + needed / limits::kDeflateBytesPerBlock +
                               uint64_t(png.height) * limits::kDeflateBlocksPerRow;
    // A picture beyond the decoding limit is refused for that alone: its data
    // need not be inflated. Deflate gives at most 1,032 bytes for each of its
    // own, and a block takes at least ten bits: data too short to go beyond
    // either needs no inflating either.
    const uint64_t decodeBytes = DecodeBytes(png, needed);
    const uint64_t kMostInflated = 1032;
    if (decodeBytes <= limits::kMaxPictureDecodeBytes &&
        (png.dataBytes * kMostInflated + kMostInflated > needed || png.dataBytes + 1 > maxBlocks))
        problem = InflateProblem(bytes, size, png, needed, maxBlocks);
    if (!problem.empty())
        return Refused(problem);
    return Decodable(decodeBytes);
}

}  // namespace

const FormatChecks kPngChecks = {Format::kPng, Matches, ReadPngHeader, Check};

}  // namespace picture
