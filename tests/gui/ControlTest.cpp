// GUI elements and controls: the state word under input sequences, actions,
// sounds, key equivalents, cursor swaps and the control's area.
#include "GuiTestSupport.h"
#include "RecordingDevice.h"
#include "SoundFixtures.h"
#include "foundation/AutoreleasePool.h"
#include "scene/gui/GUIControl.h"
#include "scene/gui/GUIElement.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace guitest;

namespace {

using wf::InputEvent;

// One step of an input sequence: the handler and what it must answer.
enum Step { kIn, kOut, kDown, kUp, kRightDown, kRightUp };

// Calls the handler for the step and passes on its answer, which says whether the input was
// consumed. Being a template, it serves both GUIElement and GUIControl; the event is the same for
// each step, so only the handler differs.
template <class R>
bool Send(R& r, Step step)
{
    const InputEvent e(InputEvent::kOther, 0, 0);
    switch (step) {
    case kIn: return r.OnMouseIn(e);
    case kOut: return r.OnMouseOut(e);
    case kDown: return r.OnMouseLeftDown(e);
    case kUp: return r.OnMouseLeftUp(e);
    case kRightDown: return r.OnMouseRightDown(e);
    case kRightUp: return r.OnMouseRightUp(e);
    }
    return false;
}

struct Sequence {
    const char* what;
    bool enabled;
    std::vector<Step> steps;
    Log expected;  // callbacks in order
};

// A click needs press and release of the same button with no leave between them. In the second row
// the leave drops the press, so the later release calls nothing although the mouse is back over
// the control. A press of one button is not completed by a release of the other, and a disabled
// control calls nothing, not even for enter and leave.
const Sequence kControlSequences[] = {
    {"click", true, {kIn, kDown, kUp}, {"in c", "click c"}},
    {"press, leave, come back, release", true, {kIn, kDown, kOut, kIn, kUp}, {"in c", "out c", "in c"}},
    {"release without press", true, {kIn, kUp}, {"in c"}},
    {"two clicks", true, {kDown, kUp, kDown, kUp}, {"click c", "click c"}},
    {"disabled click", false, {kIn, kDown, kUp, kOut}, {}},
    {"right click", true, {kRightDown, kRightUp}, {"right c"}},
    {"right press, leave, release", true, {kRightDown, kOut, kRightUp}, {"out c"}},
    {"left press, right release", true, {kDown, kRightUp}, {}},
    {"disabled right click", false, {kRightDown, kRightUp}, {}},
};

}  // namespace

TEST(GUIControlInput, SequencesFireTheirCallbacks)
{
    HostScope scope;
    for (const Sequence& s : kControlSequences) {
        // Each row gets its own pool, which frees the recorders made by Record once the row's
        // control is gone.
        ph::AutoreleasePool pool;
        Log log;
        auto c = Make<wf::GUIControl>();
        c->SetName("c");
        c->SetAction(Record<wf::GUIControl>(log, "click"));
        c->SetRightAction(Record<wf::GUIControl>(log, "right"));
        c->SetActionIn(Record<wf::GUIControl>(log, "in"));
        c->SetActionOut(Record<wf::GUIControl>(log, "out"));
        c->SetEnabled(s.enabled);
        for (Step step : s.steps) {
            const bool consumed = Send(*c, step);
            // Buttons are consumed even when disabled; the leave never is.
            EXPECT_EQ(consumed, step != kOut) << s.what;
        }
        EXPECT_EQ(log, s.expected) << s.what;
        // Masks out the four known bits; what remains must be zero, so no sequence may set another
        // bit in the state word.
        EXPECT_EQ(c->GetState() & ~uint32_t(wf::kGUIEnabled | wf::kGUIMouseOver) & ~uint32_t(wf::kGUIRightPressed | wf::kGUILeftPressed),
                  0u);
    }
}

TEST(GUIControlInput, LeavingClearsTheHoverAndPressBits)
{
    HostScope scope;
    auto c = Make<wf::GUIControl>();
    for (Step s : {kIn, kDown, kRightDown})
        Send(*c, s);
    // The sum of the four bits: enabled, hovered, left pressed and right pressed.
    EXPECT_EQ(c->GetState(), 15u);
    Send(*c, kOut);
    EXPECT_EQ(c->GetState(), uint32_t(wf::kGUIEnabled));
    // The hover is tracked while disabled too, so enabling the control under the mouse gives 3,
    // enabled plus hovered, without a new enter.
    c->Disable();
    Send(*c, kIn);
    EXPECT_EQ(c->GetState(), uint32_t(wf::kGUIMouseOver));  // enable changes no other bit
    c->Enable();
    EXPECT_EQ(c->GetState(), 3u);
}

TEST(GUIElementInput, DisabledElementsLetButtonsPass)
{
    HostScope scope;
    struct Row {
        bool enabled;
        Step step;
        bool consumed;
    };
    // Unlike a control, which consumes buttons even when disabled, a disabled element answers
    // false to them, so they can go on to something else. Enter is consumed and leave is not,
    // whether enabled or disabled.
    const Row rows[] = {
        {true, kDown, true},   {true, kUp, true},       {true, kRightDown, true}, {true, kRightUp, true},
        {false, kDown, false}, {false, kUp, false},     {false, kRightDown, false}, {false, kRightUp, false},
        {true, kIn, true},     {true, kOut, false},     {false, kIn, true},       {false, kOut, false},
    };
    for (const Row& r : rows) {
        ph::AutoreleasePool pool;
        Log log;
        auto e = Make<wf::GUIElement>();
        e->SetName("e");
        e->SetActionIn(ph::Autorelease(new Recorder<wf::GUIElement>(log, "in")));
        e->SetActionOut(ph::Autorelease(new Recorder<wf::GUIElement>(log, "out")));
        e->SetAction(ph::Autorelease(new Recorder<wf::GUIElement>(log, "click")));
        e->SetEnabled(r.enabled);
        EXPECT_EQ(Send(*e, r.step), r.consumed) << r.enabled << " " << r.step;
        // The element never calls its click; enter and leave only while enabled.
        const bool hover = r.step == kIn || r.step == kOut;
        // The step is sent once, so an enabled element logs one line for enter or leave and none
        // for a button, though a click action is set.
        EXPECT_EQ(log.size(), hover && r.enabled ? 1u : 0u);
    }
}

// The key equivalent acts once for each press of its key while enabled; a
// held key's repeats and other keys do nothing.
TEST(GUIControlKeys, KeyEquivalentFiresOncePerPressWhileEnabled)
{
    HostScope scope;
    struct Row {
        int key;
        bool enabled;
        std::vector<wf::InputEvent> pressed;
        size_t actions;
    };
    // Keys 0 and -1 never act as an equivalent, even when an event carries the same number. In the
    // row with three events the middle one is a repeat and is skipped, so press, repeat, press
    // gives two actions.
    const Row rows[] = {
        {0, true, {KeyDown(0, 'x')}, 0},
        {-1, true, {KeyDown(-1)}, 0},
        {65, true, {}, 0},
        {65, true, {KeyDown(65, 'a')}, 1},
        {65, true, {KeyDown(65, 'a'), KeyDown(65, 'a', wf::InputEvent::kRepeat), KeyDown(65, 'a')}, 2},
        {65, false, {KeyDown(65, 'a')}, 0},
        {65, true, {KeyDown(66, 'b')}, 0},
    };
    for (const Row& r : rows) {
        ph::AutoreleasePool pool;
        Log log;
        auto c = Make<wf::GUIControl>();
        c->SetKeyEquivalent(r.key);
        c->SetEnabled(r.enabled);
        c->SetAction(Record<wf::GUIControl>(log, "click"));
        EXPECT_TRUE(c->update(0.016f));  // the update reads no keys
        // Keys arrive only through TakeKey, one event at a time, so the count depends on the
        // events alone and not on how many updates run.
        for (const wf::InputEvent& e : r.pressed)
            c->TakeKey(e);
        EXPECT_EQ(log.size(), r.actions) << r.key;
    }
}

TEST(GUIControlCursor, EnteringSwapsTheCursorAndLeavingRestoresIt)
{
    HostScope scope;
    FakeHost& host = scope.host;
    wf::Cursor* arrow = host.AddCursor("arrow");
    wf::Cursor* hand = host.AddCursor("hand");
    wf::Cursor* eye = host.AddCursor("eye");
    host.cursor = arrow;
    Log log;
    ph::AutoreleasePool pool;
    auto c = Make<wf::GUIControl>();
    c->SetName("c");
    c->SetActionIn(Record<wf::GUIControl>(log, "in"));

    c->SetCursorName("hand");
    // The name is only stored here; the cursor changes when the mouse enters.
    EXPECT_EQ(host.cursor.get(), arrow);  // not hovered: nothing shows yet
    Send(*c, kIn);
    EXPECT_EQ(host.cursor.get(), hand);
    // The control remembers the cursor it replaced, so that leaving can put it back.
    EXPECT_EQ(c->GetSavedCursor(), arrow);
    // Changing the name while hovered swaps again but keeps the saved arrow. Had it saved the hand
    // instead, the leave below would bring back the hand.
    c->SetCursorName("eye");  // at once, with the enter callback once more
    EXPECT_EQ(host.cursor.get(), eye);
    EXPECT_EQ(log, (Log{"in c", "in c"}));
    Send(*c, kOut);
    EXPECT_EQ(host.cursor.get(), arrow);  // the one from before the first entry
    EXPECT_EQ(c->GetSavedCursor(), nullptr);

    // When the name finds no cursor, entering swaps nothing and saves nothing. Leaving must then
    // keep its hands off: the hand set in the meantime stays, where a blind restore would bring
    // the arrow back.
    for (const char* name : {"", "unknown"}) {
        c->SetCursorName(name);
        Send(*c, kIn);
        EXPECT_EQ(host.cursor.get(), arrow) << name;
        host.cursor = hand;  // a script changes it meanwhile
        Send(*c, kOut);
        EXPECT_EQ(host.cursor.get(), hand) << "leaving changes nothing";
        host.cursor = arrow;
    }

    // With no cursor before the entry there is nothing to restore.
    host.cursor.reset();
    // The saved cursor is null in this case, so leaving keeps the hand instead of clearing the
    // host's cursor.
    c->SetCursorName("hand");
    Send(*c, kIn);
    Send(*c, kOut);
    EXPECT_EQ(host.cursor.get(), hand);
}

// GUIElement is tested on its own, with the same swap on enter and restore on leave.
TEST(GUIElementCursor, SwapsLikeAControl)
{
    HostScope scope;
    wf::Cursor* arrow = scope.host.AddCursor("arrow");
    wf::Cursor* hand = scope.host.AddCursor("hand");
    scope.host.cursor = arrow;
    auto e = Make<wf::GUIElement>();
    e->SetCursorName("hand");
    Send(*e, kIn);
    EXPECT_EQ(scope.host.cursor.get(), hand);
    Send(*e, kOut);
    EXPECT_EQ(scope.host.cursor.get(), arrow);
}

TEST(GUIControlArea, RectangleFollowsThePositionOnce)
{
    auto c = Make<wf::GUIControl>();
    c->SetRect(5, 6, 40, 30);
    // The area for hit tests is worked out in the transform update, so each change below is
    // followed by one with a new number before the area is tested.
    c->UpdateTransform(1);
    EXPECT_TRUE(c->HitTest(ph::Vector<float>(5, 6)));
    EXPECT_TRUE(c->HitTest(ph::Vector<float>(45, 36)));  // edges included
    EXPECT_FALSE(c->HitTest(ph::Vector<float>(45.5f, 36)));

    // Moved to (10, 20), the rectangle moves with it: (15, 26) + 40 x 30.
    c->SetXY(10, 20);
    // GetRect keeps answering the rectangle as it was set; the position is added to the placed
    // area, not written back into it.
    EXPECT_EQ(c->GetRect(), ph::Rect(5, 6, 40, 30));
    c->UpdateTransform(2);
    // (14, 25) lay inside the old area, (5, 6) to (45, 36), and lies just outside the new one,
    // (15, 26) to (55, 56).
    EXPECT_FALSE(c->HitTest(ph::Vector<float>(14, 25)));
    EXPECT_TRUE(c->HitTest(ph::Vector<float>(15, 26)));
    EXPECT_TRUE(c->HitTest(ph::Vector<float>(55, 56)));
    EXPECT_FALSE(c->HitTest(ph::Vector<float>(60, 70)));

    // The origin goes through the scale, the size does not: (10, 20) + 2 x (5, 6).
    c->SetScale(2.0f);
    c->UpdateTransform(3);
    // The area now starts at (20, 32) and, still 40 x 30, ends at (60, 62). With a scaled size it
    // would reach (100, 92) and hold (61, 63) as well.
    EXPECT_TRUE(c->HitTest(ph::Vector<float>(20, 32)));
    EXPECT_TRUE(c->HitTest(ph::Vector<float>(60, 62)));
    EXPECT_FALSE(c->HitTest(ph::Vector<float>(61, 63)));
}

// Placed at (x, y) and sized, in either order, a control covers the rectangle
// from (x, y): the position is never added twice.
TEST(GUIControlArea, PlacingAndSizingInEitherOrderGiveOneRectangle)
{
    // Both orders must end in the same area, so neither setter may fold the position into the
    // stored rectangle.
    for (bool placedFirst : {true, false}) {
        SCOPED_TRACE(placedFirst ? "placed, then sized" : "sized, then placed");
        auto c = Make<wf::GUIControl>();
        if (placedFirst) {
            c->SetXY(480, 160);
            c->SetRect(0, 0, 320, 16);
        } else {
            c->SetRect(0, 0, 320, 16);
            c->SetXY(480, 160);
        }
        c->UpdateTransform(1);
        EXPECT_EQ(c->GetPlacedRect(), ph::Rect(480, 160, 320, 16));
        EXPECT_TRUE(c->HitTest(ph::Vector<float>(480, 160)));
        EXPECT_TRUE(c->HitTest(ph::Vector<float>(800, 176)));
        // (960, 320) is twice the position, the corner where the control would start if the
        // position were added a second time.
        EXPECT_FALSE(c->HitTest(ph::Vector<float>(960, 320)));
    }
}

// The new bounds take effect only with the following transform update: (105, 55) lies inside them
// but is still a miss before it.
TEST(GUIElementArea, BoundsMoveAtTheNextTransformUpdate)
{
    auto e = Make<wf::GUIElement>();
    e->SetXY(100, 50);
    e->SetScaleXY(2.0f, 3.0f);
    e->UpdateTransform(1);
    e->SetBounds(0, 0, 10, 10);
    EXPECT_FALSE(e->HitTest(ph::Vector<float>(105, 55)));
    e->UpdateTransform(2);
    // Here the scale does apply to the size, unlike for a control: 10 x 10 becomes 20 x 30, ending
    // at (120, 80), which still counts as inside.
    EXPECT_EQ(e->GetScreenRect(), ph::Rect(100, 50, 20, 30));
    EXPECT_TRUE(e->HitTest(ph::Vector<float>(120, 80)));
    EXPECT_FALSE(e->HitTest(ph::Vector<float>(121, 80)));
}

TEST(GUIControlAttributes, StoredAndAlignmentRead)
{
    auto c = Make<wf::GUIControl>();
    // The argument is the fallback, returned while the attribute is not set.
    EXPECT_EQ(c->GetAlignmentAttribute(10), 10);
    // Numbers are cut toward zero, so 5.9 gives 5 and -1.5 gives -1. NaN, infinity and 3e10, which
    // is beyond a 32-bit int, cannot be converted and give the fallback of 10.
    const std::pair<float, int> rows[] = {
        {5.9f, 5}, {-1.5f, -1}, {NAN, 10}, {INFINITY, 10}, {3e10f, 10},
    };
    for (auto [value, expected] : rows) {
        c->SetAttribute("Text alignment", value);
        EXPECT_EQ(c->GetAlignmentAttribute(10), expected) << value;
    }
    // Attributes are stored under names the control itself has no use for; a missing one reads as
    // an empty string or as the number passed in.
    c->SetAttribute("Unread", ph::string("x"));
    EXPECT_EQ(c->GetStringAttribute("Unread"), "x");
    EXPECT_EQ(c->GetStringAttribute("Missing"), "");
    EXPECT_EQ(c->GetNumberAttribute("Missing", 1.0f), 1.0f);
}

// ---- sounds ----

class GUIControlSound : public ::testing::Test {
protected:
    // The order matters: the recording device must be in place before the sounds are added, and
    // the tests count on "action" being stream 0 and "over" being stream 1.
    void SetUp() override
    {
        ASSERT_TRUE(audiotest::writeTone(dir.file("tone.wav"), audiotest::Format::Wav, 0.1));
        device = audiotest::recordOnTheManager();
        ASSERT_NE(wf::AudioManager::Instance()->addSound("action", dir.file("tone.wav")), nullptr);
        ASSERT_NE(wf::AudioManager::Instance()->addSound("over", dir.file("tone.wav")), nullptr);
    }
    // The audio manager is shared by the whole process, so sounds left in it would reach later
    // tests.
    void TearDown() override { wf::AudioManager::Instance()->RemoveAll(); }

public:
    // Public because Probe calls it through a GUIControlSound pointer, which protected access from
    // the derived test class would not allow. The stream must exist and still be alive, since the
    // locked pointer is used unchecked.
    bool playing(size_t n) { return device->streams.at(n).lock()->playing; }

protected:
    HostScope scope;
    test::TempDir dir;
    std::shared_ptr<audiotest::RecordingDevice> device;
};

TEST_F(GUIControlSound, ClickPlaysActionSoundThenActionThenOverSound)
{
    ph::AutoreleasePool pool;
    Log log;
    auto c = Make<wf::GUIControl>();
    c->SetActionSound("action");
    c->SetOverSound("over");
    ASSERT_NE(c->GetActionSound(), nullptr);

    // Without an action only the over sound plays.
    Send(*c, kDown);
    Send(*c, kUp);
    EXPECT_FALSE(playing(0));
    EXPECT_TRUE(playing(1));
    // Stopped so that the check after the next click sees only what that click started.
    c->GetOverSound()->Stop();

    // Looks at both streams at the moment the action runs, which is the only way to see the order:
    // afterwards both sounds have been started. The action sound must be playing by then and the
    // over sound not yet, so the line has no second part.
    struct Probe : wf::InvocationArg<wf::GUIControl*> {
        GUIControlSound* t;
        Log* log;
        void Invoke(wf::GUIControl*) override
        {
            log->push_back(std::string("action ") + (t->playing(0) ? "after sound" : "before sound") +
                           (t->playing(1) ? ", over playing" : ""));
        }
    };
    auto* probe = new Probe;
    probe->t = this;
    probe->log = &log;
    // The control keeps the probe, while its creation reference goes to the pool.
    c->SetAction(ph::Autorelease(probe));
    Send(*c, kDown);
    Send(*c, kUp);
    EXPECT_EQ(log, Log{"action after sound"});
    EXPECT_TRUE(playing(1));

    // Disabled: neither sound, no action.
    c->GetActionSound()->Stop();
    c->GetOverSound()->Stop();
    c->Disable();
    Send(*c, kDown);
    Send(*c, kUp);
    // A direct call is held back as well, so being disabled blocks the action itself and not just
    // the mouse.
    c->PerformAction();
    EXPECT_FALSE(playing(0));
    EXPECT_FALSE(playing(1));
    EXPECT_EQ(log.size(), 1u);

    // An unknown name replaces the earlier sound with none; it does not keep the old one.
    c->SetActionSound("no such track");
    EXPECT_EQ(c->GetActionSound(), nullptr);
}
