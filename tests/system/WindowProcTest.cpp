// The window procedure: platform events in, input records and states out.
#include "FakePlatform.h"

#include <gtest/gtest.h>

#include <cstring>

using test::FakeSystem;

namespace {

// Fields not passed here keep the defaults of PlatformEvent. That includes typesText, which a test
// sets itself when the key should wait for a text event.
PlatformEvent Key(PlatformEvent::Kind kind, int vk, int mods = 0, bool repeat = false)
{
    PlatformEvent e;
    e.kind = kind;
    e.vk = vk;
    e.mods = mods;
    e.repeat = repeat;
    return e;
}

// Clicks defaults to 1, a plain single press; button stays 0 for moves and the wheel, which name
// no button.
PlatformEvent Mouse(PlatformEvent::Kind kind, float x, float y, int button = 0, int clicks = 1)
{
    PlatformEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = button;
    e.clicks = clicks;
    return e;
}

// The delta is in raw wheel units, 120 to a notch, and may be negative or a part of a notch.
PlatformEvent Wheel(int delta)
{
    PlatformEvent e = Mouse(PlatformEvent::Wheel, 10, 20);
    e.wheelDelta = delta;
    return e;
}

// Reads until the queue reports no more records. Reading consumes them, so a later Drain returns
// only what was sent in between. It also brings the held-key state up to the newest record, which
// tests rely on before they ask for key states.
std::vector<hgeInputEvent> Drain(HGE* h)
{
    std::vector<hgeInputEvent> out;
    hgeInputEvent e;
    while (h->Input_GetEvent(&e))
        out.push_back(e);
    return out;
}

// Each test gets a new fixture and so its own system with an empty queue. If Start fails, the
// ASSERT in SetUp keeps the test body from running against a system that is not up.
struct WindowProcFixture : ::testing::Test {
    void SetUp() override
    {
        // The screen size sets the range that positions are clamped to: with a height of 480 the
        // largest y is 479.
        sys.hge->System_SetStateInt(HGE_SCREENWIDTH, 640);
        sys.hge->System_SetStateInt(HGE_SCREENHEIGHT, 480);
        // Placed before Start, so the system begins with a known pointer position. Key records
        // sent without a mouse move before them must carry exactly 33, 44.
        sys.display->mouseX = 33;
        sys.display->mouseY = 44;
        ASSERT_TRUE(sys.Start());
    }
    // Passes on the procedure's result, which the Alt+Enter test uses to tell a refused switch (0)
    // from one that was made (1).
    int Send(const PlatformEvent& e) { return sys.hge->WindowProc(e); }
    FakeSystem sys;
};

// The callbacks take no arguments, so their counters and the answer live at namespace scope. They
// outlast a single test, and a test that uses them has to reset them first.
int gQueries = 0, gChanged = 0;
bool gAllow = true;
// The answer decides whether the mode switch goes ahead; the count shows that it was asked at all.
bool Query()
{
    ++gQueries;
    return gAllow;
}
// Counts switches that really happened. The false it returns does not undo the switch.
bool Changed()
{
    ++gChanged;
    return false;
}

}  // namespace

TEST_F(WindowProcFixture, KeyRecordsCarryCodeCharacterFlagsAndTheMousePosition)
{
    struct Case {
        int vk, mods;
        bool repeat;
        int chr, flags;
    };
    // Shift and Caps Lock cancel each other, so A with both types a small letter. Ctrl with C
    // gives 3, the control character for the third letter. A numpad digit types only with Num Lock
    // on, and a key without a character, such as Left, gives 0.
    const Case cases[] = {
        {'A', 0, false, 'a', 0},
        {'A', HGEINP_SHIFT, false, 'A', HGEINP_SHIFT},
        {'A', HGEINP_CAPSLOCK, false, 'A', HGEINP_CAPSLOCK},
        {'A', HGEINP_SHIFT | HGEINP_CAPSLOCK, false, 'a', HGEINP_SHIFT | HGEINP_CAPSLOCK},
        {'C', HGEINP_CTRL, false, 3, HGEINP_CTRL},
        {'1', HGEINP_SHIFT, false, '!', HGEINP_SHIFT},
        {HGEK_NUMPAD0 + 5, HGEINP_NUMLOCK, false, '5', HGEINP_NUMLOCK},
        {HGEK_NUMPAD0 + 5, 0, false, 0, 0},
        {HGEK_SLASH, HGEINP_SHIFT, false, '?', HGEINP_SHIFT},
        {HGEK_ENTER, 0, false, 13, 0},
        {HGEK_ESCAPE, HGEINP_SCROLLLOCK, false, 27, HGEINP_SCROLLLOCK},
        {HGEK_LEFT, 0, false, 0, 0},
        {'X', HGEINP_ALT, false, 'x', HGEINP_ALT},
        {'B', 0, true, 'b', HGEINP_REPEAT},
    };
    for (const Case& c : cases) {
        // The queue is emptied after every key, so exactly one record belongs to each case.
        Send(Key(PlatformEvent::KeyDown, c.vk, c.mods, c.repeat));
        auto records = Drain(sys.hge);
        ASSERT_EQ(1u, records.size()) << c.vk;
        const hgeInputEvent& r = records[0];
        EXPECT_EQ(INPUT_KEYDOWN, r.type);
        EXPECT_EQ(c.vk, r.key);
        EXPECT_EQ(c.chr, r.chr) << "key " << c.vk << " mods " << c.mods;
        EXPECT_EQ(c.flags, r.flags) << "key " << c.vk;
        EXPECT_EQ(0, r.wheel);
        EXPECT_FLOAT_EQ(33, r.x);
        EXPECT_FLOAT_EQ(44, r.y);
        // The A cases press the same key repeatedly with no release between them, and each still
        // counts as going down. What decides is the event's repeat flag, not whether the key was
        // already held. The repeated B is still reported by Input_GetKey and Input_GetChar.
        EXPECT_EQ(!c.repeat, sys.hge->Input_KeyDown(c.vk)) << "an auto-repeat does not count as going down";
        EXPECT_EQ(c.vk, sys.hge->Input_GetKey());
        EXPECT_EQ(c.chr, sys.hge->Input_GetChar());
    }
    // Q was not pressed before. Its release is recorded all the same, with the character worked
    // out from Shift as for a press.
    Send(Key(PlatformEvent::KeyUp, 'Q', HGEINP_SHIFT));
    auto up = Drain(sys.hge);
    ASSERT_EQ(1u, up.size());
    EXPECT_EQ(INPUT_KEYUP, up[0].type);
    EXPECT_EQ('Q', up[0].chr);
    EXPECT_TRUE(sys.hge->Input_KeyUp('Q'));
    EXPECT_FALSE(sys.hge->Input_KeyDown('Q'));
}

TEST_F(WindowProcFixture, SystemKeysAndWindowsKeysAreNotQueued)
{
    // Nothing is drained between these events, so one empty queue at the end covers them all. Key
    // code 0 is dropped here as a key-down from the platform, although typed text may produce a
    // record with key 0.
    for (PlatformEvent e : {Key(PlatformEvent::KeyDown, HGEK_LWIN), Key(PlatformEvent::KeyDown, HGEK_RWIN),
                            Key(PlatformEvent::KeyDown, HGEK_TAB, HGEINP_ALT), Key(PlatformEvent::KeyDown, 0)})
        Send(e);
    EXPECT_TRUE(Drain(sys.hge).empty());
    Send(Key(PlatformEvent::KeyDown, HGEK_TAB));
    EXPECT_EQ(1u, Drain(sys.hge).size()) << "Tab without Alt is an ordinary key";
}

// The character of a key-down is what the keyboard layout typed: the text that
// follows the key replaces the US-layout guess, whatever the layout; a key of a
// keyboard that types through text events and sends none (a dead key) types
// nothing; control characters stay; a key without text events (recorded or
// pushed input) keeps the guess.
TEST_F(WindowProcFixture, TypedTextGivesTheKeyItsCharacter)
{
    struct Case {
        const char* what;
        int vk, mods;
        bool textFollows;  // the key came from a keyboard that types through text events
        const char* text;  // the text event after it, or null
        int chr;
    };
    // Text arrives as UTF-8 and ends up as one 16-bit character: C3 A9 gives (3 << 6) + 0x29 =
    // 0xE9. Text that does not make exactly one such character gives 0 instead of falling back to
    // the guess; a lone E9 byte, for example, begins a longer sequence that never comes.
    const Case cases[] = {
        {"German Z on the Y key", 'Y', 0, true, "z", 'z'},
        {"French e acute on the 2 key", '2', 0, true, "\xc3\xa9", 0xE9},
        {"German sharp s", HGEK_MINUS, 0, true, "\xc3\x9f", 0xDF},
        {"Polish L stroke", 'L', 0, true, "\xc5\x81", 0x141},
        {"dead circumflex types nothing", HGEK_LBRACKET, 0, true, nullptr, 0},
        {"then the composed e circumflex", 'E', 0, true, "\xc3\xaa", 0xEA},
        {"control characters stay", 'C', HGEINP_CTRL, true, nullptr, 3},
        {"enter stays", HGEK_ENTER, 0, true, nullptr, 13},
        {"two characters are not one", 'A', 0, true, "ab", 0},
        {"outside the 16-bit plane", 'A', 0, true, "\xf0\x9f\x98\x80", 0},
        {"broken UTF-8", 'A', 0, true, "\xe9", 0},
        {"recorded key keeps the guess", 'A', 0, false, nullptr, 'a'},
        {"recorded key with its text", '2', 0, false, "\xc3\xa9", 0xE9},
    };
    for (const Case& c : cases) {
        PlatformEvent key = Key(PlatformEvent::KeyDown, c.vk, c.mods);
        // This flag gives missing text its meaning. With it set, a printable key with no text
        // types nothing; without it, the guess from the key code stands.
        key.typesText = c.textFollows;
        Send(key);
        if (c.text) {
            PlatformEvent text;
            text.kind = PlatformEvent::TextInput;
            std::strcpy(text.text, c.text);
            Send(text);
        }
        // Drained only after the text, because the key's record must still be in the queue for the
        // text to change it. The text adds no record of its own, so there is still one.
        auto r = Drain(sys.hge);
        ASSERT_EQ(1u, r.size()) << c.what;
        EXPECT_EQ(c.chr, r[0].chr) << c.what;
        EXPECT_EQ(c.chr, sys.hge->Input_GetChar()) << c.what;
    }

    // Text after another record names no key; an input method's commit that
    // comes on its own is typed all the same, by a key-down of key 0 in its
    // place, and is the frame's typed character.
    PlatformEvent text;
    // The move comes first so that the newest record is not a key-down the text could belong to.
    // The second text then follows a key-down of key 0 and must add another record, not overwrite
    // the first, which makes three in all.
    text.kind = PlatformEvent::TextInput;
    std::strcpy(text.text, "\xc3\xbc");
    Send(Mouse(PlatformEvent::MouseMove, 5, 5));
    Send(text);
    Send(text);
    auto r = Drain(sys.hge);
    ASSERT_EQ(3u, r.size());
    EXPECT_EQ(0, r[0].chr) << "text after a move changes no record";
    for (int i : {1, 2}) {
        EXPECT_EQ(INPUT_KEYDOWN, r[i].type);
        EXPECT_EQ(0, r[i].key);
        EXPECT_EQ(0xFC, r[i].chr);
    }
    EXPECT_EQ(0xFC, sys.hge->Input_GetChar());
    // The stand-alone text produces key-down records, but no key went down, so key 0 must not be
    // reported as pressed.
    EXPECT_FALSE(sys.hge->Input_KeyDown(0));
}

TEST_F(WindowProcFixture, MovesAreDeduplicatedAndClamped)
{
    // Fractions are cut off, so 100.4, 200.9 is stored as 100, 200. The next move lands on the
    // same whole position and adds no record. The last one lies outside the window and is clamped
    // to 0 and 479.
    Send(Mouse(PlatformEvent::MouseMove, 100.4f, 200.9f));
    Send(Mouse(PlatformEvent::MouseMove, 100.0f, 200.0f));
    Send(Mouse(PlatformEvent::MouseMove, -30, 900));
    auto r = Drain(sys.hge);
    ASSERT_EQ(2u, r.size());
    EXPECT_EQ(INPUT_MOUSEMOVE, r[0].type);
    EXPECT_FLOAT_EQ(100, r[0].x);
    EXPECT_FLOAT_EQ(200, r[0].y);
    EXPECT_FLOAT_EQ(0, r[1].x);
    EXPECT_FLOAT_EQ(479, r[1].y);
    float x, y;
    // The polled position agrees with the last record, clamped as well.
    sys.hge->Input_GetMousePos(&x, &y);
    EXPECT_FLOAT_EQ(0, x);
    EXPECT_FLOAT_EQ(479, y);
}

TEST_F(WindowProcFixture, ButtonsCaptureAndDoubleClicksRepeat)
{
    struct Case {
        int button, clicks, flags;
    };
    // Every second click of a run is a double click: clicks 2 and 4 carry the repeat flag, 1 and 3
    // do not. Button numbers 1, 2 and 4 are also the key codes of the buttons, so Input_KeyDown
    // and Input_GetKey take them unchanged.
    for (Case c : {Case{1, 1, 0}, {2, 1, 0}, {4, 1, 0}, {1, 2, HGEINP_REPEAT}, {1, 3, 0}, {1, 4, HGEINP_REPEAT}}) {
        Send(Mouse(PlatformEvent::ButtonDown, 10, 20, c.button, c.clicks));
        auto r = Drain(sys.hge);
        ASSERT_EQ(1u, r.size());
        EXPECT_EQ(INPUT_MBUTTONDOWN, r[0].type);
        EXPECT_EQ(c.button, r[0].key);
        EXPECT_EQ(c.flags, r[0].flags) << "clicks " << c.clicks;
        EXPECT_TRUE(sys.display->captured);
        EXPECT_TRUE(sys.hge->Input_KeyDown(c.button));
        EXPECT_EQ(c.button, sys.hge->Input_GetKey());
    }
    // Released far outside while captured: the record sits at the last stored position.
    Send(Mouse(PlatformEvent::MouseMove, 50.7f, 60.2f));
    // Takes the move's record out of the queue, so the next drain holds the release alone. The
    // move has stored 50, 60 as the last position.
    Drain(sys.hge);
    // Has to be set before the release, since the cursor is put back only as the capture ends.
    sys.hge->System_SetStateBool(HGE_HIDEMOUSE, true);
    Send(Mouse(PlatformEvent::ButtonUp, 5000, -70, 1));
    auto r = Drain(sys.hge);
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(INPUT_MBUTTONUP, r[0].type);
    EXPECT_FLOAT_EQ(50, r[0].x);
    EXPECT_FLOAT_EQ(60, r[0].y);
    EXPECT_FALSE(sys.display->captured);
    // Stops the test here if no warp was made, because back() on an empty list is undefined.
    ASSERT_FALSE(sys.display->warps.empty());
    EXPECT_FLOAT_EQ(50, sys.display->warps.back().x) << "a hidden cursor is put back where the game thinks it is";
    // Other buttons are not the game's.
    Send(Mouse(PlatformEvent::ButtonDown, 1, 1, 8));
    EXPECT_TRUE(Drain(sys.hge).empty());
}

// Held keys and buttons are those the window procedure recorded, not the
// device's: replayed input holds a button as real input does.
TEST_F(WindowProcFixture, HeldKeysAndButtonsFollowTheRecords)
{
    sys.display->heldKey = 2;  // the device's own state plays no part
    // The flags are the states expected once the event has been sent and its record read.
    struct Step {
        PlatformEvent event;
        bool left, right, a;
        const char* what;
    };
    PlatformEvent lostFocus;
    lostFocus.kind = PlatformEvent::Activate;
    lostFocus.active = false;
    const Step steps[] = {
        {Mouse(PlatformEvent::ButtonDown, 10, 20, 1), true, false, false, "left pressed"},
        {Mouse(PlatformEvent::MouseMove, 30, 20), true, false, false, "dragged"},
        {Key(PlatformEvent::KeyDown, 'A'), true, false, true, "A pressed"},
        {Key(PlatformEvent::KeyDown, 'A', 0, true), true, false, true, "A repeats"},
        {Mouse(PlatformEvent::ButtonUp, 30, 20, 1), false, false, true, "left released"},
        {Mouse(PlatformEvent::ButtonDown, 30, 20, 2), false, true, true, "right pressed"},
        {Key(PlatformEvent::KeyUp, 'A'), false, true, false, "A released"},
        {lostFocus, false, false, false, "focus lost: releases elsewhere never arrive"},
    };
    for (const Step& s : steps) {
        // The record is read before the states are asked for: while records wait in the queue, the
        // states follow the one read last.
        Send(s.event);
        Drain(sys.hge);
        EXPECT_EQ(s.left, sys.hge->Input_GetKeyState(HGEK_LBUTTON)) << s.what;
        EXPECT_EQ(s.right, sys.hge->Input_GetKeyState(HGEK_RBUTTON)) << s.what;
        EXPECT_EQ(s.a, sys.hge->Input_GetKeyState('A')) << s.what;
    }
    // Key codes run from 0 to 255. Codes just outside that range read as not held.
    EXPECT_FALSE(sys.hge->Input_GetKeyState(-1));
    EXPECT_FALSE(sys.hge->Input_GetKeyState(256));
}

// While the frame's records are read, a key or button is held as it was at
// the record read last (a press, a drag and a release in one frame are a
// drag), and presses and the wheel carry the pointer where the moves before
// them left it, whatever their own position says.
TEST_F(WindowProcFixture, RecordsReadInOrderSeeTheButtonsAndPointerOfTheirTime)
{
    struct Step {
        PlatformEvent event;
        bool left, a;
        float x, y;
        const char* what;
    };
    // The press claims 400, 400 but its record must say 10, 20, where the move before it left the
    // pointer. The wheel event likewise carries 10, 20 of its own and must report 30, 20.
    const Step steps[] = {
        {Mouse(PlatformEvent::MouseMove, 10, 20), false, false, 10, 20, "moved"},
        {Mouse(PlatformEvent::ButtonDown, 400, 400, 1), true, false, 10, 20, "pressed where the pointer is"},
        {Mouse(PlatformEvent::MouseMove, 30, 20), true, false, 30, 20, "dragged"},
        {Wheel(120), true, false, 30, 20, "wheel where the pointer is"},
        {Mouse(PlatformEvent::ButtonUp, 30, 20, 1), false, false, 30, 20, "released"},
        {Mouse(PlatformEvent::ButtonDown, 30, 20, 1, 2), true, false, 30, 20, "pressed again"},
        {Key(PlatformEvent::KeyDown, 'A'), true, true, 30, 20, "A pressed"},
        {Key(PlatformEvent::KeyDown, 'A', 0, true), true, true, 30, 20, "A repeats"},
        {Key(PlatformEvent::KeyUp, 'A'), true, false, 30, 20, "A released"},
    };
    // Everything is queued before anything is read, which puts press, drag and release into one
    // frame. Reading after each send would not show whether states follow the records.
    for (const Step& s : steps)
        Send(s.event);
    hgeInputEvent record;
    // Each step makes exactly one record, so walking the steps again pairs every record with its
    // expected state.
    for (const Step& s : steps) {
        ASSERT_TRUE(sys.hge->Input_GetEvent(&record)) << s.what;
        EXPECT_EQ(s.left, sys.hge->Input_GetKeyState(HGEK_LBUTTON)) << s.what;
        EXPECT_EQ(s.a, sys.hge->Input_GetKeyState('A')) << s.what;
        if (record.type != INPUT_KEYDOWN && record.type != INPUT_KEYUP) {
            EXPECT_FLOAT_EQ(s.x, record.x) << s.what;
            EXPECT_FLOAT_EQ(s.y, record.y) << s.what;
        }
    }
    EXPECT_FALSE(sys.hge->Input_GetEvent(&record));
    // With the queue used up the state is that of the last record. The second press had no
    // release, so the left button is still held.
    EXPECT_TRUE(sys.hge->Input_GetKeyState(HGEK_LBUTTON));
}

TEST_F(WindowProcFixture, WheelNotchesTruncateTowardZeroAndAddUp)
{
    struct Case {
        int delta, wheel;
    };
    int total = 0;
    // Each event is divided by 120 on its own and the rest is dropped: -119 gives 0, not -1. The
    // notches add up to 2, while adding the raw deltas first would give 181 and so only 1. An
    // event worth no whole notch still makes a record.
    for (Case c : {Case{-240, -2}, {60, 0}, {120, 1}, {-119, 0}, {360, 3}}) {
        Send(Wheel(c.delta));
        auto r = Drain(sys.hge);
        ASSERT_EQ(1u, r.size());
        EXPECT_EQ(INPUT_MOUSEWHEEL, r[0].type);
        EXPECT_EQ(0, r[0].key);
        EXPECT_EQ(c.wheel, r[0].wheel) << c.delta;
        total += c.wheel;
    }
    EXPECT_EQ(total, sys.hge->Input_GetMouseWheel());
}

TEST_F(WindowProcFixture, ModifiersReachMouseRecords)
{
    PlatformEvent e = Mouse(PlatformEvent::ButtonDown, 1, 1, 1);
    // Two flags at once show that the modifiers are passed on as a set of bits.
    e.mods = HGEINP_CTRL | HGEINP_NUMLOCK;
    Send(e);
    auto r = Drain(sys.hge);
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(HGEINP_CTRL | HGEINP_NUMLOCK, r[0].flags);
}

TEST_F(WindowProcFixture, AltEnterAsksAndTogglesTheMode)
{
    sys.hge->System_SetStateFunc(HGE_WINDOWCHANGEQUERYFUNC, Query);
    sys.hge->System_SetStateFunc(HGE_WINDOWCHANGEDFUNC, Changed);
    // Both counters start from zero here, whatever ran earlier.
    gQueries = gChanged = 0;
    gAllow = false;
    // A refusal leaves the window mode as it was, returns 0 and does not call Changed.
    EXPECT_EQ(0, Send(Key(PlatformEvent::KeyDown, HGEK_ENTER, HGEINP_ALT)));
    EXPECT_TRUE(sys.hge->System_GetStateBool(HGE_WINDOWED));
    EXPECT_EQ(1, gQueries);
    EXPECT_EQ(0, gChanged);
    gAllow = true;
    // With consent the stored state and the display both change, and Changed runs once, after the
    // query.
    EXPECT_EQ(1, Send(Key(PlatformEvent::KeyDown, HGEK_ENTER, HGEINP_ALT)));
    EXPECT_FALSE(sys.hge->System_GetStateBool(HGE_WINDOWED));
    EXPECT_TRUE(sys.display->fullscreen);
    EXPECT_EQ(1, gChanged);
    EXPECT_TRUE(Drain(sys.hge).empty());
}

TEST_F(WindowProcFixture, AltF4AsksBeforeClosing)
{
    int asked = 0;
    // Answering false refuses the close, so the window must stay.
    sys.hge->SetCloseQuery([&] {
        ++asked;
        return false;
    });
    // Shown first, so that finding it still shown afterwards means the close was held back.
    sys.display->ShowWindow();
    Send(Key(PlatformEvent::KeyDown, HGEK_F4, HGEINP_ALT));
    EXPECT_EQ(1, asked);
    EXPECT_TRUE(sys.display->shown);
    EXPECT_TRUE(Drain(sys.hge).empty());
}

TEST_F(WindowProcFixture, LeavingATemporaryWindowMinimisesIt)
{
    sys.hge->Window_BeginTemporaryWindowed();
    PlatformEvent on;
    on.kind = PlatformEvent::Activate;
    on.active = true;
    PlatformEvent off = on;
    off.active = false;
    // The order matters: the activation arms the return, and only the deactivation after it
    // minimises the window. That uses the return up, so a second deactivation changes nothing.
    Send(on);  // sets the return time
    Send(off);
    EXPECT_EQ(1, sys.display->minimised);
    Send(off);
    EXPECT_EQ(1, sys.display->minimised) << "without a pending return nothing more happens";
}

// Start is not called, so the names and the range checks must work without a running system.
TEST(KeyNames, TableOfNames)
{
    test::FakeSystem sys;
    struct Case {
        int key;
        const char* name;
    };
    // Besides ordinary names, the table covers the edges of the known ranges (123 is F12, 124 has
    // no name) and codes outside 0 to 255, which give a question mark.
    for (Case c : {Case{1, "Left Mouse Button"}, {4, "Middle Mouse Button"}, {13, "Enter"}, {20, "Caps Lock"},
                   {48, "0"}, {57, "9"}, {65, "A"}, {90, "Z"}, {96, "NumPad 0"}, {105, "NumPad 9"},
                   {112, "F1"}, {123, "F12"}, {124, "?"}, {186, "Semicolon"}, {222, "Apostrophe"}, {0, "?"},
                   {3, "?"}, {255, "?"}, {-1, "?"}, {256, "?"}})
        EXPECT_STREQ(c.name, sys.hge->Input_GetKeyName(c.key)) << c.key;
    EXPECT_FALSE(sys.hge->Input_KeyDown(-5));
    EXPECT_FALSE(sys.hge->Input_KeyUp(1000));
}
