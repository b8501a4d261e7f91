#include "platform/audio/SoundFileCheck.h"

#include "foundation/InputLimits.h"
#include "foundation/OggPages.h"
#include "foundation/VorbisSetup.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace snd {
namespace {

// A window of the file held in memory: the walks below read headers a few
// bytes apart, and a file of tiny pages or blocks must not cost a system call
// for each.
class FileWindow {
public:
    FileWindow(int fd, uint64_t size) : fd_(fd), size_(size), bytes_(kCapacity) {}

    // The bytes from `offset`, up to `count` of them (at most the capacity);
    // `got` tells how many there are before the end of the file.
    const uint8_t* at(uint64_t offset, size_t count, size_t& got)
    {
        count = std::min(count, kCapacity);
        if (offset < start_ || offset + count > start_ + length_)
            fill(offset);
        got = offset >= start_ + length_ ? 0 : size_t(std::min<uint64_t>(count, start_ + length_ - offset));
        return bytes_.data() + (offset - start_);
    }

    static constexpr size_t kCapacity = size_t(64) << 10;

private:
    void fill(uint64_t offset)
    {
        start_ = offset;
        length_ = 0;
        const size_t want = size_t(std::min<uint64_t>(kCapacity, offset < size_ ? size_ - offset : 0));
        while (length_ < want) {
            const ssize_t n = ::pread(fd_, bytes_.data() + length_, want - length_, off_t(offset + length_));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            length_ += size_t(n);
        }
    }

    int fd_;
    uint64_t size_;
    std::vector<uint8_t> bytes_;
    uint64_t start_ = 0;
    size_t length_ = 0;
};

std::string pieceBeyondLimit(const std::string& what, uint64_t offset, uint64_t size)
{
    return what + " at byte " + std::to_string(offset) + " is " +
           limits::beyondLimit(size, limits::kMaxMediaPacketBytes);
}

// Leading ID3v2 tags, one after another: libmpg123 keeps each whole.
bool walkId3Tags(FileWindow& file, uint64_t& offset, std::string& problem)
{
    for (;;) {
        size_t got = 0;
        const uint8_t* h = file.at(offset, 10, got);
        if (got < 10 || std::memcmp(h, "ID3", 3) != 0 || h[3] == 0xFF || h[4] == 0xFF ||
            ((h[6] | h[7] | h[8] | h[9]) & 0x80))
            return true;
        const uint64_t body = uint64_t(h[6]) << 21 | uint64_t(h[7]) << 14 | uint64_t(h[8]) << 7 | h[9];
        const uint64_t tag = 10 + body + ((h[5] & 0x10) ? 10 : 0);
        if (tag > limits::kMaxMediaPacketBytes) {
            problem = pieceBeyondLimit("an ID3v2 tag", offset, tag);
            return false;
        }
        offset += tag;
    }
}

// FLAC metadata blocks: libFLAC reads each but padding whole.
bool walkFlacBlocks(FileWindow& file, uint64_t offset, std::string& problem)
{
    const int kPadding = 1;
    offset += 4;
    for (int index = 1;; ++index) {
        size_t got = 0;
        const uint8_t* h = file.at(offset, 4, got);
        if (got < 4)
            return true;
        const uint64_t length = uint64_t(h[1]) << 16 | uint64_t(h[2]) << 8 | h[3];
        if ((h[0] & 0x7F) != kPadding && length > limits::kMaxMediaPacketBytes) {
            problem = pieceBeyondLimit("FLAC metadata block " + std::to_string(index), offset, length);
            return false;
        }
        if (h[0] & 0x80)
            return true;
        offset += 4 + length;
    }
}

// A CAF's chunks, each a type and a 64-bit size. libsndfile reads an ALAC
// stream's packet table whole and keeps 4 bytes for each entry, which takes a
// byte: a 16 MB table cost 76 MB, and its count of frames wrapped.
bool walkCafChunks(FileWindow& file, uint64_t size, std::string& problem)
{
    const size_t kChunkHeader = 12;
    uint64_t offset = 8;  // "caff", its version and flags
    while (offset + kChunkHeader <= size) {
        size_t got = 0;
        const uint8_t* h = file.at(offset, kChunkHeader, got);
        if (got < kChunkHeader)
            return true;
        uint64_t length = 0;
        for (size_t i = 4; i < kChunkHeader; ++i)
            length = length << 8 | h[i];
        if (std::memcmp(h, "pakt", 4) == 0 && length > limits::kMaxMediaPacketBytes) {
            problem = pieceBeyondLimit("a CAF packet table", offset, length);
            return false;
        }
        // A data chunk of unknown size (all bits set) runs to the end.
        if (length > size - offset - kChunkHeader)
            return true;
        offset += kChunkHeader + length;
    }
    return true;
}

// The next page at or after `offset`, as libogg's synchroniser finds it: the
// capture pattern, a whole header and body, and their check sum (a page that
// fails it is passed over, as libogg passes over it: the packets it joins are
// the ones counted). Null when none starts within the bytes one page could
// take, or the file ends first; else the page's bytes, valid until the
// window moves.
const uint8_t* findPage(FileWindow& file, uint64_t size, uint64_t& offset, ph::OggPageHeader& page)
{
    const uint64_t end = std::min<uint64_t>(size, offset + ph::kOggMaxPageBytes + 4096);
    while (offset < end) {
        size_t got = 0;
        const uint8_t* bytes = file.at(offset, ph::kOggPageHeaderBytes + 255, got);
        if (ph::parseOggPageHeader(bytes, got, page)) {
            const size_t length = page.headerBytes + page.bodyBytes;
            if (offset + length > size)
                return nullptr;
            bytes = file.at(offset, length, got);
            if (ph::oggPageChecksumMatches(bytes, length))
                return bytes;
            bytes = file.at(offset, ph::kOggPageHeaderBytes, got);
        }
        const void* next = got > 1 ? std::memchr(bytes + 1, 'O', got - 1) : nullptr;
        offset = next ? offset + uint64_t(static_cast<const uint8_t*>(next) - bytes) : offset + std::max<size_t>(got, 1);
    }
    return nullptr;
}

// The codebooks a Vorbis stream's setup header declares, as libvorbis would
// allocate for them.
std::string vorbisSetupProblem(const std::vector<std::string>& headers)
{
    if (headers.size() < 3 || headers[0].compare(0, 7, "\x01vorbis") != 0)
        return std::string();
    const uint64_t bytes =
        ph::vorbisCodebookBytes(reinterpret_cast<const uint8_t*>(headers[2].data()), headers[2].size());
    if (bytes <= limits::kMaxVorbisCodebookBytes)
        return std::string();
    return "its Vorbis codebooks take " + limits::beyondLimit(bytes, limits::kMaxVorbisCodebookBytes);
}

// The pages of the first logical stream, the one libsndfile decodes. Its
// packets are held whole by libogg, so each is checked; the stream ends at
// its last page, at a chained stream's first page, or where pages end.
void walkOggPages(FileWindow& file, uint64_t start, uint64_t size, SoundFileLayout& layout)
{
    ph::OggPacketSizes packets(limits::kMaxMediaPacketBytes, limits::kMaxMediaPacketBytes);
    packets.keepPackets(ph::OggPacketSizes::kHeaderPackets);
    bool setupChecked = false;
    ph::OggPageHeader page;
    uint64_t offset = start;
    uint64_t end = start;
    uint32_t serial = 0;
    bool begun = false, pastHeaders = false;
    while (const uint8_t* bytes = findPage(file, size, offset, page)) {
        if (begun && page.first() && pastHeaders) {
            layout.rest = "a chained Ogg stream";
            break;
        }
        pastHeaders |= !page.first();
        if (!begun) {
            serial = page.serial;
            begun = true;
        }
        offset += page.headerBytes + page.bodyBytes;
        if (page.serial != serial)
            continue;
        // The header packets are kept whole, to be read.
        if (!packets.admit(page, setupChecked ? nullptr : bytes + page.headerBytes)) {
            layout.problem = "Ogg " + packets.problem();
            return;
        }
        if (!setupChecked && packets.packets() >= ph::OggPacketSizes::kHeaderPackets) {
            setupChecked = true;
            layout.problem = vorbisSetupProblem(packets.keptPackets());
            if (!layout.problem.empty())
                return;
        }
        end = offset;
        if (page.last()) {
            ph::OggPageHeader next;
            const bool chained = findPage(file, size, offset, next) != nullptr && next.first();
            layout.rest = chained ? "a chained Ogg stream" : "data after the end of its Ogg stream";
            break;
        }
    }
    if (!begun)
        return;  // no page at all: the decoder says what the file is
    if (layout.rest.empty())
        layout.rest = "bytes that hold no whole Ogg page";
    layout.playable = end;
}

}  // namespace

SoundFileLayout checkSoundFile(int fd, uint64_t size)
{
    SoundFileLayout layout;
    layout.playable = size;
    FileWindow file(fd, size);
    uint64_t offset = 0;
    if (!walkId3Tags(file, offset, layout.problem))
        return layout;
    size_t got = 0;
    const uint8_t* magic = file.at(offset, 4, got);
    if (got == 4 && std::memcmp(magic, "fLaC", 4) == 0)
        walkFlacBlocks(file, offset, layout.problem);
    else if (got == 4 && std::memcmp(magic, "OggS", 4) == 0)
        walkOggPages(file, offset, size, layout);
    else if (got == 4 && offset == 0 && std::memcmp(magic, "caff", 4) == 0)
        walkCafChunks(file, size, layout.problem);
    if (layout.playable >= size)
        layout.rest.clear();
    return layout;
}

}  // namespace snd
