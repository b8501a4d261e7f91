// JPEG, read marker by marker as the decoder reads it. The decoder allocates
// every plane (and, for a progressive picture, every coefficient) from the
// frame header alone, fills missing data with zeros, walks the whole picture
// once per scan and rebuilds its tables for each definition: so a scan-less
// file of 136 bytes costs 200 MiB, and 40,000 empty scans cost seconds.
#include "system/picture/ByteReader.h"
#include "system/picture/Formats.h"

#include "foundation/InputLimits.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace picture {
namespace {

const int kNoMarker = 0xFF;  // what the decoder's marker reader gives for a byte that starts none
const int kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kDqt = 0xDB, kDnl = 0xDC, kDri = 0xDD, kDht = 0xC4;

bool IsFrame(int m) { return m == 0xC0 || m == 0xC1 || m == 0xC2; }
bool IsRestart(int m) { return m >= 0xD0 && m <= 0xD7; }

struct Component {
    int id = 0, h = 1, v = 1;
};

struct Jpeg {
    int64_t width = 0, height = 0;
    bool progressive = false;
    std::vector<Component> components;
    int hMax = 1, vMax = 1;
    int tables = 0;  // Huffman and quantisation tables defined
};

class Walker {
public:
    Walker(const uint8_t* bytes, size_t size) : in_(bytes, size) {}

    int Marker()
    {
        int x = in_.U8();
        if (x != 0xFF)
            return kNoMarker;
        while (x == 0xFF)
            x = in_.U8();
        return x;
    }

    // A segment other than a frame or a scan, as the decoder reads it.
    std::string Segment(int marker, Jpeg& jpeg)
    {
        if (marker == kDri) {
            if (in_.U16BE() != 4)
                return "a restart interval segment of the wrong length";
            in_.U16BE();
        } else if (marker == kDqt) {
            int left = int(in_.U16BE()) - 2;
            while (left > 0) {
                const int q = in_.U8();
                if ((q >> 4) > 1 || (q & 15) > 3)
                    return "a quantisation table of an unknown kind";
                in_.Skip((q >> 4) ? 128 : 64);
                left -= (q >> 4) ? 129 : 65;
                ++jpeg.tables;
            }
            if (left != 0)
                return "a quantisation table segment of the wrong length";
        } else if (marker == kDht) {
            int left = int(in_.U16BE()) - 2;
            while (left > 0) {
                const int q = in_.U8();
                if ((q >> 4) > 1 || (q & 15) > 3)
                    return "a Huffman table of an unknown kind";
                int values = 0;
                for (int i = 0; i < 16; ++i)
                    values += in_.U8();
                in_.Skip(values);
                left -= 17 + values;
                ++jpeg.tables;
            }
            if (left != 0)
                return "a Huffman table segment of the wrong length";
        } else if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE) {
            const uint32_t length = in_.U16BE();
            if (length < 2)
                return "a segment of the wrong length";
            in_.Skip(length - 2);
        } else {
            return marker == kNoMarker ? "bytes where a marker should be" : "an unknown marker";
        }
        if (jpeg.tables > limits::kMaxJpegTables)
            return "more than " + std::to_string(limits::kMaxJpegTables) + " table definitions";
        return std::string();
    }

    // Up to and through the frame header.
    std::string Frame(Jpeg& jpeg)
    {
        if (Marker() != kSoi)
            return "no start of image";
        int m = Marker();
        while (!IsFrame(m)) {
            std::string problem = Segment(m, jpeg);
            if (!problem.empty())
                return problem;
            m = Marker();
            while (m == kNoMarker) {
                if (in_.AtEnd())
                    return "no frame header";
                m = Marker();
            }
        }
        jpeg.progressive = m == 0xC2;
        const uint32_t length = in_.U16BE();
        if (in_.U8() != 8)
            return "samples of other than 8 bits";
        jpeg.height = in_.U16BE();
        jpeg.width = in_.U16BE();
        const int count = in_.U8();
        if (jpeg.height == 0 || jpeg.width == 0)
            return "a frame of no size";
        if ((count != 1 && count != 3 && count != 4) || length != uint32_t(8 + 3 * count))
            return "a frame header of " + std::to_string(count) + " components";
        for (int i = 0; i < count; ++i) {
            Component c;
            c.id = in_.U8();
            const int q = in_.U8();
            c.h = q >> 4;
            c.v = q & 15;
            if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4 || in_.U8() > 3)
                return "a component of an unknown sampling or table";
            jpeg.hMax = std::max(jpeg.hMax, c.h);
            jpeg.vMax = std::max(jpeg.vMax, c.v);
            jpeg.components.push_back(c);
        }
        for (const Component& c : jpeg.components)
            if (jpeg.hMax % c.h != 0 || jpeg.vMax % c.v != 0)
                return "components sampled at fractional ratios";
        return in_.Overran() ? "the file ends inside its headers" : std::string();
    }

    // The scans and segments after the frame, to the end of the image.
    std::string Scans(Jpeg& jpeg, int& scans, uint64_t& codedBytes)
    {
        int m = Marker();
        while (m != kEoi) {
            if (in_.Overran())
                return "the file ends before its end marker";
            std::string problem;
            if (m == kSos) {
                problem = ScanHeader(jpeg);
                // Every scan of a sequential picture decodes the whole picture:
                // one a component at most, as encoders write them.
                const int most = jpeg.progressive ? limits::kMaxJpegScans : int(jpeg.components.size());
                if (problem.empty() && ++scans > most)
                    problem = "more than " + std::to_string(most) + " scans";
                if (!problem.empty())
                    return problem;
                if (!CodedData(codedBytes, m))
                    return "the file ends inside scan " + std::to_string(scans);
                continue;
            }
            if (m == kDnl) {
                if (in_.U16BE() != 4 || in_.U16BE() != jpeg.height)
                    return "a line count that is not the frame's";
            } else {
                problem = Segment(m, jpeg);
            }
            if (!problem.empty())
                return problem;
            m = Marker();
        }
        return std::string();
    }

private:
    std::string ScanHeader(const Jpeg& jpeg)
    {
        const uint32_t length = in_.U16BE();
        const int count = in_.U8();
        if (count < 1 || count > 4 || count > int(jpeg.components.size()) || length != uint32_t(6 + 2 * count))
            return "a scan of " + std::to_string(count) + " components";
        for (int i = 0; i < count; ++i) {
            const int id = in_.U8();
            const int tables = in_.U8();
            if (std::none_of(jpeg.components.begin(), jpeg.components.end(),
                             [id](const Component& c) { return c.id == id; }))
                return "a scan of a component the frame has not";
            if ((tables >> 4) > 3 || (tables & 15) > 3)
                return "a scan naming an unknown table";
        }
        const int start = in_.U8(), end = in_.U8(), bits = in_.U8();
        const bool fine = jpeg.progressive
                              ? start <= 63 && end <= 63 && start <= end && (bits >> 4) <= 13 && (bits & 15) <= 13
                              : start == 0 && bits == 0;
        return fine ? std::string() : "a scan of an impossible spectral selection";
    }

    // The entropy-coded bytes up to the marker that ends them (restart
    // markers and stuffed zeros belong to the data); false at the end of the
    // file. `next` is the ending marker.
    bool CodedData(uint64_t& codedBytes, int& next)
    {
        const size_t start = in_.Position();
        for (;;) {
            const uint8_t* here = in_.Data() + in_.Position();
            const void* ff = std::memchr(here, 0xFF, in_.Left());
            if (!ff)
                return false;
            const size_t at = static_cast<size_t>(static_cast<const uint8_t*>(ff) - in_.Data());
            in_.Skip(at + 1 - in_.Position());
            int c = in_.U8();
            while (c == 0xFF)
                c = in_.U8();
            if (in_.Overran())
                return false;
            if (c != 0 && !IsRestart(c)) {
                codedBytes += at - start;
                next = c;
                return true;
            }
        }
    }

    ByteReader in_;
};

// 8 x 8 blocks of each component, and the decoder's memory for the picture:
// its planes padded to whole coding units, the coefficients of a progressive
// picture, a line for each component, and the four-channel result.
void Blocks(const Jpeg& jpeg, uint64_t& blocks, uint64_t& decodeBytes)
{
    const uint64_t unitsX = (jpeg.width + 8 * jpeg.hMax - 1) / (8 * jpeg.hMax);
    const uint64_t unitsY = (jpeg.height + 8 * jpeg.vMax - 1) / (8 * jpeg.vMax);
    blocks = 0;
    decodeBytes = uint64_t(jpeg.width) * jpeg.height * 4 + 20000;  // the result and the decoder's state
    for (const Component& c : jpeg.components) {
        const uint64_t x = (jpeg.width * c.h + jpeg.hMax - 1) / jpeg.hMax;
        const uint64_t y = (jpeg.height * c.v + jpeg.vMax - 1) / jpeg.vMax;
        blocks += (x + 7) / 8 * ((y + 7) / 8);
        const uint64_t plane = unitsX * c.h * 8 * (unitsY * c.v * 8);
        decodeBytes += plane + 15 + (jpeg.progressive ? plane * 2 + 15 : 0) + jpeg.width + 3;
    }
}

bool Matches(const uint8_t* bytes, size_t size)
{
    ByteReader in(bytes, size);
    if (in.U8() != 0xFF)
        return false;
    int x = in.U8();
    while (x == 0xFF)
        x = in.U8();
    return x == kSoi;
}

Header ReadJpegHeader(const uint8_t* bytes, size_t size)
{
    Jpeg jpeg;
    const std::string problem = Walker(bytes, size).Frame(jpeg);
    return MakeHeader(Format::kJpeg, jpeg.width, jpeg.height, problem);
}

Verdict Check(const uint8_t* bytes, size_t size, const Header&)
{
    Jpeg jpeg;
    Walker walker(bytes, size);
    std::string problem = walker.Frame(jpeg);
    int scans = 0;
    uint64_t coded = 0;
    if (problem.empty())
        problem = walker.Scans(jpeg, scans, coded);
    if (!problem.empty())
        return Refused(problem);
    uint64_t blocks = 0, decodeBytes = 0;
    Blocks(jpeg, blocks, decodeBytes);
    // Every block takes at least one bit of coded data: less than that is a
    // picture cut short (the decoder would fill the rest with zeros).
    const uint64_t leastCoded = (blocks + 7) / 8;
    if (scans == 0 || coded < leastCoded)
        return Refused("the file ends before its picture: its " + std::to_string(blocks) +
                       " blocks need at least " + std::to_string(leastCoded) + " bytes of coded data, " +
                       std::to_string(coded) + " are there");
    return Decodable(decodeBytes);
}

}  // namespace

const FormatChecks kJpegChecks = {Format::kJpeg, Matches, ReadJpegHeader, Check};

}  // namespace picture
