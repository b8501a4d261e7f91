// GIF, the first frame, read as the decoder reads it: the whole screen is
// allocated three times over from the header, and a frame smaller than the
// screen, or whose data ends early, leaves the rest of it blank. The first
// frame must cover the screen, and its LZW codes are walked here, counting the
// pixels they give, so a file holds the pixels of the picture it declares.
#include "system/picture/ByteReader.h"
#include "system/picture/Formats.h"

#include <vector>

namespace picture {
namespace {

bool Matches(const uint8_t* bytes, size_t size)
{
    ByteReader in(bytes, size);
    if (in.U8() != 'G' || in.U8() != 'I' || in.U8() != 'F' || in.U8() != '8')
        return false;
    const int version = in.U8();
    return (version == '9' || version == '7') && in.U8() == 'a';
}

// Skips data sub-blocks up to their terminator.
void SkipSubBlocks(ByteReader& in)
{
    for (int length = in.U8(); length != 0 && !in.Overran(); length = in.U8())
        in.Skip(length);
}

// The pixels the frame's codes give; the reason when the decoder would refuse
// them. The decoder walks every code's string up to the end code, drawing or
// not, so codes that give more than the frame's pixels are refused: their
// walking, not the picture, would set the decoder's time.
std::string CountPixels(ByteReader& in, uint64_t wanted, uint64_t& pixels)
{
    const int codeSize = in.U8();
    if (codeSize > 12)
        return "a code size of " + std::to_string(codeSize);
    const int clear = 1 << codeSize;
    std::vector<uint32_t> length(8193, 1);  // pixels each code stands for
    int size = codeSize + 1, mask = (1 << size) - 1;
    int avail = clear + 2, old = -1;
    bool first = true;
    int32_t bits = 0, validBits = 0, blockLeft = 0;
    pixels = 0;
    for (;;) {
        if (validBits < size) {
            if (blockLeft == 0) {
                blockLeft = in.U8();
                if (blockLeft == 0)
                    return std::string();
            }
            --blockLeft;
            bits |= int32_t(in.U8()) << validBits;
            validBits += 8;
            // Past the end the decoder reads zeros: pixels it makes up.
            if (in.Overran())
                return std::string();
            continue;
        }
        const int code = bits & mask;
        bits >>= size;
        validBits -= size;
        if (code == clear) {
            size = codeSize + 1;
            mask = (1 << size) - 1;
            avail = clear + 2;
            old = -1;
            first = false;
        } else if (code == clear + 1) {
            in.Skip(blockLeft);
            SkipSubBlocks(in);
            return std::string();
        } else if (code <= avail) {
            if (first)
                return "picture data that does not start with a clear code";
            if (old >= 0) {
                if (++avail > 8192)
                    return "picture data of too many codes";
                length[avail - 1] = length[old] + 1;
            } else if (code == avail) {
                return "picture data with a code not yet defined";
            }
            pixels += length[code];
            if (pixels > wanted + 8192)  // a last code's string may run past the frame's end
                return "picture data that gives more than its " + std::to_string(wanted) + " pixels";
            if ((avail & mask) == 0 && avail <= 0x0FFF) {
                ++size;
                mask = (1 << size) - 1;
            }
            old = code;
        } else {
            return "picture data with a code not yet defined";
        }
    }
}

Header ReadGifHeader(const uint8_t* bytes, size_t size)
{
    ByteReader in(bytes, size);
    in.Skip(6);
    const int64_t width = in.U16LE();
    return MakeHeader(Format::kGif, width, in.U16LE());
}

Verdict Check(const uint8_t* bytes, size_t size, const Header& header)
{
    ByteReader in(bytes, size);
    in.Skip(10);
    const int flags = in.U8();
    in.Skip(2);
    if (flags & 0x80)
        in.Skip(3 * (2 << (flags & 7)));
    for (;;) {
        const int tag = in.U8();
        if (in.Overran())
            return Refused("the file ends before its first frame");
        if (tag == 0x21) {
            const int label = in.U8();
            if (label == 0xF9) {
                const int length = in.U8();
                if (length != 4) {
                    // The decoder skips such a control block without its terminator.
                    in.Skip(length);
                    continue;
                }
                in.Skip(4);
            }
            SkipSubBlocks(in);
            continue;
        }
        if (tag == 0x3B)
            return Refused("no frame");
        if (tag != 0x2C)
            return Refused("an unknown block");
        const int64_t x = in.U16LE(), y = in.U16LE(), w = in.U16LE(), h = in.U16LE();
        if (x + w > header.width || y + h > header.height)
            return Refused("a frame outside its screen");
        const int frameFlags = in.U8();
        if (frameFlags & 0x80)
            in.Skip(3 * (2 << (frameFlags & 7)));
        else if (!(flags & 0x80))
            return Refused("a frame without colours");
        // The decoder makes up the rest of the screen (its background): a few
        // bytes would make a large picture.
        if (w != header.width || h != header.height)
            return Refused("its first frame covers " + std::to_string(w) + " x " + std::to_string(h) + " of its " +
                           std::to_string(header.width) + " x " + std::to_string(header.height) +
                           " pixels; the rest would be made up");
        const uint64_t wanted = uint64_t(w) * uint64_t(h);
        uint64_t pixels = 0;
        const std::string problem = CountPixels(in, wanted, pixels);
        if (!problem.empty())
            return Refused(problem);
        if (pixels < wanted)
            return Refused("the file ends before its picture: its first frame's data gives " +
                           std::to_string(pixels) + " of its " + std::to_string(wanted) + " pixels");
        // The screen, the screen it was before the frame, and which pixels the
        // frame drew.
        return Decodable(uint64_t(header.width) * uint64_t(header.height) * 9);
    }
}

}  // namespace

const FormatChecks kGifChecks = {Format::kGif, Matches, ReadGifHeader, Check};

}  // namespace picture
