/*
 * Decodes page headers, verifies page check sums and adds lacing values up to packet sizes, so
 * that an oversized packet is refused before its bytes are joined. The header parseOggPageHeader
 * fills is what admit() walks; the packet count, the running size and the open flag carry over
 * from page to page. A refusal lasts because the problem text itself is the flag, until reset()
 * clears it.
 */
#include "foundation/OggPages.h"

#include <array>
#include <cstring>

namespace ph {
namespace {

uint32_t readLe32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

bool parseOggPageHeader(const uint8_t* bytes, size_t available, OggPageHeader& page)
{
    if (available < kOggPageHeaderBytes || std::memcmp(bytes, "OggS", 4) != 0 || bytes[4] != 0)
        return false;
    const size_t segments = bytes[26];
    // The count in byte 26 sets the header's true length: 3 segments need 30 bytes. Nothing is
    // stored before this test, so a failed parse leaves `page` as it was.
    if (available < kOggPageHeaderBytes + segments)
        return false;
    page.flags = bytes[5];
    page.granule = int64_t(uint64_t(readLe32(bytes + 6)) | uint64_t(readLe32(bytes + 10)) << 32);
    page.serial = readLe32(bytes + 14);
    page.sequence = readLe32(bytes + 18);
    page.segments = static_cast<uint8_t>(segments);
    page.headerBytes = kOggPageHeaderBytes + segments;
    page.bodyBytes = 0;
    for (size_t i = 0; i < segments; ++i) {
        page.lacing[i] = bytes[kOggPageHeaderBytes + i];
        page.bodyBytes += page.lacing[i];
    }
    return true;
}

bool oggPageChecksumMatches(const uint8_t* page, size_t bytes)
{
    // CRC-32 with the polynomial 0x04c11db7, most significant bit first, over
    // the page with its check sum field taken as zero.
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    if (bytes < kOggPageHeaderBytes)
        return false;
    uint32_t crc = 0;
    for (size_t i = 0; i < bytes; ++i) {
        const uint8_t b = i >= 22 && i < 26 ? 0 : page[i];
        crc = (crc << 8) ^ table[((crc >> 24) ^ b) & 0xFF];
    }
    return crc == readLe32(page + 22);
}

bool OggPacketSizes::within(uint64_t size)
{
    // packets_ counts finished packets, so with 3 finished the fourth is the first held to the
    // data limit, and the message numbers it 4.
    const bool header = packets_ < kHeaderPackets;
    const uint64_t limit = header ? headerLimit_ : dataLimit_;
    if (size <= limit)
        return true;
    problem_ = std::string(header ? "header packet " : "packet ") + std::to_string(packets_ + 1) +
               " is beyond the limit of " + std::to_string(limit) + " bytes";
    return false;
}

bool OggPacketSizes::admit(const OggPageHeader& page, const uint8_t* body)
{
    if (!problem_.empty())
        return false;
    // `i` indexes the lacing values and `at` the body bytes they cover; both must advance
    // together, through skipped pieces too, or kept packets would start at the wrong byte.
    size_t i = 0, at = 0;
    if (started_ && page.sequence != nextSequence_) {
        // libogg drops the packet a lost page broke off.
        running_ = 0;
        open_ = false;
        partial_.clear();
    }
    if (page.continued() && !open_) {
        // The rest of a packet this stream never saw the start of: skipped.
        while (i < page.segments) {
            at += page.lacing[i];
            if (page.lacing[i++] < 255)
                break;
        }
    }
    started_ = true;
    nextSequence_ = page.sequence + 1;
    // Also taken by a page without segments: open_ stays as it was, and the index segments - 1
    // below cannot fall under zero.
    if (i == page.segments)
        return true;  // nothing of this page is kept
    for (; i < page.segments; ++i) {
        running_ += page.lacing[i];
        if (!within(running_))
            return false;
        if (body && packets_ < keep_)
            partial_.append(reinterpret_cast<const char*>(body) + at, page.lacing[i]);
        at += page.lacing[i];
        // A value under 255 ends the packet, so one of 510 bytes needs the values 255, 255, 0.
        if (page.lacing[i] < 255) {
            if (body && packets_ < keep_)
                kept_.push_back(std::move(partial_));
            partial_.clear();
            ++packets_;
            running_ = 0;
        }
    }
    open_ = page.lacing[page.segments - 1] == 255;
    return true;
}

// The limits and the keep count survive; nextSequence_ may stay stale because it is ignored until
// started_ is set again.
void OggPacketSizes::reset()
{
    kept_.clear();
    partial_.clear();
    packets_ = 0;
    running_ = 0;
    open_ = false;
    started_ = false;
    problem_.clear();
}

}  // namespace ph
