// Whole runs of the program with the test switches: a scene built by a script,
// a recorded click reaching an element, a timer, "PerformExit", the shutdown.
#include "app/Entry.h"
#include "framework/application/Application.h"
#include "support/LogCapture.h"
#include "system/HGE.h"

#include <gtest/gtest.h>

#include <stb_image.h>
#include <stb_image_write.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Index of the first line containing `text` at or after `from`, or -1.
int Find(const std::vector<std::string>& lines, const std::string& text, int from = 0)
{
    for (size_t i = static_cast<size_t>(from); i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos)
            return static_cast<int>(i);
    return -1;
}

bool HasCrashReport(const std::string& folder)
{
    DIR* d = opendir(folder.c_str());
    if (!d)
        return false;
    bool found = false;
    while (dirent* e = readdir(d))
        found = found || std::string(e->d_name).rfind("memory.dmp", 0) == 0;
    closedir(d);
    return found;
}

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

// Runs the program in a child process (its singletons, Lua, window and console,
// stay there) on the game folder `dir`, with saves under dir/xdg, the given
// environment additions and command-line arguments, and an optional look at the
// application after its frame loop; returns the wait status.
int RunGameInChild(const test::TempDir& dir, const std::vector<std::pair<std::string, std::string>>& env,
                   std::vector<std::string> args = {},
                   std::function<void(wf::Application&)> afterRun = nullptr)
{
    pid_t pid = ::fork();
    if (pid == 0) {
        setenv("XDG_DATA_HOME", dir.file("xdg").c_str(), 1);
        for (const auto& kv : env)
            setenv(kv.first.c_str(), kv.second.c_str(), 1);
        int code = 1;
        [&]() noexcept {
            EntryOptions options;
            options.appFolder = dir.path();
            options.afterRun = afterRun;
            args.insert(args.begin(), "veylmoor");
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(&a[0]);
            argv.push_back(nullptr);
            code = RunGame(static_cast<int>(args.size()), argv.data(), options);
        }();
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// A BMP snapshot read back as 0xRRGGBB pixels.
class Snapshot {
public:
    explicit Snapshot(const std::string& path) : pixels_(stbi_load(path.c_str(), &w_, &h_, &n_, 3)) {}
    ~Snapshot() { stbi_image_free(pixels_); }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    bool loaded() const { return pixels_ != nullptr; }
    int width() const { return w_; }
    int height() const { return h_; }
    int at(int x, int y) const
    {
        const unsigned char* p = pixels_ + (static_cast<size_t>(y) * w_ + x) * 3;
        return (p[0] << 16) | (p[1] << 8) | p[2];
    }

private:
    int w_ = 0, h_ = 0, n_ = 0;
    unsigned char* pixels_;
};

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

// The executable copied into a game folder (its folder is the application
// folder), started with a command line; returns the wait status.
int RunExecutable(const test::TempDir& dir, const std::vector<std::string>& args,
                  const std::vector<std::string>& extraEnv)
{
    const std::string exe = dir.file("veylmoor");
    if (system(("cp '" VEYL_EXECUTABLE "' '" + exe + "'").c_str()) != 0)
        return -1;
    // Mesa's llvmpipe keeps allocations it never frees, which the sanitizer
    // build's leak check would report at the program's exit (the gl suites run
    // without it for the same reason); memory errors are still caught.
    std::vector<std::string> env;
    bool asanOptions = false;
    for (char** e = environ; *e; ++e) {
        env.push_back(*e);
        if (env.back().rfind("ASAN_OPTIONS=", 0) == 0) {
            env.back() += ":detect_leaks=0";
            asanOptions = true;
        }
    }
    if (!asanOptions)
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
    env.push_back("XDG_DATA_HOME=" + dir.file("xdg"));
    for (const std::string& e : extraEnv)
        env.push_back(e);
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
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

// The demo game itself, whatever it shows: a few seconds of clicks and keys
// (the console key among them) run without a script error and end cleanly. The
// last frame is kept as demo_last_frame.bmp in the test folder of the build,
// for a look.
TEST(GameRun, DemoGameRunsHeadlessWithoutErrors)
{
    test::TempDir dir;
    ASSERT_EQ(system(("ln -s '" VEYL_BIN_DATA "' '" + dir.file("data") + "' && mkdir -p '" + dir.file("xdg") + "'")
                         .c_str()),
              0);
    dir.write("input.txt",
              "10 move 640 628\n"
              "11 down left 640 628\n"
              "12 up left 640 628\n"
              "20 key 192\n"
              "40 key 192\n"
              "60 move 300 300\n"
              "61 down left 300 300\n"
              "62 up left 300 300\n");
    int status = RunGameInChild(
        dir,
        {{"VEYLMOOR_FIXED_DT", "0.02"}, {"VEYLMOOR_FRAMES", "300"}, {"VEYLMOOR_INPUT", dir.file("input.txt")}},
        {"-e", "VSetLogLevel(2)"},
        [](wf::Application& app) { app.GetSystem()->System_Snapshot("demo_last_frame.bmp"); });
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::vector<std::string> log = Lines(dir.read("Log.log"));
    EXPECT_GE(Find(log, "Engine initialization complete."), 0) << dir.read("Log.log");
    EXPECT_EQ(Find(log, "ERROR"), -1) << dir.read("Log.log");
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("Application: Veylmoor exiting."), std::string::npos) << log.back();
    EXPECT_FALSE(HasCrashReport(dir.path()));
}

// The demo game on the real executable, driven by a recorded visit of every
// screen. At the start-up threshold 0 only error lines are built, so the log
// must stay free of them; the save profile tells which screens were reached.
// At threshold 2 the demo's own lines show the order of the visit and the
// shutdown.
TEST(GameRun, DemoGameVisitsEveryScreenHeadlessWithoutAnError)
{
    const char* const screens[] = {"menu",    "level",          "found all", "message", "controls",
                                   "physics", "movie finished", "credits"};
    for (int level : {0, 2}) {
        SCOPED_TRACE("log level " + std::to_string(level));
        test::TempDir dir;
        ASSERT_EQ(system(("ln -s '" VEYL_BIN_DATA "' '" + dir.file("data") + "'").c_str()), 0);
        int status = RunExecutable(dir, {"-e", "VSetLogLevel(" + std::to_string(level) + ")"},
                                   {"VEYLMOOR_HEADLESS=1", "SDL_VIDEODRIVER=offscreen", "VEYLMOOR_FIXED_DT=0.02",
                                    "VEYLMOOR_FRAMES=1200", "VEYLMOOR_INPUT=" VEYL_DEMO_INPUT});
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_FALSE(HasCrashReport(dir.path()));
        const std::string logText = dir.read("Log.log");
        const std::vector<std::string> log = Lines(logText);
        EXPECT_EQ(Find(log, "ERROR"), -1) << logText;

        const std::string profile = dir.read("xdg/Brenvask/Veylmoor/demo_profile.dat");
        ASSERT_FALSE(profile.empty());
        for (const char* screen : screens)
            EXPECT_NE(profile.find(screen), std::string::npos) << screen;

        if (level == 2) {
            int at = 0;
            for (const char* screen : screens) {
                const int next = Find(log, std::string("DEMO visit ") + screen, at);
                EXPECT_GE(next, at) << screen << "\n" << logText;
                at = next < 0 ? at : next;
            }
            // Found by the click road, then the task tree's completion.
            EXPECT_LT(Find(log, "DEMO found apple"), Find(log, "DEMO visit found all"));
            const int silenced = Find(log, "DEMO music silenced");
            EXPECT_GE(silenced, 0);
            // The slider, pressed, performs its action with the new volume; the
            // drag goes on while the recorded button is held and ends in the
            // middle, where it was released.
            EXPECT_GT(Find(log, "DEMO music volume "), silenced) << logText;
            EXPECT_GT(Find(log, "DEMO music volume 0.25"), silenced) << logText;
            EXPECT_GT(Find(log, "DEMO music volume 0.50"), silenced) << logText;
            // The keys typed on the controls screen reach its editable field.
            EXPECT_GE(Find(log, "DEMO typed Playerhi"), 0) << logText;
            EXPECT_GE(Find(log, "DEMO profile read back: menu, level, found all"), 0);
            // Shutdown: the menu leaves with the stack, then the scripts' exit
            // hook, then the engine's last line.
            const int menuGone = Find(log, "--- deleted Screen [");
            const int exitHook = Find(log, "DEMO exit");
            EXPECT_GE(menuGone, 0);
            EXPECT_GT(exitHook, menuGone);
            ASSERT_FALSE(log.empty());
            EXPECT_NE(log.back().find("Application: Veylmoor exiting."), std::string::npos) << log.back();
        }
    }
}

}  // namespace
