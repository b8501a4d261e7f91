// Whole runs of a game whose scripts fail where the engine calls into Lua:
// finalizers that raise at every collection the engine runs or a script asks
// for, memory running out inside each kind of hook, callbacks named after
// functions that do not exist, hooks answering nothing. Each run must log
// Lua's own message, naming what failed, and go on to an orderly end. Before
// these were handled some of them aborted the process, so every game runs in a
// child.
#include "e2e/GameRunSupport.h"
#include "framework/ScriptEngine.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <string>
#include <vector>

namespace e2e {
namespace {

// What every game of this suite shares: a screen that counts its frames and
// says so at frame 10 (proof that the game went on), helpers that leave
// garbage whose finalizer raises, and hooks that do nothing unless a case
// replaces them. The collector runs only when the engine or the script asks,
// so each finalizer runs at the collection point its case chose.
const char* const kCommon = R"lua(
collectgarbage("stop")

-- A table whose __gc raises.
function Bomb(text)
    setmetatable({}, {__gc = function() error(text) end})
end

-- A script class whose luabind finalizer uses an engine object that is gone.
class 'Toucher'
function Toucher:__init(victim) self.victim = victim end
function Toucher:__finalize() self.victim:SetText("too late") end

class 'Probe' (Screen)
function Probe:__init() Screen.__init(self, "probe") self.frames = 0 end
function Probe:Load() return true end
function Probe:onUpdate(dt)
    self.frames = self.frames + 1
    if onFrame then onFrame(self, self.frames) end
    if self.frames == 10 then VLog(2, "e2e: frame 10") end
end

function StartProbe(app)
    VSetLogLevel(2)
    local screen = Probe()
    screen:Autorelease()
    app:getMainScreenStack():Push(screen)
    screen:Enter()
end

function StartApplication(app) StartProbe(app) end
function onKeyDown(app, key) end
function ApplicationWillExit(app) end
)lua";

// A memory limit for the child's Lua state: no single block above 256 MiB, so
// a 2 GiB string.rep fails with Lua's memory error and everything else runs.
void* LimitedAlloc(void*, void* block, size_t, size_t size)
{
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    if (size > (size_t(256) << 20))
        return nullptr;
    return std::realloc(block, size);
}

void LimitLuaMemory() { lua_setallocf(ScriptEngine::GetState().GetLuaState(), &LimitedAlloc, nullptr); }

struct Case {
    const char* name;
    const char* script;  // after the common part
    const char* input;   // replayed records, or empty
    const char* message;  // Lua's message, which the log must hold
    bool atShutdown;      // the failure comes after the last frame
};

// One game run: exits normally, without a crash report, with `message` logged
// at error level and the game going on after it (to frame 10, or to the end of
// the shutdown). Returns the log.
std::vector<std::string> RunAndExpectItGoesOn(const Case& c, bool limitMemory)
{
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    EXPECT_EQ(system(("mkdir -p '" + dir.path() + "data/scripts' '" + dir.path() + "xdg'").c_str()), 0);
    dir.write("data/scripts/main.lua", std::string(kCommon) + c.script);
    std::vector<std::pair<std::string, std::string>> env = {{"VEYLMOOR_FIXED_DT", "0.05"},
                                                            {"VEYLMOOR_FRAMES", "14"}};
    if (*c.input) {
        dir.write("input.txt", c.input);
        env.push_back({"VEYLMOOR_INPUT", dir.file("input.txt")});
    }
    const int status = RunGameInChild(dir, env, {}, nullptr, limitMemory ? &LimitLuaMemory : nullptr);
    const std::string text = dir.read("Log.log");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << text;
    EXPECT_FALSE(HasCrashReport(dir.path()));

    const std::vector<std::string> log = Lines(text);
    const int failed = Find(log, c.message);
    EXPECT_GE(failed, 1) << text;
    if (failed >= 1) {
        // Log lines start with their level; a message of several lines has it
        // on its first.
        const int head = log[failed].find("ERROR") != std::string::npos ? failed : failed - 1;
        EXPECT_NE(log[head].find("ERROR"), std::string::npos) << text;
    }
    if (c.atShutdown) {
        EXPECT_NE(text.find("Application: Veylmoor exiting.", text.rfind(c.message)), std::string::npos) << text;
    } else {
        EXPECT_GT(Find(log, "e2e: frame 10", failed), failed) << text;
    }
    return log;
}

// A finalizer that raises, or touches an engine object that is gone, at each
// collection point: the engine's per-frame and shutdown collections, the
// console's "collectGarbage", and a script's collectgarbage() inside each road
// the engine calls Lua by.
TEST(ScriptFailureRun, FinalizerErrorsAreLoggedWithTheirTextAtEveryCollection)
{
    const Case cases[] = {
        {"per frame, __gc", "function StartApplication(app) StartProbe(app) Bomb('frame gc boom') end", "",
         "frame gc boom", false},
        {"per frame, __finalize on a dead object",
         "function StartApplication(app)\n"
         "    StartProbe(app)\n"
         "    Toucher(CreateSimpleLabel('gone'))\n"  // the label dies with the start's pool
         "end",
         "", "SimpleLabel:SetText", false},
        {"StartApplication's collectgarbage",
         "function StartApplication(app) StartProbe(app) Bomb('start gc boom') collectgarbage() end", "",
         "start gc boom", false},
        {"a screen hook's collectgarbage",
         "function onFrame(screen, n) if n == 2 then Bomb('hook gc boom') collectgarbage() end end", "",
         "hook gc boom", false},
        {"the global onKeyDown's collectgarbage", "function onKeyDown(app, key) Bomb('key gc boom') collectgarbage() end",
         "3 key 65\n", "key gc boom", false},
        {"a callback's collectgarbage",
         "function StartApplication(app)\n"
         "    StartProbe(app)\n"
         "    CreateTimer(0.1, function() Bomb('timer gc boom') collectgarbage() end):AttachTo(app)\n"
         "end",
         "", "timer gc boom", false},
        // The garbage appears while the console looks the command up, so the
        // command's own collection is the one that finds it. The backquote
        // shows the console, as in the demo.
        {"the console's collectGarbage",
         "function onKeyDown(app, key) if key == 192 then Console:SetVisible(true) Console:Go() end end\n"
         "held = {}\n"
         "setmetatable(held, {__gc = function() error('console gc boom') end})\n"
         "setmetatable(ConsoleCommands, {__pairs = function(t) held = nil return next, t, nil end})",
         "2 key 192\n4 key 67\n5 key 79\n6 key 76\n7 key 9\n8 key 13\n", "console gc boom", false},
        {"shutdown, __gc", "function ApplicationWillExit(app) Bomb('exit gc boom') end", "", "exit gc boom", true},
        {"shutdown, __finalize on a dead object",
         "function StartApplication(app) StartProbe(app) gone = CreateSimpleLabel('gone') end\n"
         "function ApplicationWillExit(app) Toucher(gone) gone = nil end",
         "", "SimpleLabel:SetText", true},
    };
    for (const Case& c : cases)
        RunAndExpectItGoesOn(c, false);
}

// Lua's own collector, not the engine, finalizes the garbage of a key hook:
// the hook leaves its finalizers as locals and arms the collector so that the
// next allocation check after it, the engine's while it pushes what its next
// call into Lua needs, runs a whole cycle. Such a check lies outside every
// protected call, where a finalizer's error was a Lua panic.
TEST(ScriptFailureRun, FinalizerErrorsInLuasOwnCollectionStepsAreLogged)
{
    const std::string arm = R"lua(
-- Lets the collector run again, with the next allocation check starting a
-- cycle that it finishes at once. Called last: the caller's locals are
-- garbage once the caller returns.
function ArmCollectorStep()
    collectgarbage("restart")
    collectgarbage("setstepmul", 1000000000)
    collectgarbage("setpause", 0)
    collectgarbage("collect")
end

-- Finalized with the cycle's other garbage: the collector's pace as it was.
function Restorer()
    return setmetatable({}, {__gc = function()
        collectgarbage("setpause", 200)
        collectgarbage("setstepmul", 200)
    end})
end
)lua";
    const std::string table = arm +
                              "function onKeyDown(app, key)\n"
                              "    local bomb = setmetatable({}, {__gc = function() error('auto step boom') end})\n"
                              "    local restorer = Restorer()\n"
                              "    ArmCollectorStep()\n"
                              "end";
    const std::string instance = arm +
                                 "function StartApplication(app) StartProbe(app) gone = CreateSimpleLabel('gone') end\n"
                                 "function onKeyDown(app, key)\n"
                                 "    local toucher = Toucher(gone)\n"
                                 "    local restorer = Restorer()\n"
                                 "    gone = nil\n"
                                 "    ArmCollectorStep()\n"
                                 "end";
    const Case cases[] = {
        {"a table's __gc", table.c_str(), "3 key 65\n", "auto step boom", false},
        {"a __finalize on a dead object", instance.c_str(), "3 key 65\n", "SimpleLabel:SetText", false},
    };
    for (const Case& c : cases)
        RunAndExpectItGoesOn(c, false);
}

// Memory running out inside each kind of hook is logged as Lua says it.
TEST(ScriptFailureRun, MemoryErrorsInEveryKindOfHookAreLogged)
{
    const char* const kHuge = "string.rep('xx', 2^30)";  // 2 GiB
    const std::string start = std::string("function StartApplication(app) StartProbe(app) ") + kHuge + " end";
    const std::string hook = std::string("function onFrame(screen, n) if n == 2 then ") + kHuge + " end end";
    const std::string screenKey =
        std::string("function Probe:onKeyDown(key) ") + kHuge + " return true end";
    const std::string globalKey = std::string("function onKeyDown(app, key) ") + kHuge + " end";
    const std::string callback = std::string("function StartApplication(app)\n StartProbe(app)\n"
                                             " CreateTimer(0.1, function() ") +
                                 kHuge + " end):AttachTo(app)\nend";
    const Case cases[] = {
        {"StartApplication", start.c_str(), "", "not enough memory", false},
        {"a screen hook", hook.c_str(), "", "not enough memory", false},
        {"a screen's key hook", screenKey.c_str(), "3 key 65\n", "not enough memory", false},
        {"the global onKeyDown", globalKey.c_str(), "3 key 65\n", "not enough memory", false},
        {"a callback", callback.c_str(), "", "not enough memory", false},
    };
    for (const Case& c : cases)
        RunAndExpectItGoesOn(c, true);
}

// Callbacks given by the name of a function that does not exist, through each
// setter that takes names: the error names the missing function.
TEST(ScriptFailureRun, MisspelledCallbackNamesAreNamedInTheError)
{
    const Case c = {
        "misspelled names",
        "function StartApplication(app)\n"
        "    StartProbe(app)\n"
        "    local task = Task('objectives')\n"
        "    task:SetOnCompleteAction('onTaskDonne')\n"
        "    task:SetComplete(true)\n"
        "    local other = Task('other')\n"
        "    other:SetOnCompleteAction('onOtherDonne', {})\n"
        "    other:SetComplete(true)\n"
        "    trackMouse('onDragMoov', 'onDragEnnd', {})\n"
        "end",
        "3 move 100 100\n4 down left 100 100\n5 up left 100 100\n", "onTaskDonne", false};
    const std::vector<std::string> log = RunAndExpectItGoesOn(c, false);
    for (const char* name : {"'onOtherDonne'", "'onDragMoov'", "'onDragEnnd'"})
        EXPECT_GE(Find(log, name), 0) << name;
}

// A screen hook that must answer true or false and answers nothing: the log
// line names the screen.
TEST(ScriptFailureRun, AHookWithoutItsBooleanAnswerNamesTheScreen)
{
    const Case c = {"no answer", "function Probe:onKeyDown(key) end", "3 key 65\n",
                    "script hook onKeyDown of screen \"probe\" returned nil, expected a boolean", false};
    RunAndExpectItGoesOn(c, false);
}

// Scripts that once ended the process: a message screen asking for another
// message, a tracking target that is a number, a debug hook that raises while
// keys reach a script screen, a hook that empties the screen stack. Each is a
// log line naming what it did wrong, and the game goes on.
TEST(ScriptFailureRun, RecursionRaisingDebugHooksAndEmptiedStacksAreNamed)
{
    const Case cases[] = {
        {"a message screen asking for a message",
         "function MessageBoxScreen() getMorvale():DisplayMessage('again', 'again') return nil end\n"
         "function onFrame(screen, n) if n == 2 then getMorvale():DisplayMessage('hello', 'text') end end",
         "", "script callback MessageBoxScreen not called: it re-entered itself through DisplayMessage", false},
        {"a tracking target that is a number", "function onFrame(screen, n) if n == 2 then trackMouse('move', 'end', 5) end end",
         "3 move 100 100\n4 move 110 110\n",
         "trackMouse: the target is a number, not an object with the methods 'move' and 'end'", false},
        // The key's press arms the hook, which raises in the next call into
        // Lua: the screen's hook for the key's release.
        {"a raising call hook while keys reach a script screen",
         "local left = 0\n"
         "debug.sethook(function() if left > 0 then left = left - 1 error('the hook says no', 0) end end, 'c')\n"
         "function onKeyDown(app, key) left = 1 end",
         "3 key 65\n", "script hook onKeyUp of screen \"probe\" failed: the hook says no", false},
        {"a hook that empties the screen stack",
         "function isGameScreen(screen) getMorvale():getMainScreenStack():Clear() return true end\n"
         "function onFrame(screen, n)\n"
         "    if n == 2 and not found then\n"
         "        found = getMorvale():getGameScreen()\n"
         "        VLog(0, 'found ' .. found:GetName())\n"
         "        StartProbe(getMorvale())\n"
         "    end\n"
         "end",
         "", "found probe", false},
    };
    for (const Case& c : cases)
        RunAndExpectItGoesOn(c, false);
}

}  // namespace
}  // namespace e2e
