// The player's data as a player's machine treats the real executable: signals
// that ask the game to close (a logout, Ctrl+C, a hang-up) end it through its
// exit save, a second one ends it at once, and the save folder is known before
// anything uses it.
#include "e2e/GameRunSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace e2e {
namespace {

void MakeGame(const test::TempDir& dir, const std::string& mainLua)
{
    ASSERT_EQ(system(("mkdir -p '" + dir.file("data/scripts") + "'").c_str()), 0);
    dir.write("data/scripts/main.lua", mainLua);
}

std::set<std::string> NamesIn(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// Waits up to a minute for a file the game writes, while the game runs.
bool AppearsInTime(const std::string& path, pid_t pid)
{
    for (int tenths = 0; tenths < 600; ++tenths) {
        if (::access(path.c_str(), F_OK) == 0)
            return true;
        siginfo_t info{};
        if (::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return false;  // ended: its status is still there for WaitExecutable
        ::usleep(100000);
    }
    return false;
}

const char* Name(int signal) { return signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP"; }

std::string Describe(int status)
{
    if (WIFEXITED(status))
        return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("killed by ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// RUNNING names a file written once the frames run; ApplicationWillExit saves,
// then, when HOLD names a file, writes it and stays in the hook for a minute.
const char* const kExitSaveGame = R"lua(
function StartApplication(app)
    VSetLogLevel(2)
    CreateTimer(0.1, function()
        local f = io.open(RUNNING, "w") f:write("running") f:close()
    end):AttachTo(app)
end
function ApplicationWillExit(app)
    local w = CreateProfileSerializer("exit.dat")
    w:WriteString("saved at exit")
    VLog(2, "e2e: exit save closed " .. tostring(w:Close()))
    if HOLD then
        local f = io.open(HOLD, "w") f:write("holding") f:close()
        local start = os.time()
        while os.time() - start < 60 do end
    end
end
)lua";

std::string Chunk(const test::TempDir& dir, bool hold)
{
    std::string chunk = "RUNNING = '" + dir.file("running") + "'";
    if (hold)
        chunk += " HOLD = '" + dir.file("holding") + "'";
    return chunk;
}

// Each signal is the window's close button: the frame loop ends, the exit hook
// makes its save, and the process ends normally.
TEST(PlayerData, CloseSignalsEndTheGameThroughItsExitSave)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(Name(signal));
        test::TempDir dir;
        MakeGame(dir, kExitSaveGame);
        const pid_t pid = StartExecutable(dir, {"-e", Chunk(dir, false)}, {});
        ASSERT_GT(pid, 0);
        const bool running = AppearsInTime(dir.file("running"), pid);
        if (running)
            ::kill(pid, signal);
        const int status = WaitExecutable(pid, running ? 60 : 0);
        ASSERT_TRUE(running) << dir.read("Log.log");
        ASSERT_TRUE(WIFEXITED(status)) << Describe(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_NE(dir.read("xdg/Brenvask/Veylmoor/exit.dat").find("saved at exit"), std::string::npos);
        const std::string log = dir.read("Log.log");
        EXPECT_NE(log.find(std::string(Name(signal)) + " asks the game to close"), std::string::npos) << log;
        EXPECT_NE(log.find("e2e: exit save closed true"), std::string::npos) << log;
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    }
}

// The first signal put the default action back for all three: a second one,
// of any of them, ends a game that is still busy in its exit hook at once.
TEST(PlayerData, ASecondCloseSignalEndsTheGameAtOnce)
{
    const std::pair<int, int> cases[] = {{SIGTERM, SIGTERM}, {SIGINT, SIGHUP}, {SIGHUP, SIGINT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Name(c.first)) + ", then " + Name(c.second));
        test::TempDir dir;
        MakeGame(dir, kExitSaveGame);
        const pid_t pid = StartExecutable(dir, {"-e", Chunk(dir, true)}, {});
        ASSERT_GT(pid, 0);
        bool holding = false;
        if (AppearsInTime(dir.file("running"), pid)) {
            ::kill(pid, c.first);
            holding = AppearsInTime(dir.file("holding"), pid);
            if (holding)
                ::kill(pid, c.second);
        }
        // Well before the hook's minute is over.
        const int status = WaitExecutable(pid, holding ? 20 : 0);
        ASSERT_TRUE(holding) << Describe(status) << "\n" << dir.read("Log.log");
        ASSERT_TRUE(WIFSIGNALED(status)) << Describe(status);
        EXPECT_EQ(WTERMSIG(status), c.second) << Describe(status);
    }
}

// A game started with SIGHUP ignored (nohup) keeps it ignored, and still
// closes through its exit save on another signal.
TEST(PlayerData, ASignalIgnoredAtTheStartStaysIgnored)
{
    test::TempDir dir;
    MakeGame(dir, kExitSaveGame);
    struct sigaction ignore {}, saved {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGHUP, &ignore, &saved);
    const pid_t pid = StartExecutable(dir, {"-e", Chunk(dir, false)}, {});
    ::sigaction(SIGHUP, &saved, nullptr);
    ASSERT_GT(pid, 0);
    bool running = AppearsInTime(dir.file("running"), pid);
    if (running) {
        ::kill(pid, SIGHUP);
        ::usleep(500000);
        siginfo_t info{};
        running = ::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
        ::kill(pid, SIGTERM);
    }
    const int status = WaitExecutable(pid, 60);
    EXPECT_TRUE(running) << "SIGHUP ended the game: " << Describe(status);
    ASSERT_TRUE(WIFEXITED(status)) << Describe(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(dir.read("xdg/Brenvask/Veylmoor/exit.dat").find("saved at exit"), std::string::npos);
    const std::string log = dir.read("Log.log");
    EXPECT_EQ(log.find("SIGHUP"), std::string::npos) << log;
}

// The start finds the real save folder (here under XDG_DATA_HOME, outside the
// game folder) already set: the cut saves of ended processes are removed
// there and nothing else is, the game's app.ini starts the settings there and
// a change of mode is written there, and a save made by the start-up chunk
// lands there. The game folder and the folder the game was started from keep
// what they had, besides the log.
TEST(PlayerData, TheSaveFolderIsKnownBeforeAnythingUsesIt)
{
    test::TempDir dir, home, elsewhere;
    MakeGame(dir, "function StartApplication(app) app:SetFullScreen(true) end\n"
                  "function ApplicationWillExit(app) end\n");
    dir.write("app.ini", "[SYSTEM]\nWindowed=1\n");
    pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string gone = std::to_string(ended), alive = std::to_string(::getpid());
    const std::string saves = "Brenvask/Veylmoor/";
    const std::vector<std::string> stale = {"demo_profile.dat.tmp" + gone + "-1", "app.ini.tmp" + gone + "-2",
                                            "slots/one.dat.tmp" + gone + "-3"};
    for (const std::string& name : stale)
        home.write(saves + name, "saved");
    for (const std::string& name : {std::string("demo_profile.dat"), "demo_profile.dat.tmp" + alive + "-4"})
        home.write(saves + name, "saved");

    const int status = RunExecutable(
        dir, {"-e", "local w = CreateProfileSerializer('early.dat') w:WriteString('early') w:Close()"},
        {"XDG_DATA_HOME=" + home.path(), "VEYLMOOR_FIXED_DT=0.02", "VEYLMOOR_FRAMES=5"}, elsewhere.path());
    ASSERT_TRUE(WIFEXITED(status)) << Describe(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (const std::string& name : stale)
        EXPECT_NE(::access(home.file(saves + name).c_str(), F_OK), 0) << name;
    EXPECT_EQ(home.read(saves + "demo_profile.dat"), "saved");
    EXPECT_EQ(home.read(saves + "demo_profile.dat.tmp" + alive + "-4"), "saved");
    EXPECT_EQ(home.read(saves + "app.ini"), "[SYSTEM]\nWindowed=0\n");
    EXPECT_NE(home.read(saves + "early.dat").find("early"), std::string::npos);

    EXPECT_EQ(dir.read("app.ini"), "[SYSTEM]\nWindowed=1\n");
    std::set<std::string> inGame = NamesIn(dir.path());
    inGame.erase("Log.log");
    EXPECT_EQ(inGame, (std::set<std::string>{"app.ini", "data", "veylmoor"}));
    EXPECT_EQ(NamesIn(elsewhere.path()), std::set<std::string>{});
}

}  // namespace
}  // namespace e2e
