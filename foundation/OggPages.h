#pragma once
// Ogg pages read as libogg reads them, without libogg: the page header, and the
// size of each packet its pages add up to. A decoder's libogg assembles a
// packet whole before anyone sees it, so its size has to be told from the
// pages' lacing values while they come, before a page is handed over.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ph {

// The fixed part of a page header; the lacing values follow it.
constexpr size_t kOggPageHeaderBytes = 27;
// The largest page: the fixed header, 255 lacing values and 255 x 255 bytes of body.
constexpr size_t kOggMaxPageBytes = kOggPageHeaderBytes + 255 + 255 * 255;

struct OggPageHeader {
    enum Flag : uint8_t { kContinued = 1, kFirst = 2, kLast = 4 };
    uint8_t flags = 0;
    int64_t granule = 0;
    uint32_t serial = 0;
    uint32_t sequence = 0;
    uint8_t segments = 0;
    uint8_t lacing[255] = {};
    size_t headerBytes = 0;  // 27 and the lacing values
    size_t bodyBytes = 0;    // the sum of the lacing values

    bool continued() const { return flags & kContinued; }
    bool first() const { return flags & kFirst; }
    bool last() const { return flags & kLast; }
};

// Reads a page header from `bytes` (the capture pattern "OggS", version 0, and
// the lacing values); false when they hold no whole page header.
bool parseOggPageHeader(const uint8_t* bytes, size_t available, OggPageHeader& page);

// Whether a whole page (header and body, `bytes` long) carries the check sum
// of its bytes: libogg's synchroniser passes over a page that does not.
bool oggPageChecksumMatches(const uint8_t* page, size_t bytes);

// Follows the packets of one logical stream through its pages, as
// ogg_stream_pagein and ogg_stream_packetout join them: a packet runs on across
// pages while its lacing values are 255, a page out of sequence drops the packet
// it breaks, and a continued page with nothing to continue skips its first
// packet's pieces. The first kHeaderPackets packets are the stream's headers
// (identification, comment, setup for Vorbis and Theora) and have a limit of
// their own; later packets have another.
class OggPacketSizes {
public:
    static constexpr uint64_t kHeaderPackets = 3;

    OggPacketSizes(uint64_t headerLimit, uint64_t dataLimit) : headerLimit_(headerLimit), dataLimit_(dataLimit) {}

    void setDataLimit(uint64_t limit) { dataLimit_ = limit; }
    // Takes the next page of the stream (pages of other streams must not come
    // here). False when a packet it ends or continues is beyond its limit; then
    // problem() says which packet, and every later page is refused too until a
    // reset. Given the page's body (a pointer that is not null, even for an
    // empty one), the first keepPackets() packets are kept as libogg gives
    // them out.
    bool admit(const OggPageHeader& page, const uint8_t* body = nullptr);
    void keepPackets(uint64_t count) { keep_ = count; }
    const std::vector<std::string>& keptPackets() const { return kept_; }
    const std::string& problem() const { return problem_; }
    // Packets completed so far, and the bytes of the one in progress.
    uint64_t packets() const { return packets_; }
    uint64_t pending() const { return running_; }
    // The stream read again, from its start or elsewhere (ogg_stream_reset):
    // counted from nothing, so the headers met again count as headers.
    void reset();

private:
    bool within(uint64_t size);

    uint64_t headerLimit_;
    uint64_t dataLimit_;
    uint64_t packets_ = 0;
    uint64_t running_ = 0;  // bytes of the packet in progress
    bool open_ = false;     // the last page ended inside a packet
    bool started_ = false;  // a page came since the last reset
    uint32_t nextSequence_ = 0;
    std::string problem_;
    uint64_t keep_ = 0;
    std::vector<std::string> kept_;
    std::string partial_;  // the kept packet in progress
};

}  // namespace ph
