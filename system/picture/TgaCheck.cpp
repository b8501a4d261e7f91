// Targa, read as the decoder reads it: the picture is allocated from the
// header; missing uncompressed rows stay as the allocator left them, missing
// run-length data reads as zeros.
#include "system/picture/ByteReader.h"
#include "system/picture/Formats.h"

#include <algorithm>

namespace picture {
namespace {

struct Tga {
    int idLength = 0, mapped = 0, type = 0;
    uint32_t paletteStart = 0, paletteLength = 0;
    int paletteBits = 0, bitsPerPixel = 0;
    int64_t width = 0, height = 0;
};

// Reads the fields in file order, 17 of the header's 18 bytes; the last one is not needed, but
// Check has to step over it.
Tga Parse(const uint8_t* bytes, size_t size)
{
    ByteReader in(bytes, size);
    Tga tga;
    tga.idLength = in.U8();
    tga.mapped = in.U8();
    tga.type = in.U8();
    tga.paletteStart = in.U16LE();
    tga.paletteLength = in.U16LE();
    tga.paletteBits = in.U8();
    in.Skip(4);  // origin
    tga.width = in.U16LE();
    tga.height = in.U16LE();
    tga.bitsPerPixel = in.U8();
    return tga;
}

// Channels of the decoded picture; 0 for a depth the decoder does not read.
// `rgb16` tells 15- and 16-bit colour, read two bytes a pixel.
int Channels(int bits, bool grey, bool& rgb16)
{
    rgb16 = false;
    switch (bits) {
    case 8: return 1;
    case 16:
        if (grey)
            return 2;
        // Three channels once decoded, though a pixel takes two bytes in the file; Check needs the
        // flag to tell the two sizes apart.
        rgb16 = true;
        return 3;
    case 15: rgb16 = true; return 3;
    case 24:
    case 32: return bits / 8;
    default: return 0;
    }
}

// There is no signature to compare, so a file counts as Targa only when its header fields fit
// together: palette flag with picture type, then palette depth, size and pixel depth.
bool Matches(const uint8_t* bytes, size_t size)
{
    const Tga tga = Parse(bytes, size);
    if (tga.mapped > 1)
        return false;
    if (tga.mapped == 1) {
        if (tga.type != 1 && tga.type != 9)
            return false;
        const int bits = tga.paletteBits;
        if (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32)
            return false;
    } else if (tga.type != 2 && tga.type != 3 && tga.type != 10 && tga.type != 11) {
        return false;
    }
    if (tga.width < 1 || tga.height < 1)
        return false;
    const int bits = tga.bitsPerPixel;
    // With a palette the pixels are indexes, of one or two bytes.
    if (tga.mapped == 1 && bits != 8 && bits != 16)
        return false;
    return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

Header ReadTgaHeader(const uint8_t* bytes, size_t size)
{
    const Tga tga = Parse(bytes, size);
    return MakeHeader(Format::kTga, tga.width, tga.height);
}

Verdict Check(const uint8_t* bytes, size_t size, const Header& header)
{
    const Tga tga = Parse(bytes, size);
    // Run-length types are the plain ones plus 8, so type & 7 below finds grey in both 3 and 11.
    const bool rle = tga.type >= 8;
    bool rgb16 = false;
    // A mapped picture takes its channels from the palette's depth, since its own depth is only
    // that of the index.
    const int channels = tga.mapped ? Channels(tga.paletteBits, false, rgb16)
                                    : Channels(tga.bitsPerPixel, (tga.type & 7) == 3, rgb16);
    if (channels == 0)
        return Refused(std::to_string(tga.bitsPerPixel) + " bits a pixel, which are not read");
    ByteReader in(bytes, size);
    in.Skip(18);
    in.Skip(tga.idLength);
    uint64_t palette = 0;
    // Bytes of one stored colour. For a mapped picture this first measures the palette entries and
    // is then replaced by the size of an index.
    int pixelBytes = rgb16 ? 2 : channels;
    if (tga.mapped) {
        if (tga.paletteLength == 0)
            return Refused("an empty palette");
        in.Skip(tga.paletteStart);  // the decoder skips the first entry's index in bytes
        // Size once decoded, which can exceed the size in the file: 256 entries of 16 bits are 512
        // bytes there but 768 here.
        palette = uint64_t(tga.paletteLength) * channels;
        if (!in.Skip(uint64_t(tga.paletteLength) * pixelBytes))
            return Refused("the file ends inside its palette");
        pixelBytes = tga.bitsPerPixel == 8 ? 1 : 2;
    }
    const uint64_t pixels = uint64_t(header.width) * uint64_t(header.height);
    if (!rle) {
        const uint64_t needed = pixels * pixelBytes;
        // The skips over header and ID were not tested, so an overrun there shows up here and is
        // reported as nothing left.
        if (in.Left() < needed || in.Overran())
            return Refused(EndsEarly(needed, in.Overran() ? 0 : in.Left()));
    } else {
        for (uint64_t done = 0; done < pixels;) {
            const int packet = in.U8();
            // The low seven bits hold the count less one, and the top bit means one stored pixel
            // repeated: 0x83 covers four pixels with one, 0x03 stores all four. A packet may cross
            // rows, and one reaching past the picture's end is cut to the pixels left.
            const uint64_t count = std::min<uint64_t>(1 + (packet & 127), pixels - done);
            if (!in.Skip((packet & 128 ? 1 : count) * pixelBytes) || in.Overran())
                return Refused("the file ends before its picture: its run-length data covers " +
                               std::to_string(done) + " of its " + std::to_string(pixels) + " pixels");
            done += count;
        }
    }
    // The picture as stored, its palette, and the four-channel copy.
    return Decodable(pixels * channels + palette + (channels != 4 ? pixels * 4 : 0));
}

}  // namespace

const FormatChecks kTgaChecks = {Format::kTga, Matches, ReadTgaHeader, Check};

}  // namespace picture
