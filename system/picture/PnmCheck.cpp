// Binary PNM (P5 grey, P6 colour), read as the decoder reads it. The decoder
// takes any maximum up to 65535, but its 16-bit path converts the samples as
// 8-bit ones and then reads twice the picture's bytes: a crash or a read past
// its buffer. Only 8-bit samples (maximum 1 to 255) are given to it.
#include "system/picture/ByteReader.h"
#include "system/picture/Formats.h"

namespace picture {
namespace {

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

struct Pnm {
    int channels = 0;
    uint64_t width = 0, height = 0, maximum = 0;
    size_t dataStart = 0;
};

// The header as the decoder reads it: `c` holds the byte read last.
void Parse(const uint8_t* bytes, size_t size, Pnm& pnm)
{
    ByteReader in(bytes, size);
    in.U8();
    pnm.channels = in.U8() == '6' ? 3 : 1;
    int c = in.U8();
    auto skipSpace = [&] {
        for (;;) {
            while (!in.AtEnd() && IsSpace(c))
                c = in.U8();
            if (in.AtEnd() || c != '#')
                return;
            while (!in.AtEnd() && c != '\n' && c != '\r')
                c = in.U8();
        }
    };
    // Values beyond 32 bits are all beyond every limit: they stop growing there.
    auto number = [&] {
        uint64_t value = 0;
        while (!in.AtEnd() && c >= '0' && c <= '9') {
            value = value < (uint64_t(1) << 32) ? value * 10 + (c - '0') : value;
            c = in.U8();
        }
        return value;
    };
    skipSpace();
    pnm.width = number();
    skipSpace();
    pnm.height = number();
    skipSpace();
    pnm.maximum = number();
    pnm.dataStart = in.Position();
}

bool Matches(const uint8_t* bytes, size_t size)
{
    return size >= 2 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '6');
}

Header ReadPnmHeader(const uint8_t* bytes, size_t size)
{
    Pnm pnm;
    Parse(bytes, size, pnm);
    std::string problem;
    if (pnm.maximum < 1 || pnm.maximum > 255)
        problem = "a maximum sample value of " + std::to_string(pnm.maximum) + " (only 1 to 255 are read)";
    return MakeHeader(Format::kPnm, int64_t(pnm.width), int64_t(pnm.height), problem);
}

Verdict Check(const uint8_t* bytes, size_t size, const Header& header)
{
    Pnm pnm;
    Parse(bytes, size, pnm);
    const uint64_t pixels = uint64_t(header.width) * uint64_t(header.height);
    const uint64_t needed = pixels * pnm.channels;
    if (size - pnm.dataStart < needed)
        return Refused(EndsEarly(needed, size - pnm.dataStart));
    // The samples as read, and the four-channel copy they become.
    return Decodable(needed + pixels * 4);
}

}  // namespace

const FormatChecks kPnmChecks = {Format::kPnm, Matches, ReadPnmHeader, Check};

}  // namespace picture
