// What a player types and clicks, as recorded input through the program: each
// case is a small game whose scripts note what reached its fields, buttons and
// screens, checked against what the player would expect.
#include "e2e/GameRunSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace e2e {
namespace {

// Helpers every case's script has: notes, editable fields, clickable
// controls (a text field performs its action on a click and on its key
// equivalent), sliders that note their value, pages (screens that note their
// keys), the demo's console key.
const char* const kPrelude = R"lua(
function Note(text) VLog(2, "e2e: " .. text) end
function At(seconds, f) CreateTimer(seconds, f):AttachTo(GetApplication()) end
function Field(parent, x, y)
    local f = CreateTextField()
    f:SetRect(x, y, 200, 40)
    f:SetEditable(true)
    parent:Add(f)
    return f
end
function Clickable(parent, name, x, y, action)
    local c = CreateTextField()
    c:SetName(name)
    c:SetRect(x, y, 200, 40)
    c:SetAction(action or function() Note("clicked " .. name) end)
    parent:Add(c)
    return c
end
-- 200 x 20 with a knob of 20: the pointer at x + 110 is the middle.
function Slider(parent, x, y)
    local slider = CreateSlider()
    slider:SetRect(x, y, 200, 20)
    slider:SetKnobSize(20)
    slider:SetAction(function(s) Note(string.format("value %.2f", s:GetValue())) end)
    parent:Add(slider)
end
class 'Page' (Screen)
function Page:__init(name) Screen.__init(self, name) end
function Page:Load() return true end
function Page:onKeyDown(key)
    if self.keys then Note(self:GetName() .. " down " .. key) end
    if self.onKey then self:onKey(key) end
    return false
end
function Page:onKeyUp(key)
    if self.keys then Note(self:GetName() .. " up " .. key) end
    return false
end
function Show(name)
    local page = Page(name)
    page:Autorelease()
    GetApplication():getMainScreenStack():Push(page)
    page:Enter()
    return page
end
function onKeyDown(app, key)
    if key == 192 then
        Console:SetVisible(not Console:IsVisible())
        if Console:IsVisible() then Console:Go() end
    end
end
function ApplicationWillExit(app) end
)lua";

// One row of the table: a small game, the input played into it and what it must write. The rows
// stay independent because Play gives each of them a folder and a run of its own.
struct Case {
    // Names the failing case in the test output.
    const char* what;
    // Appended to kPrelude, so it can call Note, At, Field, Clickable, Slider and Show, and need
    // not define onKeyDown or ApplicationWillExit.
    const char* script;  // StartApplication(app) and what it needs
    // Each line begins with its frame number, and several lines may share a frame. "key" is a
    // press and a release, "keydown" the press alone.
    const char* input;   // recorded at 0.02 s a frame
    // The complete list in order, without the "e2e: " prefix: an extra note fails the case just as
    // a missing one does.
    std::vector<std::string> notes;
};

// Runs the case's game for 40 frames; the notes it wrote, in order.
std::vector<std::string> Play(const Case& c)
{
    // A fresh folder for each call, so Log.log holds the notes of this case alone.
    test::TempDir dir;
    // EXPECT rather than ASSERT throughout this function: gtest's ASSERT macros return without a
    // value, which a function returning a vector cannot do.
    EXPECT_EQ(system(("mkdir -p '" + dir.path() + "data/scripts' '" + dir.path() + "xdg'").c_str()), 0);
    dir.write("data/scripts/main.lua", std::string(kPrelude) + c.script);
    dir.write("input.txt", c.input);
    // No case asks for the exit itself, so the frame limit ends the run. 40 frames of 0.02 s are
    // 0.8 s of game time, enough for the latest At, 0.3 s or about 15 frames. The start-up chunk
    // sets log level 2, the one Note writes at.
    const int status = RunGameInChild(dir, {{"VEYLMOOR_FIXED_DT", "0.02"},
                                            {"VEYLMOOR_FRAMES", "40"},
                                            {"VEYLMOOR_INPUT", dir.file("input.txt")}},
                                      {"-e", "VSetLogLevel(2)"});
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED is tested first; a child
    // ended by a signal fails here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const std::string log = dir.read("Log.log");
    // A script error would otherwise show only as a missing note, so the whole log is printed with
    // the failure.
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    std::vector<std::string> notes;
    // Keeps what follows the prefix, whose length is the 5: a line ending in "e2e: typed abcd"
    // gives "typed abcd".
    for (const std::string& line : Lines(log))
        if (line.find("e2e: ") != std::string::npos)
            notes.push_back(line.substr(line.find("e2e: ") + 5));
    return notes;
}

// The cases cover who gets the keys, who gets the mouse, and what happens when both or several
// events fall into one frame.
TEST(InputRouting, WhatIsTypedAndClickedReachesWhatThePlayerExpects)
{
    // Slider values: the 20 wide knob leaves 180 of the 200 to travel, so dragging from x 110 to
    // 200 gives 90 / 180 = 0.50. With the page's keys, that note comes last although the pointer
    // arrived in frame 6: it is written on the release in frame 7. In the screen that closes
    // itself, key 81 still types its q into B, then B leaves; frame 4's key and frame 5's click go
    // to A, and the note at 0.15 s is taken while B is still fading out.
    const Case cases[] = {
        {"a field takes every character of a frame, whatever else the frame holds",
         R"lua(
function StartApplication(app)
    local field = Field(app, 100, 100)
    At(0.3, function() Note("typed " .. field:GetText()) end)
end)lua",
         "3 key 65\n3 key 66\n"                                          // two keys in one frame
         "5 key 67\n5 move 10 10\n5 down left 10 10\n5 up left 10 10\n"  // a key and a click
         "7 down left 10 10\n7 key 68\n7 up left 10 10\n",
         {"typed abcd"}},
        {"while the console is open, its prompt has the keys",
         R"lua(
function StartApplication(app)
    local field = Field(app, 100, 100)
    field:SetText("a")
    Clickable(app, "B", 100, 300):SetKeyEquivalent(66)
    At(0.3, function() Note("typed " .. field:GetText()) end)
end)lua",
         "3 key 192\n"                                          // the console opens
         "4 key 66\n5 keydown 16\n5 key 67 1\n5 keyup 16\n6 key 88\n7 key 8\n"  // b, C, x, Backspace
         "8 key 192\n"                                          // and closes
         "9 key 68\n",
         {"typed ad"}},
        {"a disabled field takes no typing",
         R"lua(
function StartApplication(app)
    local field = Field(app, 100, 100)
    field:SetAction(function(f) f:SetText("reset") f:Disable() end)
    At(0.3, function() Note("typed " .. field:GetText()) end)
end)lua",
         "3 key 65\n4 key 13\n5 key 66\n6 key 88\n6 key 13\n",
         {"typed reset"}},
        {"a screen that was left takes nothing; the one beneath gets it",
         R"lua(
function StartApplication(app)
    local a = Show("A")
    local fa = Field(a, 100, 300)
    Clickable(a, "A", 100, 100)
    local b = Show("B")
    local fb = Field(b, 100, 300)
    Clickable(b, "B", 100, 100)
    function b:onKey(key) if key == 81 then self:Leave() self:FadeOut() end end
    At(0.15, function() Note("A " .. fa:GetText() .. ", B " .. fb:GetText()) end)
end)lua",
         "3 key 81\n"  // B closes itself: its fade-out lasts 0.25 s
         "4 key 65\n"
         "5 move 150 120\n5 down left 150 120\n5 up left 150 120\n",
         {"clicked A", "A a, B q"}},
        {"keys reach the screen while a slider is dragged",
         R"lua(
function StartApplication(app)
    local page = Show("P")
    page.keys = true
    Slider(page, 100, 100)
end)lua",
         "3 move 110 110\n4 down left 110 110\n5 key 27\n6 move 200 110\n6 key 65\n7 up left 200 110\n",
         {"P down 27", "P up 27", "P down 65", "P up 65", "value 0.50"}},
        {"a click and a drag inside one frame count where and when they happened",
         R"lua(
function StartApplication(app)
    Clickable(app, "X", 100, 100)
    Slider(app, 100, 200)
end)lua",
         "3 move 150 120\n3 down left 150 120\n3 up left 150 120\n3 move 390 390\n"  // clicked, then away
         "5 move 110 210\n5 down left 110 210\n5 move 200 210\n5 up left 200 210\n",
         {"clicked X", "value 0.50"}},
        {"clicks after a push in the same frame go to the new top screen",
         R"lua(
class 'Catcher' (GameScreen)
function Catcher:__init() GameScreen.__init(self, "top") end
function Catcher:onLeftMouseDown(point) Note("top down") return true end
function StartApplication(app)
    local menu = Show("menu")
    Clickable(menu, "open", 100, 100, function()
        Note("open")
        local top = Catcher()
        top:Autorelease()
        app:getMainScreenStack():Push(top)
    end)
end)lua",
         "3 move 150 120\n4 down left 150 120\n4 up left 150 120\n4 down left 150 120\n4 up left 150 120\n",
         {"open", "top down"}},
        {"a covered screen takes nothing, also while the one above fades in",
         R"lua(
function StartApplication(app)
    local menu = Show("menu")
    Clickable(menu, "open", 100, 100, function()
        Note("open")
        Show("top"):FadeIn()
    end)
end)lua",
         "3 move 150 120\n4 down left 150 120\n4 up left 150 120\n4 down left 150 120\n4 up left 150 120\n"
         "5 down left 150 120\n5 up left 150 120\n",
         {"open"}},
    };
    for (const Case& c : cases) {
        // Also labels the failures reported inside Play, since the trace lasts until the end of
        // the loop body.
        SCOPED_TRACE(c.what);
        // EXPECT lets the remaining cases run after one has failed.
        EXPECT_EQ(Play(c), c.notes);
    }
}

}  // namespace
}  // namespace e2e
