// BMP, read as the decoder reads it: the picture is allocated from the
// header, and pixel data missing from the file reads as zeros.
#include "system/picture/ByteReader.h"
#include "system/picture/Formats.h"

#include <cstdlib>

namespace picture {
namespace {

struct Bmp {
    int64_t width = 0, height = 0;
    uint32_t offset = 0;     // of the pixel data, as the file header says
    uint32_t headerEnd = 0;  // where the decoder stands after the headers
    int bitsPerPixel = 0;
    uint32_t infoSize = 0;
};

bool KnownInfoSize(uint32_t size) { return size == 12 || size == 40 || size == 56 || size == 108 || size == 124; }

std::string Parse(const uint8_t* bytes, size_t size, Bmp& bmp)
{
    ByteReader in(bytes, size);
    in.Skip(10);
    bmp.offset = in.U32LE();
    bmp.infoSize = in.U32LE();
    if (bmp.offset > uint32_t(INT32_MAX))
        return "a pixel data offset beyond the file";
    if (bmp.infoSize == 12) {
        bmp.width = in.U16LE();
        bmp.height = in.U16LE();
    } else {
        bmp.width = in.U32LE();
        // Negative heights are rows from the top down.
        bmp.height = std::llabs(int64_t(int32_t(in.U32LE())));
    }
    if (in.U16LE() != 1)
        return "more than one plane";
    bmp.bitsPerPixel = in.U16LE();
    uint32_t masks = 0;
    if (bmp.infoSize != 12) {
        const uint32_t compression = in.U32LE();
        if (compression == 1 || compression == 2 || compression >= 4)
            return "compressed pixel data, which is not read";
        if (compression == 3 && bmp.bitsPerPixel != 16 && bmp.bitsPerPixel != 32)
            return "bit fields on " + std::to_string(bmp.bitsPerPixel) + " bits a pixel";
        // The decoder reads the three masks after a 40- or 56-byte header.
        if ((bmp.infoSize == 40 || bmp.infoSize == 56) && compression == 3)
            masks = 12;
    }
    bmp.headerEnd = 14 + bmp.infoSize + masks;
    return in.Overran() ? "the file ends inside its header" : std::string();
}

bool Matches(const uint8_t* bytes, size_t size)
{
    ByteReader in(bytes, size);
    if (in.U8() != 'B' || in.U8() != 'M')
        return false;
    in.Skip(12);
    return KnownInfoSize(in.U32LE());
}

Header ReadBmpHeader(const uint8_t* bytes, size_t size)
{
    Bmp bmp;
    const std::string problem = Parse(bytes, size, bmp);
    return MakeHeader(Format::kBmp, bmp.width, bmp.height, problem);
}

Verdict Check(const uint8_t* bytes, size_t size, const Header& header)
{
    Bmp bmp;
    std::string problem = Parse(bytes, size, bmp);
    if (!problem.empty())
        return Refused(problem);
    const uint64_t w = uint64_t(header.width);
    uint64_t rowBytes = 0;
    switch (bmp.bitsPerPixel) {
    case 1: rowBytes = (w + 7) / 8; break;
    case 4: rowBytes = (w + 1) / 2; break;
    case 8: rowBytes = w; break;
    case 16: rowBytes = 2 * w; break;
    case 24: rowBytes = 3 * w; break;
    case 32: rowBytes = 4 * w; break;
    default: return Refused(std::to_string(bmp.bitsPerPixel) + " bits a pixel, which are not read");
    }
    if (bmp.bitsPerPixel < 16) {
        // The palette fills the space between the headers and the pixels; the
        // decoder reads its entries from there.
        const int64_t space = int64_t(bmp.offset) - (bmp.infoSize == 12 ? 38 : 14 + int64_t(bmp.infoSize));
        const int64_t entries = bmp.infoSize == 12 ? space / 3 : space / 4;
        if (space < 0 || entries < 1 || entries > 256)
            return Refused("room for " + std::to_string(entries < 0 ? 0 : entries) +
                           " palette colours before its pixel data, not 1 to 256");
    } else if (bmp.offset != bmp.headerEnd) {
        return Refused("pixel data at " + std::to_string(bmp.offset) + ", not right after its headers at " +
                       std::to_string(bmp.headerEnd));
    }
    // Rows are padded to four bytes; the last row's padding may be missing.
    const uint64_t stride = (rowBytes + 3) / 4 * 4;
    const uint64_t needed = stride * (uint64_t(header.height) - 1) + rowBytes;
    const uint64_t present = size > bmp.offset ? size - bmp.offset : 0;
    if (present < needed)
        return Refused(EndsEarly(needed, present));
    return Decodable(w * uint64_t(header.height) * 4);
}

}  // namespace

const FormatChecks kBmpChecks = {Format::kBmp, Matches, ReadBmpHeader, Check};

}  // namespace picture
