// Softimage PIC, read as the decoder reads it: the picture is allocated (and
// filled) from the header before its packets are read, so the packets are
// walked here first.
#include "system/picture/ByteReader.h"
#include "system/picture/Formats.h"

#include <bitset>
#include <vector>

namespace picture {
namespace {

struct Packet {
    int type = 0, channels = 0;  // channels: bytes a value (bits 0x80 to 0x10 of its mask)
};

bool Matches(const uint8_t* bytes, size_t size)
{
    static const uint8_t kMagic[4] = {0x53, 0x80, 0xF6, 0x34};
    if (size < 92)
        return false;
    for (int i = 0; i < 4; ++i)
        if (bytes[i] != kMagic[i])
            return false;
    return bytes[88] == 'P' && bytes[89] == 'I' && bytes[90] == 'C' && bytes[91] == 'T';
}

Header ReadPicHeader(const uint8_t* bytes, size_t size)
{
    ByteReader in(bytes, size);
    in.Skip(92);
    const int64_t width = in.U16BE();
    const int64_t height = in.U16BE();
    return MakeHeader(Format::kPic, width, height, in.AtEnd() ? "the file ends inside its header" : "");
}

// One value of a packet: a byte per channel, each checked for the end first
// as the decoder checks it.
bool Value(ByteReader& in, int channels)
{
    for (int i = 0; i < channels; ++i) {
        if (in.AtEnd())
            return false;
        in.U8();
    }
    return true;
}

// One row of one packet, as the decoder reads it.
std::string Row(ByteReader& in, const Packet& packet, int64_t width)
{
    const char* kShort = "the file ends before its picture, inside its packets";
    if (packet.type == 0) {
        if (uint64_t(width) * packet.channels > in.Left())
            return kShort;
        in.Skip(uint64_t(width) * packet.channels);
        return std::string();
    }
    for (int64_t left = width; left > 0;) {
        int64_t count = in.U8();
        if (in.AtEnd())
            return kShort;
        if (packet.type == 1) {
            if (!Value(in, packet.channels))
                return kShort;
            left -= std::min(count, left);
            continue;
        }
        if (count >= 128) {
            count = count == 128 ? int64_t(in.U16BE()) : count - 127;
            if (count > left)
                return "a run overrunning its row";
            if (!Value(in, packet.channels))
                return kShort;
        } else {
            if (++count > left)
                return "a run overrunning its row";
            for (int64_t i = 0; i < count; ++i)
                if (!Value(in, packet.channels))
                    return kShort;
        }
        left -= count;
    }
    return std::string();
}

Verdict Check(const uint8_t* bytes, size_t size, const Header& header)
{
    ByteReader in(bytes, size);
    in.Skip(104);
    std::vector<Packet> packets;
    for (int chained = 1; chained;) {
        if (packets.size() == 10)
            return Refused("more than 10 packets");
        chained = in.U8();
        const int bits = in.U8();
        Packet packet;
        packet.type = in.U8();
        packet.channels = int(std::bitset<4>(in.U8() >> 4).count());
        if (in.AtEnd())
            return Refused("the file ends before its picture, inside its packets");
        if (bits != 8)
            return Refused("packets of other than 8 bits");
        if (packet.type > 2)
            return Refused("packets of an unknown compression");
        packets.push_back(packet);
    }
    for (int64_t y = 0; y < header.height; ++y)
        for (const Packet& packet : packets) {
            const std::string problem = Row(in, packet, header.width);
            if (!problem.empty())
                return Refused(problem);
        }
    return Decodable(uint64_t(header.width) * uint64_t(header.height) * 4);
}

}  // namespace

const FormatChecks kPicChecks = {Format::kPic, Matches, ReadPicHeader, Check};

}  // namespace picture
