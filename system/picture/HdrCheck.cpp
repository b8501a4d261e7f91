// Radiance HDR, read as the decoder reads it. Its run-length reader takes a
// count of zero as a run of no bytes, and past the end of the file every count
// reads as zero: so a file cut inside its runs never finishes. The runs are
// walked here first.
// The decoder also holds the picture as 32-bit floats before making 8-bit
// pixels of it, which counts against the decoding limit.
#include "system/picture/ByteReader.h"
#include "system/picture/Formats.h"

#include <cstdlib>
#include <cstring>

namespace picture {
namespace {

const size_t kLineLength = 1024;

// A header line as the decoder reads it: up to the line feed, at most 1,023
// characters (the rest of a longer line is skipped).
std::string Line(ByteReader& in)
{
    std::string line;
    int c = in.U8();
    while (!in.AtEnd() && c != '\n') {
        line += static_cast<char>(c);
        if (line.size() == kLineLength - 1) {
            while (!in.AtEnd() && in.U8() != '\n') {
            }
            break;
        }
        c = in.U8();
    }
    return line;
}

struct Hdr {
    int64_t width = 0, height = 0;
    size_t dataStart = 0;
};

std::string Parse(const uint8_t* bytes, size_t size, Hdr& hdr)
{
    ByteReader in(bytes, size);
    // Lines compare as C strings, as the decoder's do: a zero byte ends one.
    const std::string signature = Line(in);
    if (std::strcmp(signature.c_str(), "#?RADIANCE") != 0 && std::strcmp(signature.c_str(), "#?RGBE") != 0)
        return "no Radiance signature";
    bool rgbe = false;
    for (std::string line = Line(in); line.c_str()[0] != 0; line = Line(in))
        rgbe = rgbe || std::strcmp(line.c_str(), "FORMAT=32-bit_rle_rgbe") == 0;
    if (!rgbe)
        return "a pixel format other than 32-bit RGBE";
    const std::string sizeLine = Line(in);
    const char* p = sizeLine.c_str();
    if (std::strncmp(p, "-Y ", 3) != 0)
        return "a pixel layout other than -Y +X";
    char* end = nullptr;
    hdr.height = static_cast<int>(std::strtol(p + 3, &end, 10));
    while (*end == ' ')
        ++end;
    if (std::strncmp(end, "+X ", 3) != 0)
        return "a pixel layout other than -Y +X";
    hdr.width = static_cast<int>(std::strtol(end + 3, nullptr, 10));
    hdr.dataStart = in.Position();
    return std::string();
}

bool Matches(const uint8_t* bytes, size_t size)
{
    for (const char* signature : {"#?RADIANCE\n", "#?RGBE\n"}) {
        const size_t n = std::strlen(signature);
        if (size >= n && std::memcmp(bytes, signature, n) == 0)
            return true;
    }
    return false;
}

Header ReadHdrHeader(const uint8_t* bytes, size_t size)
{
    Hdr hdr;
    const std::string problem = Parse(bytes, size, hdr);
    return MakeHeader(Format::kHdr, hdr.width, hdr.height, problem);
}

// Walks the rows; each either runs of four channels, or (from the first row
// that is not) flat pixels to the end of the picture, as the decoder reads them.
std::string WalkRows(ByteReader& in, int64_t width, int64_t height)
{
    const uint64_t flatBytes = uint64_t(width) * uint64_t(height) * 4;
    if (width < 8 || width >= 32768)
        return in.Left() < flatBytes ? EndsEarly(flatBytes, in.Left()) : std::string();
    for (int64_t y = 0; y < height; ++y) {
        const size_t rowStart = in.Position();
        const int c1 = in.U8(), c2 = in.U8(), high = in.U8();
        if (c1 != 2 || c2 != 2 || (high & 0x80)) {
            // The decoder starts over with flat pixels from here.
            const size_t left = in.Size() - rowStart;
            return left < flatBytes ? EndsEarly(flatBytes, left) : std::string();
        }
        if ((high << 8 | in.U8()) != width)
            return "row " + std::to_string(y) + " declares another width";
        for (int channel = 0; channel < 4; ++channel) {
            for (int64_t x = 0; x < width;) {
                const int count = in.U8();
                if (in.Overran())
                    return "the file ends before its picture, in row " + std::to_string(y);
                const int run = count > 128 ? count - 128 : count;
                if (run > width - x)
                    return "a run overrunning row " + std::to_string(y);
                if (!in.Skip(count > 128 ? 1 : run))
                    return "the file ends before its picture, in row " + std::to_string(y);
                x += run;
            }
        }
    }
    return std::string();
}

Verdict Check(const uint8_t* bytes, size_t size, const Header& header)
{
    Hdr hdr;
    const std::string problem = Parse(bytes, size, hdr);
    if (!problem.empty())
        return Refused(problem);
    ByteReader in(bytes, size);
    in.Skip(hdr.dataStart);
    const std::string damage = WalkRows(in, header.width, header.height);
    if (!damage.empty())
        return Refused(damage);
    // Four floats a pixel, a row of runs, then the 8-bit copy made from them.
    const uint64_t pixels = uint64_t(header.width) * uint64_t(header.height);
    return Decodable(pixels * 16 + uint64_t(header.width) * 4 + pixels * 4);
}

}  // namespace

const FormatChecks kHdrChecks = {Format::kHdr, Matches, ReadHdrHeader, Check};

}  // namespace picture
