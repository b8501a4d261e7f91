// The recorded-input format of VEYLMOOR_INPUT.
#include "framework/application/TestSwitches.h"
#include "platform/display/PlatformEvent.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

}  // namespace
