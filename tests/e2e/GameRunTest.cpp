// Whole runs of the program with the test switches: a scene built by a script,
// a recorded click reaching an element, a timer, "PerformExit", the shutdown.
#include "e2e/GameRunSupport.h"
#include "framework/application/Application.h"
#include "support/LogCapture.h"
#include "system/HGE.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace e2e {
namespace {

// A game folder: data/ with the scripts given and a 64 x 64 magenta picture.
void MakeGame(const test::TempDir& dir, const std::string& mainLua)
{
    std::string data = dir.path() + "data";
    ASSERT_EQ(system(("mkdir -p '" + data + "/scripts' '" + dir.path() + "xdg'").c_str()), 0);
    dir.write("data/scripts/main.lua", mainLua);
    std::vector<unsigned char> rgba(64 * 64 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 255;
        rgba[i + 1] = 0;
        rgba[i + 2] = 255;
        rgba[i + 3] = 255;
    }
    ASSERT_NE(stbi_write_png(dir.file("data/target.png").c_str(), 64, 64, 4, rgba.data(), 64 * 4), 0);
}

const char* const kClickGame = R"lua(
class 'Level' (GameScreen)
function Level:__init() GameScreen.__init(self, "level") end
function Level:Load()
    self:CreateObject("target", CreateAnimationByTextureName("data/target.png"), 600, 300, 0, 0, 1, 1)
    return true
end
function Level:onGameObjectClick(object)
    VLog(2, "e2e: clicked " .. object:GetName())
    object:SetXY(100, 100)
    CreateTimer(1.0, function()
        VLog(2, "e2e: exiting")
        GetApplication():PerformExit()
    end):AttachTo(GetApplication())
    return true
end

function StartApplication(app)
    VSetLogLevel(2)
    local level = Level()
    level:Autorelease()
    app:getMainScreenStack():Push(level)
    CreateTimer(0.5, function() VLog(2, "e2e: timer fired") end):AttachTo(app)
end

function ApplicationWillExit(app)
    VLog(2, "e2e: will exit")
end
)lua";

TEST(GameRun, RecordedClickReachesAnElementThenTheScriptEndsTheGame)
{
    test::TempDir dir;
    MakeGame(dir, kClickGame);
    dir.write("input.txt",
              "3 move 600 300\n"
              "4 down left 600 300\n"
              "5 up left 600 300\n");
    const std::string shot = dir.file("last_frame.bmp");
    int status = RunGameInChild(dir,
                                {{"VEYLMOOR_FIXED_DT", "0.05"},
                                 {"VEYLMOOR_FRAMES", "200"},
                                 {"VEYLMOOR_INPUT", dir.file("input.txt")}},
                                {}, [&](wf::Application& app) {
                                    std::ofstream(dir.file("frames.txt")) << app.GetFrameCount();
                                    app.GetSystem()->System_Snapshot(shot.c_str());
                                });
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::vector<std::string> log = Lines(dir.read("Log.log"));
    const int clicked = Find(log, "e2e: clicked target");
    const int timer = Find(log, "e2e: timer fired");
    const int exiting = Find(log, "e2e: exiting");
    const int willExit = Find(log, "e2e: will exit");
    ASSERT_GE(clicked, 0) << dir.read("Log.log");
    EXPECT_GE(timer, 0);
    EXPECT_LT(clicked, exiting);
    EXPECT_LT(timer, exiting);
    EXPECT_LT(exiting, willExit);
    EXPECT_EQ(Find(log, "ERROR"), -1) << dir.read("Log.log");
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("Application: Veylmoor exiting."), std::string::npos) << log.back();
    // Clicked in frame 5, one second of 0.05 s frames later the exit: frame 25
    // asks for it and is the last one drawn.
    EXPECT_EQ(dir.read("frames.txt"), "25");
    EXPECT_FALSE(HasCrashReport(dir.path()));

    // The last frame shows the picture where the click moved it, and nothing
    // where it was.
    const Snapshot frame(shot);
    ASSERT_TRUE(frame.loaded()) << "no snapshot";
    ASSERT_EQ(frame.width(), 1280);
    ASSERT_EQ(frame.height(), 720);
    auto at = [&](int x, int y) { return frame.at(x, y); };
    // Sprites are placed by their centre.
    EXPECT_EQ(at(100, 100), 0xFF00FF);
    EXPECT_EQ(at(131, 131), 0xFF00FF);
    EXPECT_EQ(at(133, 133), 0x000000);
    EXPECT_EQ(at(600, 300), 0x000000);
}

// The engine-drawn cursor follows the recorded mouse: in cursor mode 1 the
// picture sits centred on the mouse in the snapshot, not at the window's corner.
TEST(GameRun, DrawnCursorFollowsTheRecordedMouse)
{
    test::TempDir dir;
    MakeGame(dir, R"lua(
function StartApplication(app)
    app:SetCursorDisplayMode(1)
    app:setDefaultCursor(CreateCursorByTextureName("arrow", "data/target.png"))
end
)lua");
    dir.write("input.txt", "3 move 400 300\n6 move 700 500\n");
    const std::string shot = dir.file("last_frame.bmp");
    int status = RunGameInChild(
        dir, {{"VEYLMOOR_FIXED_DT", "0.02"}, {"VEYLMOOR_FRAMES", "10"}, {"VEYLMOOR_INPUT", dir.file("input.txt")}}, {},
        [&](wf::Application& app) { app.GetSystem()->System_Snapshot(shot.c_str()); });
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const Snapshot frame(shot);
    ASSERT_TRUE(frame.loaded()) << "no snapshot";
    auto at = [&](int x, int y) { return frame.at(x, y); };
    EXPECT_EQ(at(700, 500), 0xFF00FF);
    EXPECT_EQ(at(700 - 31, 500 - 31), 0xFF00FF);
    EXPECT_EQ(at(700 + 33, 500 + 33), 0x000000);
    EXPECT_EQ(at(400, 300), 0x000000);
    EXPECT_EQ(at(5, 5), 0x000000);
}

// Messages to the user: the native box until "StartApplication" has run, then
// the scripts' "MessageBoxScreen" pushed over the game with the title and the
// text in its "lblTitle" and "lblText"; without that hook the native box again.
// At the end the entered screen leaves before "ApplicationWillExit".
const char* const kMessageGame = R"lua(
class 'Box' (Screen)
function Box:__init() Screen.__init(self, "Box") end
function Box:Load()
    self:Add(CreateSimpleLabel("lblTitle"))
    local text = CreateTextField()
    text:SetName("lblText")
    self:Add(text)
    return true
end
function Box:onUpdate(dt) self.updates = (self.updates or 0) + 1 return true end

class 'Game' (Screen)
function Game:__init() Screen.__init(self, "Game") end
function Game:onLeave() VLog(2, "e2e: game leaves") return true end

function StartApplication(app)
    VSetLogLevel(2)
    local game = Game()
    game:Autorelease()
    app:getMainScreenStack():Push(game)
    game:Enter()
    if withBox then
        function MessageBoxScreen() local box = Box() box:Autorelease() return box end
    end
    CreateTimer(0.1, function()
        app:DisplayMessage("Hello", "World")
        local top = app:getMainScreenStack():Top()
        local title, text = top:GetElementByName("lblTitle"), top:GetElementByName("lblText")
        VLog(2, "e2e: top " .. top:GetName() .. " / " .. (title and title:GetText() or "-") .. " / "
                .. (text and text:GetText() or "-"))
    end):AttachTo(app)
    CreateTimer(1.0, function()
        collectgarbage()
        local top = app:getMainScreenStack():Top()
        VLog(2, "e2e: box updated " .. tostring((top.updates or 0) > 10))
        app:PerformExit()
    end):AttachTo(app)
end

function ApplicationWillExit(app) VLog(2, "e2e: will exit") end
)lua";

TEST(GameRun, MessagesGoToTheScriptScreenOnceTheScriptsRun)
{
    struct Case {
        const char* chunk;
        const char* top;
        bool nativeBox;
    };
    const Case cases[] = {
        {"withBox = true", "e2e: top Box / Hello / World", false},
        {"withBox = false", "e2e: top Game / - / -", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        test::TempDir dir;
        MakeGame(dir, kMessageGame);
        int status =
            RunGameInChild(dir, {{"VEYLMOOR_FIXED_DT", "0.02"}, {"VEYLMOOR_FRAMES", "200"}}, {"-e", c.chunk});
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::string text = dir.read("Log.log");
        const std::vector<std::string> log = Lines(text);
        EXPECT_GE(Find(log, c.top), 0) << text;
        EXPECT_EQ(Find(log, "Displaying system message Hello : World") >= 0, c.nativeBox) << text;
        if (c.nativeBox) {
            EXPECT_GE(Find(log, "MessageBoxScreen gave no screen"), 0) << text;
        } else {
            // The script half of the box outlives collections: its hook runs.
            EXPECT_GE(Find(log, "e2e: box updated true"), 0) << text;
            EXPECT_EQ(Find(log, "ERROR"), -1) << text;
        }
        const int leaves = Find(log, "e2e: game leaves");
        EXPECT_GE(leaves, 0) << text;
        EXPECT_GT(Find(log, "e2e: will exit"), leaves);
    }
}

// Without a main script the game still runs its frames; the scripts were never
// started, so neither "StartApplication" nor "ApplicationWillExit" is called
// (the start-up chunk defines both to show it).
TEST(GameRun, MissingMainScriptRunsTheFramesWithoutTheScriptHooks)
{
    test::TempDir dir;
    ASSERT_EQ(system(("mkdir -p '" + dir.file("data") + "' '" + dir.file("xdg") + "'").c_str()), 0);
    int status = RunGameInChild(dir, {{"VEYLMOOR_FIXED_DT", "0.02"}, {"VEYLMOOR_FRAMES", "10"}},
                                {"--execute=VSetLogLevel(2) "
                                 "function StartApplication() VLog(2, 'e2e: started') end "
                                 "function ApplicationWillExit() VLog(2, 'e2e: exit hook') end"},
                                [&](wf::Application& app) {
                                    std::ofstream(dir.file("frames.txt")) << app.GetFrameCount();
                                });
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string text = dir.read("Log.log");
    const std::vector<std::string> log = Lines(text);
    EXPECT_GE(Find(log, "Lua do file error"), 0) << text;
    EXPECT_EQ(Find(log, "e2e: started"), -1) << text;
    EXPECT_EQ(Find(log, "e2e: exit hook"), -1) << text;
    EXPECT_EQ(dir.read("frames.txt"), "10");
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("Application: Veylmoor exiting."), std::string::npos) << log.back();
}

TEST(GameRun, ExecutablePublishesTheCommandLineAndStopsAfterTheFrameCount)
{
    test::TempDir dir;
    MakeGame(dir, R"lua(
VLog(0, "e2e: main ran before the start, level " .. tostring(_START_WITH_LEVEL))
frames = 0
function StartApplication(app)
    VLog(0, "e2e: start: level=" .. tostring(_START_WITH_LEVEL) .. " full=" .. tostring(_FULLSCREEN)
         .. " logo=" .. tostring(_START_WITH_LOGO) .. " music=" .. tostring(_KILL_MUSIC)
         .. " early=" .. tostring(early))
    local counter = CreateTimer(0, function() frames = frames + 1 end)
    counter.cyclic = true
    counter:AttachTo(app)
end
function ApplicationWillExit(app)
    VLog(0, "e2e: frames counted " .. frames)
end
)lua");
    int status = RunExecutable(dir, {"--loadlevel=hall", "-l", "yard", "--fullscreen", "-e", "early = 7"},
                               {"VEYLMOOR_FRAMES=12", "VEYLMOOR_FIXED_DT=0.02"});
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string log = dir.read("Log.log");
    EXPECT_NE(log.find("e2e: start: level=hall full=false logo=nil music=nil early=7"), std::string::npos) << log;
    EXPECT_NE(log.find("e2e: frames counted 12"), std::string::npos) << log;
    EXPECT_FALSE(HasCrashReport(dir.path()));
}

// A script waiting for the console's confirmation still lives in counted
// frames: recorded input keeps arriving, so the run can type the answer and go
// on, and the frame limit ends a run that never answers.
TEST(GameRun, ABlockedScriptTakesRecordedInputAndTheFrameLimitEndsItsRun)
{
    struct Case {
        const char* input;
        bool answered;
    };
    const Case cases[] = {
        {"10 keydown 89\n10 text y\n11 key 13\n30 key 65\n", true},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answered ? "answered" : "unanswered");
        test::TempDir dir;
        MakeGame(dir, R"lua(
function StartApplication(app)
    VSetLogLevel(2)
    CreateTimer(0.1, function()
        VLog(2, "e2e: blocking")
        Console:BlockExecution()
        VLog(2, "e2e: continued")
        Console:Hide()  -- the keyboard back to the game
    end):AttachTo(app)
end
function onKeyDown(app, key) VLog(2, "e2e: key " .. key) end
function ApplicationWillExit(app) end
)lua");
        dir.write("input.txt", c.input);
        int status = RunGameInChild(
            dir, {{"VEYLMOOR_FIXED_DT", "0.02"}, {"VEYLMOOR_FRAMES", "40"}, {"VEYLMOOR_INPUT", dir.file("input.txt")}},
            {}, [&](wf::Application& app) { std::ofstream(dir.file("frames.txt")) << app.GetFrameCount(); });
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(dir.read("frames.txt"), "40");
        const std::string text = dir.read("Log.log");
        const std::vector<std::string> log = Lines(text);
        const int blocking = Find(log, "e2e: blocking");
        ASSERT_GE(blocking, 0) << text;
        const int afterAnswer = Find(log, "e2e: key 65");
        if (c.answered) {
            // Answered in the block, then the frame loop went on to the key of frame 30.
            EXPECT_GT(afterAnswer, Find(log, "e2e: continued")) << text;
            EXPECT_GT(Find(log, "e2e: continued"), blocking) << text;
        } else {
            EXPECT_EQ(afterAnswer, -1) << text;
        }
        EXPECT_EQ(Find(log, "ERROR"), -1) << text;
    }
}

// A plain screen hears a press only over one of its passive children (a sprite
// of its CreateObject, an element told to ignore the mouse): an element that
// takes the mouse keeps its press, a press over nothing passes the screen, and
// a replayed press goes where the pointer is, not where the record says.
TEST(GameRun, PlainScreenHearsPressesOnlyOverItsPassiveChildren)
{
    test::TempDir dir;
    MakeGame(dir, R"lua(
class 'Plain' (Screen)
function Plain:__init() Screen.__init(self, "plain") end
function Plain:Load()
    self:CreateObject("sprite", CreateAnimationByTextureName("data/target.png"), 600, 300, 0, 0, 1, 1)
    local passive = CreateSimplePanelSolid("passive", 100, 100, 0, 0, 255, 255)
    passive:SetXY(100, 500)
    passive:SetIgnoresMouse(true)
    self:Add(passive)
    local taking = CreateSimplePanelSolid("taking", 100, 100, 0, 255, 0, 255)
    taking:SetXY(900, 500)
    self:Add(taking)
    return true
end
function Plain:onLeftMouseDown(x, y)
    VLog(2, "e2e: down " .. x .. " " .. y .. " over " .. self:GetElementUnderMouse():GetName())
    return true
end
function Plain:onRightMouseUp(x, y) VLog(2, "e2e: right up " .. x .. " " .. y) return true end
function StartApplication(app)
    VSetLogLevel(2)
    local screen = Plain()
    screen:Autorelease()
    app:getMainScreenStack():Push(screen)
    screen:Enter()
end
function onKeyDown(app, key) end
function ApplicationWillExit(app) end
)lua");
    dir.write("input.txt",
              "3 move 610 310\n4 down left 610 310\n5 up left 610 310\n"     // the sprite
              "10 move 150 550\n10 down left 150 550\n11 up left 150 550\n"  // the passive panel
              "12 down right 150 550\n13 up right 150 550\n"
              "20 move 950 550\n21 down left 950 550\n22 up left 950 550\n"  // the panel that takes it
              "30 move 400 100\n31 down left 400 100\n32 up left 400 100\n"  // nothing
              "40 down left 610 310\n41 up left 610 310\n");                 // the pointer still over nothing
    int status = RunGameInChild(
        dir, {{"VEYLMOOR_FIXED_DT", "0.02"}, {"VEYLMOOR_FRAMES", "50"}, {"VEYLMOOR_INPUT", dir.file("input.txt")}});
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    const std::string log = dir.read("Log.log");
    std::vector<std::string> heard;
    for (const std::string& line : Lines(log))
        if (line.find("e2e: ") != std::string::npos)
            heard.push_back(line.substr(line.find("e2e: ") + 5));
    const std::vector<std::string> expected = {"down 610 310 over sprite", "down 150 550 over passive",
                                               "right up 150 550"};
    EXPECT_EQ(heard, expected) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

// Recorded keys with the text another layout typed for them reach an editable
// field as those letters, Backspace included.
TEST(GameRun, TypedLettersOfOtherLayoutsReachAnEditableField)
{
    test::TempDir dir;
    MakeGame(dir, R"lua(
function StartApplication(app)
    VSetLogLevel(2)
    local field = CreateTextField()
    field:SetEditable(true)
    app:Add(field)
    CreateTimer(0.2, function()
        VLog(2, "e2e: typed " .. field:GetText())
        app:PerformExit()
    end):AttachTo(app)
end
function onKeyDown(app, key) end
function ApplicationWillExit(app) end
)lua");
    dir.write("input.txt",
              "3 keydown 50\n3 text \xc3\xa9\n"        // French e acute on the 2 key
              "4 keydown 189\n4 text \xc3\x9f\n"       // German sharp s
              "5 keydown 76\n5 text \xc5\x81\n"        // Polish L stroke
              "6 key 8\n"                               // Backspace takes it whole
              "7 keydown 69\n7 text \xc3\xaa\n");      // a composed e circumflex
    int status = RunGameInChild(
        dir, {{"VEYLMOOR_FIXED_DT", "0.02"}, {"VEYLMOOR_FRAMES", "100"}, {"VEYLMOOR_INPUT", dir.file("input.txt")}});
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    const std::string log = dir.read("Log.log");
    EXPECT_NE(log.find("e2e: typed \xc3\xa9\xc3\x9f\xc3\xaa\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

// Lines logged before the start-up finishes (a switch or a start-up chunk that
// cannot be used, command-line words the game does not read) go to the log
// beside the executable, whatever folder the program was started from, and
// each ignored word is named.
TEST(GameRun, EarlyLinesGoToTheLogBesideTheExecutable)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{}, {"VEYLMOOR_FIXED_DT=fast"}, {"VEYLMOOR_FIXED_DT ignored: 'fast'"}},
        {{"-e", "error('early chunk', 0)"}, {}, {"Lua do string error:", "early chunk"}},
        {{"--fulscreen", "-x", "hall", "-n"},
         {},
         {"Command line: unknown option --fulscreen ignored", "Command line: unknown option -x ignored",
          "Command line: argument 'hall' ignored"}},
        {{"-n", "-l"}, {}, {"Command line: option -l has no value; ignored"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[0]);
        test::TempDir dir, elsewhere;
        MakeGame(dir, "function StartApplication(app) end\nfunction ApplicationWillExit(app) end\n");
        std::vector<std::string> env = c.env;
        env.push_back("VEYLMOOR_FRAMES=3");
        const int status = RunExecutable(dir, c.args, env, elsewhere.path());
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::string log = dir.read("Log.log");
        for (const std::string& line : c.lines)
            EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        EXPECT_EQ(elsewhere.read("Log.log"), "");
    }
}

// Scripts using objects whose engine half is gone, as scripters write them
// every day: a screen kept after closing, one pushed twice and cleared, one
// event dispatched from two game objects then released, a script task moved
// to another parent, a factory's timer kept unattached. Each use ends in a Lua
// error (caught, or logged by the engine), and the game runs on to its end.
const char* const kDeadObjectsGame = R"lua(
class 'Plain' (Screen)
function Plain:__init(n) Screen.__init(self, n) end
class 'Quest' (Task)
function Quest:__init(n) Task.__init(self, n) end
function QuestDone(task) end
function newTask(n) local t = Quest(n) t:Autorelease() t:SetOnCompleteAction("QuestDone") return t end
class 'Host' (GameScreen)
function Host:__init(n) GameScreen.__init(self, n) end

local function report(what, ok, message) VLog(0, "e2e: " .. what .. " " .. tostring(ok) .. " " .. tostring(message)) end

function StartApplication(app)
    VSetLogLevel(2)
    local stack = app:getMainScreenStack()
    keep = Plain("Msg") keep:Autorelease()
    stack:Push(keep) keep:Enter()
    keep:Leave() keep:FadeOut()

    host = Host("host") host:Autorelease()
    stack:Push(host)
    local pic = CreateAnimationByTextureName("data/target.png")
    local first = host:CreateObject("first", pic, 0, 0, 0, 0, 1, 1)
    local second = host:CreateObject("second", pic, 0, 0, 0, 0, 1, 1)
    local watcher = {}
    function watcher:onHit(ev) VLog(0, "e2e: listener heard " .. ev:GetOrigin():GetName()) end
    second:AddListener("hit", "onHit", watcher)
    e = Event("hit") e:AddRef()
    first:dispatchEvent(e)
    second:dispatchEvent(e)
    report("origin", true, e:GetOrigin():GetName())

    local p1, p2 = Task("p1"), Task("p2")
    p1:Autorelease() p2:Autorelease()
    p1:AddSubtask(newTask("m"))
    p2:AddSubtask(p1:GetSubtaskByIndex(0))
    report("moved task", pcall(function() return p2:GetSubtaskByIndex(0):GetParentTask():GetName() end))

    kept = CreateTimer(5, function() end)
    CreateTimer(1.0, function()
        report("closed screen", pcall(function() return keep:GetName() end))
        report("kept timer", pcall(function() return kept:GetTimeToFire() end))
        e:Release() e:Release()
        report("released event", pcall(function() return e:GetType() end))
        twice = Plain("twice") twice:Autorelease()
        stack:Push(twice) stack:Push(twice) stack:Clear()
        CreateTimer(0.1, function()
            report("pushed twice", pcall(function() return twice:GetName() end))
            app:PerformExit()
            twice:GetName()
        end):AttachTo(app)
    end):AttachTo(app)
end

function ApplicationWillExit(app) end
)lua";

TEST(GameRun, ScriptsUsingDeadObjectsGetLuaErrorsAndTheGameRunsOn)
{
    test::TempDir dir;
    MakeGame(dir, kDeadObjectsGame);
    int status = RunExecutable(dir, {}, {"VEYLMOOR_FRAMES=200", "VEYLMOOR_FIXED_DT=0.05"});
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string text = dir.read("Log.log");
    const std::vector<std::string> log = Lines(text);
    const char* const expected[] = {
        "e2e: listener heard second",
        "e2e: origin true second",
        "e2e: moved task true p2",
        "e2e: closed screen false",
        "Screen:GetName: the screen was destroyed",
        "e2e: kept timer false",
        "Timer:GetTimeToFire: the timer was destroyed",
        "e2e: released event false",
        "Event:GetType: the event was destroyed",
        "e2e: pushed twice false",
    };
    int at = 0;
    for (const char* line : expected) {
        const int found = Find(log, line, at);
        EXPECT_GE(found, 0) << line << "\n" << text;
        at = std::max(at, found);
    }
    // The last one was not caught: the engine logged it as an error (the
    // message follows the error line) and went on to the end.
    const int uncaught = Find(log, "Screen:GetName: the screen was destroyed", Find(log, "e2e: pushed twice"));
    ASSERT_GE(uncaught, 1) << text;
    EXPECT_NE((log[uncaught - 1] + log[uncaught]).find("ERROR"), std::string::npos) << text;
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("Application: Veylmoor exiting."), std::string::npos) << log.back();
    EXPECT_FALSE(HasCrashReport(dir.path()));
}

}  // namespace
}  // namespace e2e
