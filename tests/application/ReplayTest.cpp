// The recorded-input format of VEYLMOOR_INPUT.
#include "framework/application/TestSwitches.h"
#include "platform/display/PlatformEvent.h"
#include "support/LogCapture.h"

#include "foundation/InputLimits.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

TEST(InputReplay, ParsesEveryRecordKindAndSkipsBadLines)
{
    test::LogCapture cap(1);
    wf::InputReplay replay;
    size_t taken = replay.Parse(
        "# a comment line\n"
        "1 move 10 20\n"
        "2 down left 30 40   # trailing comment\n"
        "2 up right 30 40\n"
        "3 wheel -2 5 6\n"
        "4 keydown 65 1\n"
        "4 keyup 65\n"
        "5 key 27\n"
        "6 keydown 72\n"
        "6 text a\n"
        "7 close\n"
        "\n"
        "8 down thumb 1 1\n"
        "8 move 1\n"
        "x move 1 1\n"
        "8 keydown 300\n"
        "8 jump\n"
        "1 move 0 0\n"
        "9 text b\n"
        "9 keydown 66\n"
        "9 keyup 66\n"
        "9 text b\n"
        "10 keydown 50\n"
        "10 text \xc3\xa9\n"
        "11 keydown 50\n"
        "11 text ab\n"
        "12 keydown 50\n"
        "12 text \xe9\n");
    EXPECT_EQ(taken, 16u);
    const auto& r = replay.GetRecords();
    ASSERT_EQ(r.size(), 17u) << "\"key\" makes a down and an up record";
    EXPECT_EQ(r[0].kind, PlatformEvent::MouseMove);
    EXPECT_EQ(r[0].x, 10.0f);
    EXPECT_EQ(r[0].y, 20.0f);
    EXPECT_EQ(r[1].kind, PlatformEvent::ButtonDown);
    EXPECT_EQ(r[1].button, 1);
    EXPECT_EQ(r[2].button, 2);
    EXPECT_EQ(r[3].kind, PlatformEvent::Wheel);
    EXPECT_EQ(r[3].wheel, -240);
    EXPECT_EQ(r[4].kind, PlatformEvent::KeyDown);
    EXPECT_EQ(r[4].mods, 1);
    EXPECT_EQ(r[5].kind, PlatformEvent::KeyUp);
    EXPECT_EQ(r[6].kind, PlatformEvent::KeyDown);
    EXPECT_EQ(r[7].kind, PlatformEvent::KeyUp);
    EXPECT_EQ(r[7].vk, 27);
    EXPECT_EQ(r[9].kind, PlatformEvent::TextInput);
    EXPECT_EQ(r[9].text, "a");
    // One character in UTF-8, as a layout types it; not two, not a broken one.
    EXPECT_EQ(r[14].kind, PlatformEvent::TextInput);
    EXPECT_EQ(r[14].text, "\xc3\xa9");
    EXPECT_EQ(r[10].kind, PlatformEvent::CloseRequest);
    EXPECT_EQ(cap.count("Input replay line"), 10) << cap.joined();
    EXPECT_TRUE(cap.contains("Input replay line 26 not understood: 11 text ab"));
    EXPECT_TRUE(cap.contains("Input replay line 28 not understood"));
    EXPECT_TRUE(cap.contains("Input replay line 18: frames must not go back"));
    // Text names the character of the key-down just before it in its frame;
    // alone, or after a key-up, it would type nothing.
    EXPECT_TRUE(cap.contains("Input replay line 19: text must follow a keydown"));
    EXPECT_TRUE(cap.contains("Input replay line 22: text must follow a keydown"));
}

// The file is read whole at the start: only a regular file within the limit.
// A device would never end, a FIFO would hold the start until something
// writes to it, a folder reads as nothing; each is an error line naming the
// value, as for any switch that cannot be used, and no record is taken.
TEST(InputReplay, LoadsRegularFilesWithinTheLimitOnly)
{
    test::TempDir dir;
    dir.write("replay.txt", "1 move 10 20\n2 close\n");
    dir.write("at_limit.txt", "1 close\n" + std::string(limits::kMaxInputReplayBytes - 8, '\n'));
    dir.write("beyond.txt", "1 close\n" + std::string(limits::kMaxInputReplayBytes - 7, '\n'));
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0700), 0);
    const std::string beyond = std::to_string(limits::kMaxInputReplayBytes + 1) + " bytes, beyond the limit of " +
                               std::to_string(limits::kMaxInputReplayBytes);
    struct Case {
        std::string path;
        size_t records;
        std::string reason;  // empty: loaded
    } cases[] = {
        {dir.file("replay.txt"), 2, ""},
        {dir.file("at_limit.txt"), 1, ""},
        {dir.file("beyond.txt"), 0, beyond},
        {"/dev/zero", 0, "not a regular file"},
        {dir.file("fifo"), 0, "not a regular file"},
        {dir.file("folder"), 0, "not a regular file"},
        {dir.file("missing.txt"), 0, "file not found"},
    };
    ::alarm(60);  // a wait on the FIFO fails the test instead of stalling it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        test::LogCapture cap(4);
        wf::InputReplay replay;
        EXPECT_EQ(replay.Load(c.path), c.reason.empty());
        EXPECT_EQ(replay.GetRecords().size(), c.records);
        if (c.reason.empty()) {
            EXPECT_TRUE(cap.lines().empty()) << cap.joined();
            continue;
        }
        ASSERT_EQ(cap.lines().size(), 1u) << cap.joined();
        EXPECT_EQ(cap.lines()[0].level, 0);
        EXPECT_EQ(cap.lines()[0].text,
                  "VEYLMOOR_INPUT ignored: '" + c.path + "' is not a file of input records (" + c.reason + ")");
    }
    ::alarm(0);
}

}  // namespace
