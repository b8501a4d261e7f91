/*
 * Checks the CRC-32 function, the binary records of a saved profile, the CRC trailer at the end of
 * the file, and the reader that hands a save to a script. Records go through a writer into memory
 * or a temporary file, are compared byte for byte, and are read back in the order they were
 * written, since the bytes carry no mark that tells a string from a number. The file tests share a
 * fixture with a temporary folder, where a writer finishes its file when it is closed or
 * destroyed.
 */
#include "foundation/FileStreams.h"
#include "foundation/InputLimits.h"
#include "foundation/Profile.h"
#include "foundation/ProfileReader.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <vector>

// Largest single allocation while `gWatchAllocations` is set: lets a test see that a
// reader did not size a buffer from an untrusted length field. Left out under
// AddressSanitizer, which keeps its own operator new.
namespace {
bool gWatchAllocations = false;
size_t gLargestAllocation = 0;
}  // namespace

#ifndef __SANITIZE_ADDRESS__
#define VEYL_WATCH_ALLOCATIONS 1
// GCC cannot tell that these replace the global pair and warns about free() on new'd
// memory. Kept out of line so that valgrind, which replaces them, sees matching pairs.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#define VEYL_REPLACED __attribute__((noinline))
VEYL_REPLACED void* operator new(size_t size)
{
    // The size is noted before malloc runs, so an absurd request is recorded even if it then
    // fails.
    if (gWatchAllocations && size > gLargestAllocation)
        gLargestAllocation = size;
    // malloc(0) may return null, which would be taken for a failure here, so a request for no
    // bytes asks for one.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Array requests go through the scalar form, so buffers made with new[] are measured too.
VEYL_REPLACED void* operator new[](size_t size) { return operator new(size); }
VEYL_REPLACED void operator delete(void* p) noexcept { std::free(p); }
VEYL_REPLACED void operator delete[](void* p) noexcept { std::free(p); }
VEYL_REPLACED void operator delete(void* p, size_t) noexcept { std::free(p); }
VEYL_REPLACED void operator delete[](void* p, size_t) noexcept { std::free(p); }
#endif

namespace {

// Gives two upper-case digits per byte with single spaces between, so 1.0f written as a record
// shows as "00 00 80 3F". The loop takes unsigned chars because a negative char would index before
// the table.
std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string le32(uint32_t v)
{
    // The lowest byte comes first: 9 becomes 09 00 00 00. The braces list the characters one by
    // one, so zero bytes stay in the string instead of ending it.
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

// Collects written bytes in memory, so records can be compared byte for byte.
struct StringWriter : ph::IOutputStream {
    std::string bytes;
    uint32_t write(const void* buffer, uint32_t count) override
    {
        bytes.append(static_cast<const char*>(buffer), count);
        return count;
    }
    bool seek(int32_t) override { return false; }
};

// The caller receives the reader with one reference to give up. The local reference to the data is
// dropped here, which leaves the reader as its only owner. Empty input works as well: the data
// then has a null buffer and the copy moves no bytes.
ph::MemoryReader* readerOver(const std::string& bytes)
{
    auto* d = new ph::Data<char>(static_cast<uint32_t>(bytes.size()));
    bytes.copy(d->bytes, bytes.size());
    auto* in = new ph::MemoryReader(d);
    d->Release();
    return in;
}

TEST(Crc32, StandardCheckValues)
{
    // Four zero bytes must not give the same result as no bytes at all, which a CRC started from a
    // plain zero would do.
    const std::pair<std::string, uint32_t> cases[] = {
        {"123456789", 0xCBF43926u},
        {"", 0u},
        {"a", 0xE8B7BE43u},
        {std::string(4, '\0'), 0x2144DF1Cu},
    };
    for (const auto& [bytes, crc] : cases)
        EXPECT_EQ(ph::computeCrc32(static_cast<uint32_t>(bytes.size()), bytes.data()), crc) << bytes;
    // A null buffer yields 0 even when the length claims nine bytes.
    EXPECT_EQ(ph::computeCrc32(9, nullptr), 0u);
}

TEST(ProfileRecords, ByteExactAndReadBack)
{
    using Write = std::function<void(ph::IOutputStream*)>;
    using Check = std::function<void(ph::IInputStream*)>;
    auto readsString = [](std::string expected) {
        return [expected](ph::IInputStream* in) {
            // The text starts out filled, so that reading an empty string has to clear it to pass.
            std::string s = "unchanged";
            EXPECT_TRUE(ph::readString(in, s));
            EXPECT_EQ(s, expected);
        };
    };
    auto readsNumber = [](float expected) {
        return [expected](ph::IInputStream* in) { EXPECT_EQ(ph::readNumber(in), expected); };
    };
    struct Case {
        const char* name;
        Write write;
        std::string bytes;
        std::vector<Check> reads;
    };
    // Numbers are four-byte floats with the lowest byte first: 1.0f is 0x3F800000, hence 00 00 80
    // 3F. Strings are a four-byte length and then the characters, without a terminator. Text is
    // cut at its first zero byte, so the five characters of "ab\0cd" are stored with length 2.
    const Case cases[] = {
        {"number 1.0", [](auto* o) { ph::writeNumber(o, 1.0f); }, "00 00 80 3F", {readsNumber(1.0f)}},
        {"text abc", [](auto* o) { ph::writeString(o, "abc"); }, "03 00 00 00 61 62 63", {readsString("abc")}},
        {"empty text", [](auto* o) { ph::writeString(o, ""); }, "00 00 00 00", {readsString("")}},
        {"zero byte inside", [](auto* o) { ph::writeString(o, std::string("ab\0cd", 5)); }, "02 00 00 00 61 62",
         {readsString("ab")}},
        {"pair", [](auto* o) { ph::writePair(o, "abc", 1.0f); }, "03 00 00 00 61 62 63 00 00 80 3F",
         {readsString("abc"), readsNumber(1.0f)}},
        {"profile of a script",
         [](auto* o) {
             // A profile has no header or separators of its own: the name, a number and the pair
             // simply follow each other, 7 + 4 + 5 + 4 = 20 bytes.
             ph::writeString(o, "abc");
             ph::writeNumber(o, 2.0f);
             ph::writePair(o, "x", 0.5f);
         },
         "03 00 00 00 61 62 63 00 00 00 40 01 00 00 00 78 00 00 00 3F",
         {readsString("abc"), readsNumber(2.0f), readsString("x"), readsNumber(0.5f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StringWriter out;
        c.write(&out);
        EXPECT_EQ(hex(out.bytes), c.bytes);
        ph::Pointer<ph::MemoryReader> in(readerOver(out.bytes));
        // The smart pointer took its own reference, so the one from creation is given up here;
        // without this the reader would never be destroyed.
        in->Release();
        for (const Check& check : c.reads)
            check(in.get());
        // The reads must use up the record exactly; a leftover byte would shift whatever is read
        // next.
        EXPECT_TRUE(in->eof());
    }
}

TEST(ProfileRecords, NumbersPassThroughSinglePrecision)
{
    StringWriter out;
    ph::writeNumber(&out, 0.1f);
    ph::Pointer<ph::MemoryReader> in(readerOver(out.bytes));
    in->Release();
    double back = ph::readNumber(in.get());
    // This is 0.1f widened to double. A value kept in double precision would be off by about
    // 1.5e-9 and fail the tolerance.
    EXPECT_NEAR(back, 0.100000001490116, 1e-15);
    // Nothing left: a number at the end reads as 0.
    EXPECT_EQ(ph::readNumber(in.get()), 0.0f);
}

TEST(ProfileRecords, BrokenStringsFailAndLeaveTheTextAlone)
{
    struct Case {
        const char* name;
        std::string bytes;
        uint32_t tellAfter;
    };
    // The literals are split before "ab" because a and b are hex digits and would otherwise be
    // taken into the \x00 escape. The explicit sizes keep the zero bytes. The lengths claim 5,
    // 0x7FFFFFF0 and 0xFFFFFFFF bytes, so both a signed limit and a wrapping addition are tried.
    const Case cases[] = {
        {"length incomplete", std::string("\x03\x00\x00", 3), 3},
        {"length past the end", std::string("\x05\x00\x00\x00" "ab", 6), 4},
        {"huge length", std::string("\xF0\xFF\xFF\x7F" "ab", 6), 4},
        {"largest length", std::string("\xFF\xFF\xFF\xFF", 4), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ph::Pointer<ph::MemoryReader> in(readerOver(c.bytes));
        in->Release();
        std::string text = "unchanged";
        // The maximum is cleared first and the flag is set around the read alone, so that
        // allocations made by the test itself or by the expectations do not count.
        gLargestAllocation = 0;
        gWatchAllocations = true;
        bool ok = ph::readString(in.get(), text);
        gWatchAllocations = false;
        EXPECT_FALSE(ok);
        EXPECT_EQ(text, "unchanged");
#ifdef VEYL_WATCH_ALLOCATIONS
        // Small helper allocations may pass, but a buffer sized from either of the two huge
        // lengths would be far above this.
        EXPECT_LT(gLargestAllocation, 64u);
#endif
        // The memory reader's all-or-nothing read moves to the end on a short length.
        EXPECT_EQ(in->tell(), c.tellAfter);
    }
}

// ---- trailer ----

struct ProfileFile : ::testing::Test {
    test::TempDir dir;
    std::string path = dir.file("profile.dat");

    // Writes a small profile through a writer with the trailer flag.
    void writeProfile(bool explicitClose)
    {
        // Without the explicit close, the release drops the last reference and the destructor has
        // to finish the file; with it, the writer is released after it has already closed. Both
        // ways must leave the same kind of file.
        auto* out = new ph::FileWriter(path);
        out->setTrailer(true);
        ph::writeString(out, "chapter");
        ph::writeNumber(out, 3.0f);
        ph::writePair(out, "gold", 125.0f);
        if (explicitClose) {
            EXPECT_TRUE(out->close());
        }
        out->Release();
    }
    bool checkFile()
    {
        // A new reader is opened for each check, so it sees what the test last put on disk.
        ph::FileReader in(path);
        return in.testCheckSum();
    }
};

TEST_F(ProfileFile, TrailerIsTheCrcOfEverythingBefore)
{
    for (bool explicitClose : {false, true}) {
        SCOPED_TRACE(explicitClose);
        writeProfile(explicitClose);
        std::string bytes = dir.read("profile.dat");
        // Guards the substr arithmetic below: there must be a body in front of the four trailer
        // bytes.
        ASSERT_GT(bytes.size(), 4u);
        std::string body = bytes.substr(0, bytes.size() - 4);
        EXPECT_EQ(bytes.substr(bytes.size() - 4), le32(ph::computeCrc32(static_cast<uint32_t>(body.size()), body.data())));
        EXPECT_TRUE(checkFile());
    }
}

TEST_F(ProfileFile, EveryFlippedByteFailsTheCheck)
{
    writeProfile(true);
    const std::string good = dir.read("profile.dat");
    // The loop runs over the trailer as well, so damage to the stored CRC is noticed just like
    // damage to the records.
    for (size_t i = 0; i < good.size(); ++i) {
        std::string bad = good;
        bad[i] ^= 0x01;
        dir.write("profile.dat", bad);
        EXPECT_FALSE(checkFile()) << "byte " << i;
    }
    // With the last byte gone, the four bytes taken as the trailer move back by one and no longer
    // match the body.
    dir.write("profile.dat", good.substr(0, good.size() - 1));
    EXPECT_FALSE(checkFile());
}

TEST_F(ProfileFile, TrailerCoversOverwritesAndSkipsEmptyFiles)
{
    {
        ph::FileWriter out(path);
        out.setTrailer(true);
        out.write("abcd", 4);
        // The seek is relative: from position 4 it goes back to 2, and XY replaces cd. The trailer
        // must match the final "abXY", so a CRC simply run over each write in turn, "abcdXY",
        // would be wrong.
        out.seek(-2);
        out.write("XY", 2);
    }
    EXPECT_EQ(dir.read("profile.dat"), "abXY" + le32(ph::computeCrc32(4, "abXY")));
    {
        // With the flag set but nothing written, the file stays empty instead of holding the four
        // zero bytes of an empty body's CRC.
        ph::FileWriter out(path);
        out.setTrailer(true);
    }
    EXPECT_EQ(dir.read("profile.dat"), "");
    {
        ph::FileWriter out(path);
        out.write("plain", 5);
    }
    EXPECT_EQ(dir.read("profile.dat"), "plain");
}

TEST_F(ProfileFile, ShortFiles)
{
    // Fewer than four bytes cannot hold a trailer and fail. Exactly four are a trailer with an
    // empty body, so only a stored 0 passes.
    const std::pair<std::string, bool> cases[] = {
        {"", false},
        {"abc", false},
        {std::string(4, '\0'), true},  // the CRC of nothing is 0
        {std::string("\0\0\0\1", 4), false},
    };
    for (const auto& [bytes, passes] : cases) {
        SCOPED_TRACE(hex(bytes));
        dir.write("profile.dat", bytes);
        EXPECT_EQ(checkFile(), passes);
        // The memory reader has its own check, which must agree with the file reader on the same
        // bytes.
        ph::Pointer<ph::MemoryReader> in(readerOver(bytes));
        in->Release();
        EXPECT_EQ(in->testCheckSum(), passes);
    }
}

TEST_F(ProfileFile, CheckingBetweenReadsDoesNotDisturbThem)
{
    writeProfile(true);
    ph::Pointer<ph::IInputStream> readers[] = {new ph::FileReader(path), readerOver(dir.read("profile.dat"))};
    for (auto& in : readers) {
        in->Release();
        std::string text;
        ASSERT_TRUE(ph::readString(in.get(), text));
        EXPECT_EQ(text, "chapter");
        // After "chapter" the position is 4 + 7 = 11. The check has to go over the whole file and
        // then come back here, or the next number would be read from the wrong place.
        uint32_t at = in->tell();
        EXPECT_TRUE(in->testCheckSum());
        EXPECT_EQ(in->tell(), at);
        EXPECT_EQ(ph::readNumber(in.get()), 3.0f);
        ASSERT_TRUE(ph::readString(in.get(), text));
        EXPECT_EQ(text, "gold");
        EXPECT_TRUE(in->testCheckSum());
        EXPECT_EQ(ph::readNumber(in.get()), 125.0f);
    }
}

// ---- reading a save for a script ----

TEST_F(ProfileFile, ARecordThatIsNotThereReadsEmptyAndNamesTheSaveOnce)
{
    using Read = std::function<std::string(ph::ProfileReader*)>;
    const Read number = [](ph::ProfileReader* in) { return std::to_string(in->readNumber()); };
    const Read text = [](ph::ProfileReader* in) { return "'" + in->readString() + "'"; };
    // Positions in the messages are where the failing record starts, while the bytes left are
    // counted after its length field if that could be read: in the second case the string starts
    // at 5, its length ends at 9, and 2 bytes remain. In the last case the second read is a
    // genuine empty string; only the third goes past the end.
    const struct {
        const char* what;
        std::string bytes;
        std::vector<Read> reads;
        std::vector<std::string> values;
        const char* problem;  // after "Profile <path> read past its data: "
    } cases[] = {
        {"a string longer than the file", le32(9) + "ab", {text, number}, {"''", "0.000000"},
         "a string at byte 0 claims 9 bytes, 2 are left"},
        {"a length of 0xFFFFFFF0 after a good record", le32(1) + "a" + le32(0xFFFFFFF0u) + "ab",
         {text, text, text}, {"'a'", "''", "''"}, "a string at byte 5 claims 4294967280 bytes, 2 are left"},
        {"half a length", std::string("\x01\x00", 2), {text, text}, {"''", "''"},
         "a string at byte 0 needs 4 bytes for its length, 2 are left"},
        {"half a number", std::string("\x00\x00", 2), {number, number}, {"0.000000", "0.000000"},
         "a number at byte 0 needs 4 bytes, 2 are left"},
        {"a count past the names", le32(1) + "a" + le32(0), {text, text, text}, {"'a'", "''", "''"},
         "a string at byte 9 needs 4 bytes for its length, 0 are left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("profile.dat", c.bytes);
        test::LogCapture log(1);
        ph::Pointer<ph::ProfileReader> in(ph::ProfileReader::open(path));
        ASSERT_TRUE(in);
        in->Release();
        for (size_t i = 0; i < c.reads.size(); ++i)
            EXPECT_EQ(c.reads[i](in.get()), c.values[i]) << "read " << i;
        // Several reads may fail in one case, yet a single line is logged and it describes the
        // first failure.
        ASSERT_EQ(log.lines().size(), 1u) << log.joined();
        EXPECT_EQ(log.lines()[0].level, 1);
        EXPECT_EQ(log.lines()[0].text, "Profile " + path + " read past its data: " + c.problem +
                                           "; such records read as \"\" or 0");
    }
}

// A save the reader would refuse (beyond the limit on saves) is never
// committed, however it got there: the write that would take it past the limit
// fails and nothing more is written, close() answers false with the reason,
// and the previous save stays, readable. A save at the limit is committed and
// read back.
TEST_F(ProfileFile, ASaveTheReaderWouldRefuseNeverReplacesThePreviousOne)
{
    const uint64_t limit = limits::kMaxProfileBytes;
    using Fill = std::function<void(ph::FileWriter&)>;
    // Sizes passed here leave out the trailer, whose four bytes count towards the limit: limit - 4
    // fills it exactly, and limit - 3 ends at limit + 1.
    const auto oneWrite = [](uint64_t bytes) {
        return [bytes](ph::FileWriter& out) {
            const std::string records(bytes, 'r');
            out.write(records.data(), uint32_t(records.size()));
        };
    };
    const struct {
        const char* what;
        Fill fill;
        bool committed;
        uint64_t refusedAt;  // the size named in the reason
    } cases[] = {
        {"one write up to the limit", oneWrite(limit - 4), true, 0},
        {"one write a byte beyond", oneWrite(limit - 3), false, limit + 1},
        {"records up to the limit and one more",
         [](ph::FileWriter& out) {
             // The records alone come to exactly the limit, so it is the last one that no longer
             // leaves room for the trailer: limit + 4.
             for (uint64_t i = 0; i < limit / 4; ++i)
                 ph::writeNumber(&out, 1.0f);
         },
         false, limit + 4},
        {"a seek past the end, then a byte",
         [](ph::FileWriter& out) {
             // The seek itself succeeds and moves from 1 to limit + 1. The next byte ends at limit
             // + 2, and the trailer brings that to limit + 6.
             out.write("r", 1);
             EXPECT_TRUE(out.seek(int32_t(limit)));
             out.write("r", 1);
         },
         false, limit + 6},
        {"a seek back over what was written",
         [&](ph::FileWriter& out) {
             // Going back limit / 2 and writing as much again ends at limit - 4 once more. What
             // counts is the extent of the file, not the sum of the bytes written.
             oneWrite(limit - 4)(out);
             EXPECT_TRUE(out.seek(-int32_t(limit / 2)));
             oneWrite(limit / 2)(out);
         },
         true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("profile.dat", "previous");
        test::LogCapture log(4);
        {
            ph::FileWriter out(path);
            out.setTrailer(true);
            c.fill(out);
            if (!c.committed)
                EXPECT_EQ(out.write("late", 4), 0u) << "a refused save takes no more bytes";
            EXPECT_EQ(out.close(), c.committed);
        }
        // The 8 is the length of "previous", the content put there before the writer was opened.
        EXPECT_EQ(std::filesystem::file_size(path), c.committed ? limit : 8u);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1)
            << "no temporary file left";
        ph::ProfileReader* in = ph::ProfileReader::open(path);
        ASSERT_TRUE(in) << log.joined();
        in->Release();
        if (c.committed) {
            EXPECT_TRUE(log.lines().empty()) << log.joined();
            continue;
        }
        EXPECT_EQ(dir.read("profile.dat"), "previous");
        ASSERT_EQ(log.lines().size(), 1u) << log.joined();
        // A save that could not be written is logged at level 0, whereas a record missing on
        // reading is logged at level 1.
        EXPECT_EQ(log.lines()[0].level, 0);
        EXPECT_EQ(log.lines()[0].text, "cannot write file " + path + ": " + std::to_string(c.refusedAt) +
                                           " bytes, beyond the limit of 2097152 on saves (the game would not "
                                           "read it back)");
    }
    // The reader's side of the same limit.
    dir.write("profile.dat", std::string(limit + 1, 'r'));
    // The oversized file is put there directly, as the writer would not commit one. The reader
    // must answer null and log the reason once.
    test::LogCapture log(0);
    EXPECT_EQ(ph::ProfileReader::open(path), nullptr);
    EXPECT_EQ(log.count("Profile " + path + " not read: 2097153 bytes, beyond the limit of 2097152"), 1)
        << log.joined();
}

}  // namespace
