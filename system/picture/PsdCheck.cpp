// Photoshop PSD, the merged picture, read as the decoder reads it: the
// picture is allocated from the header, and lengths or pixel data beyond the
// end of the file read as zeros, a blank picture.
#include "system/picture/ByteReader.h"
#include "system/picture/Formats.h"

#include <algorithm>

namespace picture {
namespace {

bool Matches(const uint8_t* bytes, size_t size)
{
    ByteReader in(bytes, size);
    return in.U32BE() == 0x38425053;  // "8BPS"
}

Header ReadPsdHeader(const uint8_t* bytes, size_t size)
{
    ByteReader in(bytes, size);
    in.Skip(4);
    const uint32_t version = in.U16BE();
    in.Skip(6);
    const uint32_t channels = in.U16BE();
    const int64_t height = int32_t(in.U32BE());
    const int64_t width = int32_t(in.U32BE());
    const uint32_t depth = in.U16BE();
    const uint32_t mode = in.U16BE();
    std::string problem;
    if (version != 1)
        problem = "version " + std::to_string(version);
    else if (channels == 0 || channels > 16)
        problem = std::to_string(channels) + " channels";
    else if (depth != 8 && depth != 16)
        problem = std::to_string(depth) + " bits a channel";
    else if (mode != 3)
        problem = "a colour mode other than RGB";
    return MakeHeader(Format::kPsd, width, height, problem);
}

// Bytes of one channel's run-length data for `count` samples; false when the
// data ends first or a run overruns the channel.
bool WalkRuns(ByteReader& in, uint64_t count)
{
    for (uint64_t done = 0; done < count;) {
        const int length = in.U8();
        if (in.Overran())
            return false;
        if (length == 128)
            continue;
        const uint64_t run = length < 128 ? uint64_t(length) + 1 : uint64_t(257 - length);
        if (run > count - done || !in.Skip(length < 128 ? run : 1))
            return false;
        done += run;
    }
    return true;
}

Verdict Check(const uint8_t* bytes, size_t size, const Header& header)
{
    ByteReader in(bytes, size);
    in.Skip(12);
    const uint32_t channels = in.U16BE();
    in.Skip(8);
    const uint32_t depth = in.U16BE();
    in.Skip(2);
    // Mode data, image resources, layers: each a length and its bytes.
    for (int section = 0; section < 3; ++section)
        if (!in.Skip(in.U32BE()))
            return Refused("the file ends before its picture, inside its sections");
    const uint32_t compression = in.U16BE();
    if (in.Overran())
        return Refused("the file ends before its picture, inside its sections");
    if (compression > 1)
        return Refused("compression " + std::to_string(compression));
    const uint64_t samples = uint64_t(header.width) * uint64_t(header.height);
    const uint32_t read = std::min<uint32_t>(channels, 4);  // the decoder reads four at most
    if (compression == 0) {
        const uint64_t needed = samples * read * (depth / 8);
        if (in.Left() < needed)
            return Refused(EndsEarly(needed, in.Left()));
    } else {
        if (!in.Skip(uint64_t(header.height) * channels * 2))
            return Refused("the file ends before its picture, inside its row lengths");
        for (uint32_t c = 0; c < read; ++c)
            if (!WalkRuns(in, samples))
                return Refused("the run-length data of channel " + std::to_string(c) +
                               " ends early or overruns the channel");
    }
    return Decodable(samples * 4);
}

}  // namespace

const FormatChecks kPsdChecks = {Format::kPsd, Matches, ReadPsdHeader, Check};

}  // namespace picture
