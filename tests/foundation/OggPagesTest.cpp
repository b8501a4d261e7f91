// The packet sizes told from the pages against libogg itself: random pages of
// one stream (long packets, continued flags set or not, pages lost, repeated
// or out of order) go to both, and after each page the packets libogg gave
// out and the bytes it holds of the next one must be what OggPacketSizes
// counted, and the packets it kept the bytes libogg gave out; a limit is
// passed exactly when libogg holds a larger packet.
// Longer runs by hand: OGG_PAGES_SEEDS=2000 OGG_PAGES_STEPS=500 foundation_tests
#include "foundation/OggPages.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

int setting(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

struct RawPage {
    std::vector<unsigned char> header;
    std::vector<unsigned char> body;
};

RawPage makePage(std::mt19937& random, uint32_t sequence)
{
    RawPage page;
    const int segments = std::uniform_int_distribution<int>(0, 12)(random);
    page.header = {'O', 'g', 'g', 'S', 0, 0};
    if (random() % 3 == 0)
        page.header[5] |= 1;  // continued, whether or not anything is open
    for (int i = 0; i < 8; ++i)
        page.header.push_back(0);
    for (uint32_t v : {0x5eedu, sequence})
        for (int i = 0; i < 4; ++i)
            page.header.push_back(static_cast<unsigned char>(v >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        page.header.push_back(0);
    page.header.push_back(static_cast<unsigned char>(segments));
    for (int i = 0; i < segments; ++i) {
        const int lacing = random() % 2 ? 255 : std::uniform_int_distribution<int>(0, 254)(random);
        page.header.push_back(static_cast<unsigned char>(lacing));
        for (int b = 0; b < lacing; ++b)
            page.body.push_back(static_cast<unsigned char>(random()));
    }
    return page;
}

TEST(OggPacketSizes, CountsWhatLiboggAssembles)
{
    const int seeds = setting("OGG_PAGES_SEEDS", 40);
    const int steps = setting("OGG_PAGES_STEPS", 200);
    for (int seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(static_cast<unsigned>(seed));
        const uint64_t limit = std::uniform_int_distribution<uint64_t>(100, 3000)(random);
        ph::OggPacketSizes sizes(limit, limit);
        ph::OggPacketSizes unlimited(UINT64_MAX, UINT64_MAX);
        unlimited.keepPackets(UINT64_MAX);
        std::vector<std::string> givenBytes;
        ogg_stream_state stream;
        ogg_stream_init(&stream, 0x5eed);
        uint64_t given = 0;
        uint32_t sequence = 0;
        bool refused = false;
        for (int step = 0; step < steps && !HasFailure(); ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const int roll = int(random() % 20);
            if (roll == 0)
                sequence += 1 + random() % 3;  // pages lost
            else if (roll == 1 && sequence > 0)
                sequence -= 1;  // a page again
            if (roll == 2) {
                ogg_stream_reset(&stream);
                sizes.reset();
                unlimited.reset();
                givenBytes.clear();
                given = 0;
                refused = false;
            }
            RawPage raw = makePage(random, sequence++);
            ogg_page page;
            page.header = raw.header.data();
            page.header_len = long(raw.header.size());
            page.body = raw.body.data();
            page.body_len = long(raw.body.size());
            ph::OggPageHeader header;
            ASSERT_TRUE(ph::parseOggPageHeader(raw.header.data(), raw.header.size(), header));
            ASSERT_EQ(header.bodyBytes, raw.body.size());

            const bool admitted = sizes.admit(header);
            static const uint8_t kNoBytes = 0;  // a body of no bytes is still a body
            ASSERT_TRUE(unlimited.admit(header, raw.body.empty() ? &kNoBytes : raw.body.data()));
            ASSERT_EQ(ogg_stream_pagein(&stream, &page), 0);
            uint64_t largest = 0;
            ogg_packet packet;
            for (int result; (result = ogg_stream_packetout(&stream, &packet)) != 0;) {
                if (result > 0) {
                    ++given;
                    givenBytes.emplace_back(reinterpret_cast<const char*>(packet.packet), size_t(packet.bytes));
                    largest = std::max<uint64_t>(largest, uint64_t(packet.bytes));
                }
            }
            const uint64_t held = uint64_t(stream.body_fill - stream.body_returned);
            EXPECT_EQ(unlimited.packets(), given);
            EXPECT_EQ(unlimited.pending(), held);
            EXPECT_TRUE(unlimited.keptPackets() == givenBytes);
            // Once refused, a stream stays refused until a reset.
            const bool beyond = largest > limit || held > limit;
            if (!refused) {
                EXPECT_EQ(admitted, !beyond) << "largest " << largest << ", held " << held << ", limit " << limit;
            } else {
                EXPECT_FALSE(admitted);
            }
            refused |= !admitted;
        }
        ogg_stream_clear(&stream);
    }
}

TEST(OggPageHeader, ReadsOnlyWholePageHeaders)
{
    std::mt19937 random(7);
    RawPage raw = makePage(random, 9);
    while (raw.header[26] == 0)
        raw = makePage(random, 9);
    ph::OggPageHeader page;
    ASSERT_TRUE(ph::parseOggPageHeader(raw.header.data(), raw.header.size(), page));
    EXPECT_EQ(page.serial, 0x5eedu);
    EXPECT_EQ(page.sequence, 9u);
    EXPECT_EQ(page.headerBytes, raw.header.size());
    EXPECT_FALSE(ph::parseOggPageHeader(raw.header.data(), raw.header.size() - 1, page));  // a lacing value short
    EXPECT_FALSE(ph::parseOggPageHeader(raw.header.data(), 26, page));
    raw.header[4] = 1;  // another version
    EXPECT_FALSE(ph::parseOggPageHeader(raw.header.data(), raw.header.size(), page));
}

}  // namespace
