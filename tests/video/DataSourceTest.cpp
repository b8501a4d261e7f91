/*
 * Exercises the two byte sources a movie can be read from, one keeping the whole file in memory
 * and one going to the disk, then the text an exception builds and the playback clock. The source
 * tests put small files in a temporary folder, move with seek, and compare what read returns with
 * the bytes written. A failed open must arrive as _TheoraGenericException. Its text is compared
 * whole, so rewording a message in the library breaks these tests.
 */
#include "video/src/TheoraDataSource.h"
#include "video/src/TheoraException.h"
#include "foundation/InputLimits.h"
#include "video/src/TheoraTimer.h"
#include "video/src/TheoraVideoManager.h"
#include "support/LogCapture.h"
#include "VideoTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

// Makes a separate array with new[], so the source's buffer is not the vector that the results are
// compared with.
unsigned char* copyBytes(const std::vector<unsigned char>& bytes)
{
    unsigned char* data = new unsigned char[bytes.size()];
    std::memcpy(data, bytes.data(), bytes.size());
    return data;
}

TEST(MemoryDataSource, ReadsUpToTheEndThenNothing)
{
    std::vector<unsigned char> bytes(5000);
    // The cast keeps the low byte, and as 7 is odd the pattern repeats only every 256 bytes: a
    // read from a slightly wrong offset fails the memcmp.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    TheoraMemoryFileDataSource source(copyBytes(bytes), static_cast<long>(bytes.size()));
    EXPECT_EQ(source.repr(), "MEM:memory");
    EXPECT_EQ(source.size(), 5000u);

    std::vector<unsigned char> buffer(4096);
    // From 4900 only 100 of the 4096 bytes asked for remain, so read gives a short count and
    // leaves the position at the end, 5000.
    source.seek(5000 - 100);
    ASSERT_EQ(source.read(buffer.data(), 4096), 100);
    EXPECT_EQ(0, std::memcmp(buffer.data(), bytes.data() + 4900, 100));
    EXPECT_EQ(source.tell(), 5000u);
    EXPECT_EQ(source.read(buffer.data(), 4096), 0);

    // 2147483648 is one more than a signed 32-bit int can hold. A position this far past the end
    // must count as the end, not turn into a negative offset.
    source.seek(1u << 31);
    EXPECT_EQ(source.read(buffer.data(), 4096), 0);
    source.seek(10);
    // Data does remain at 10, so the 0 comes from the negative count alone.
    EXPECT_EQ(source.read(buffer.data(), -5), 0);
}

TEST(MemoryDataSource, LoadsAFileWholeAndNamesItAsGiven)
{
    test::TempDir dir;
    dir.write("clip.ogv", std::string("0123456789"));
    TheoraMemoryFileDataSource source(dir.file("clip.ogv"));
    EXPECT_EQ(source.repr(), "MEM:" + dir.file("clip.ogv"));
    EXPECT_EQ(source.getFilename(), dir.file("clip.ogv"));
    // Zeroed so that the 10 bytes read are followed by a terminator for the string comparison.
    char buffer[16] = {};
    EXPECT_EQ(source.read(buffer, 16), 10);
    EXPECT_STREQ(buffer, "0123456789");
}

TEST(MemoryDataSource, MissingFileThrowsWithTheFileName)
{
    // A try block instead of EXPECT_THROW, because the fields of the exception are checked too.
    try {
        TheoraMemoryFileDataSource source("no/such/movie.ogv");
        FAIL() << "no exception";
    } catch (const _TheoraGenericException& e) {
        EXPECT_EQ(e.getErrorText(), "Can't open video file: no/such/movie.ogv");
        EXPECT_EQ(e.getType(), "TheoraGenericException");
        EXPECT_EQ(e.getFile(), "TheoraDataSource.cpp");
        EXPECT_EQ(std::string(e.what()), e.repr());
    }
    // A folder opens with stdio but is no movie.
    test::TempDir dir;
    EXPECT_THROW(TheoraMemoryFileDataSource source(dir.path()), _TheoraGenericException);
}

TEST(FileDataSource, OpensOnFirstUse)
{
    test::TempDir dir;
    dir.write("a.bin", std::string("abcdef"));
    TheoraFileDataSource source(dir.file("a.bin"));
    EXPECT_EQ(source.tell(), 0u);
    EXPECT_EQ(source.size(), 6u);
    source.seek(4);
    char buffer[8] = {};
    EXPECT_EQ(source.read(buffer, 8), 2);
    EXPECT_STREQ(buffer, "ef");
    EXPECT_EQ(source.repr(), dir.file("a.bin"));

    // Constructing the source must not throw even though the file is missing; the error comes with
    // the first call that needs the file, here size.
    TheoraFileDataSource missing(dir.file("none.bin"));
    EXPECT_THROW(missing.size(), _TheoraGenericException);
}

// What a source cannot read is refused when it opens, with the reason after
// the name: never a wait on something that is not a file, never a whole file
// beyond the limit in memory, never a size the 32-bit positions cannot reach.
TEST(DataSources, RefuseWhatTheyCannotReadAndSayWhy)
{
    struct Case {
        const char* name;
        off_t size;  // -1: a folder
        // True where the file source is left out, since the limit concerns only files held whole
        // in memory.
        bool memoryOnly;
        const char* reason;
    };
    // The second reason spells out the limit in digits, so a change of kMaxWholeFileBytes must be
    // repeated here. The third file, 3221225472 bytes, breaks both limits, yet both sources must
    // give the 2 GiB reason. The off_t cast comes before the shift because 3 << 30 does not fit a
    // 32-bit int.
    const Case cases[] = {
        {"folder.ogv", -1, false, ": not a regular file"},
        {"large.ogv", off_t(limits::kMaxWholeFileBytes) + 1, true, ": 67108865 bytes, beyond the limit of 67108864"},
        {"huge.ogv", off_t(3) << 30, false, ": its size cannot be told or is beyond 2 GiB"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        if (c.size < 0) {
            ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        } else {
            // truncate needs an existing file, so an empty one is written before it is stretched.
            dir.write(c.name, "");
            ASSERT_EQ(::truncate(path.c_str(), c.size), 0);  // a hole: nothing on the disk
        }
        for (bool memory : {true, false}) {
            if (!memory && c.memoryOnly)
                continue;
            try {
                if (memory) {
                    TheoraMemoryFileDataSource source(path);
                } else {
                    TheoraFileDataSource source(path);
                    // The memory source refuses in its constructor, the file source only once it
                    // is asked for something.
                    source.size();
                }
                ADD_FAILURE() << (memory ? "memory" : "file") << " source opened";
            } catch (const _TheoraGenericException& e) {
                EXPECT_EQ(e.getErrorText(), "Can't open video file: " + path + c.reason);
            }
        }
    }
}

TEST(TheoraException, ReprKeepsThePartBelowSrc)
{
    struct Case {
        const char* type;
        const char* file;
        int line;
        const char* expected;
    };
    // The path is cut after the src folder with either kind of slash, and kept whole without one.
    // An empty type drops the prefix, and an empty file drops the bracket together with the line,
    // so the 5 in the last case never shows.
    const Case cases[] = {
        {"TheoraGenericException", "C:\\p\\src\\Theora\\X.cpp", 12,
         "TheoraGenericException: [Theora\\X.cpp:12] - boom"},
        {"TheoraGenericException", "/a/src/X.cpp", 7, "TheoraGenericException: [X.cpp:7] - boom"},
        {"TheoraGenericException", "X.cpp", 3, "TheoraGenericException: [X.cpp:3] - boom"},
        {"", "", 0, "boom"},
        {"T", "", 5, "T: boom"},
    };
    for (const Case& c : cases) {
        _TheoraGenericException e("boom", c.type, c.file, c.line);
        EXPECT_EQ(e.repr(), c.expected) << c.file;
    }
}

TEST(TheoraException, WriteOutputFramesTheReport)
{
    videotest::LibraryLog log;
    _TheoraGenericException("boom", "T", "", 0).writeOutput();
    // The rules, the heading and the text must arrive as one log message, not one per line.
    ASSERT_EQ(log.all().size(), 1u);
    EXPECT_EQ(log.all()[0], "----------------\nException Error!\n\nT: boom\n----------------");
}

TEST(TheoraTimer, UpdatesOnlyWhilePlaying)
{
    TheoraTimer timer;
    EXPECT_FLOAT_EQ(timer.getTime(), 0.0f);
    EXPECT_FALSE(timer.isPaused());
    timer.setSpeed(2.0f);
    timer.pause();
    // Time passed while paused is dropped, not saved up: after play, 0.5 s at speed 2 gives 1.0,
    // where a kept update would give 2.0.
    timer.update(0.5f);
    EXPECT_FLOAT_EQ(timer.getTime(), 0.0f);
    timer.play();
    timer.update(0.5f);
    EXPECT_FLOAT_EQ(timer.getTime(), 1.0f);
    // Stopping the clock neither rewinds nor pauses it.
    timer.stop();
    EXPECT_FLOAT_EQ(timer.getTime(), 1.0f);
    EXPECT_FALSE(timer.isPaused());
    // The target is taken as it is; the speed of 2 scales updates only.
    timer.seek(3.25f);
    EXPECT_FLOAT_EQ(timer.getTime(), 3.25f);
}

}  // namespace
