// Every Lua example of the scripting reference in docs/scripting runs in the
// real executable, headless, on a game folder with the demo's built data: a
// "lua main" example as the whole main.lua, any other as the body of a pushed
// screen's Load ("lua game": a game screen's, `self` the screen, `app` the
// application). An example fails on a Lua error or any ERROR line of the log,
// on an exit other than 0, or when it never reached its end.
#include "docs/ReferenceText.h"
#include "e2e/GameRunSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace docs {
namespace {

const char* const kEndMark = "docs: the example ran to its end";
const char* const kExitLine = "Application: Veylmoor exiting.";
// The build's data folders the examples may use (the demo's pictures, sounds,
// movie, fonts, texts and particles).
const char* const kDataFolders[] = {"fonts", "movies", "particles", "sounds", "texts", "textures"};
// At most this many games run at once.
const size_t kParallelRuns = 3;
const int kSecondsPerRun = 90;

// A screen whose Load runs the example, pushed and entered by StartApplication.
std::string ScreenGame(const Example& example)
{
    const bool game = example.mode == "game";
    const std::string base = game ? "GameScreen" : "Screen";
    std::ostringstream lua;
    lua << "class 'DocsExample' (" << base << ")\n"
        << "function DocsExample:__init() " << base << ".__init(self, \"DocsExample\") end\n"
        << "function DocsExample:Load()\n"
        << "    local app = GetApplication()\n"
        << "    do\n"
        << example.code << "    end\n"
        << "    VLog(2, \"" << kEndMark << "\")\n"
        << "    return true\n"
        << "end\n"
        << "function StartApplication(app)\n"
        << "    local screen = DocsExample()\n"
        << "    screen:Autorelease()\n"
        << "    app:getMainScreenStack():Push(screen)\n"
        << "    screen:Enter()\n"
        << "end\n"
        << "function onKeyDown(app, key) end\n"
        << "function ApplicationWillExit(app) end\n";
    return lua.str();
}

// The example's own main.lua, its StartApplication followed by the end mark.
std::string MainGame(const Example& example)
{
    return example.code + "\nlocal docsStart = StartApplication\n"
                          "function StartApplication(app)\n"
                          "    docsStart(app)\n"
                          "    VLog(2, \"" + kEndMark + "\")\n"
                          "end\n";
}

struct GameRun {
    const Example* example = nullptr;
    std::unique_ptr<test::TempDir> dir;
    pid_t pid = -1;
    std::chrono::steady_clock::time_point started;
    int status = -1;
};

// The game folder: the executable (linked, else copied), the build's data and
// the example's main.lua.
bool MakeGame(const test::TempDir& dir, const Example& example)
{
    const std::string exe = dir.file("veylmoor");
    if (::link(VEYL_EXECUTABLE, exe.c_str()) != 0 &&
        std::system(("cp '" VEYL_EXECUTABLE "' '" + exe + "'").c_str()) != 0)
        return false;
    dir.write("data/scripts/main.lua", example.mode == "main" ? MainGame(example) : ScreenGame(example));
    for (const char* folder : kDataFolders) {
        const std::string from = std::string(VEYL_BIN_DATA) + "/" + folder;
        if (::symlink(from.c_str(), dir.file(std::string("data/") + folder).c_str()) != 0)
            return false;
    }
    return true;
}

// Starts the game headless with its output in run.out; -1 when it cannot start.
pid_t StartGame(const test::TempDir& dir)
{
    std::vector<std::string> env = e2e::ExecutableEnvironment(
        dir, {"SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null", "VEYLMOOR_HEADLESS=1", "VEYLMOOR_FIXED_DT=0.05",
              "VEYLMOOR_FRAMES=40", "VEYLMOOR_INPUT="});
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);

    const std::string exe = dir.file("veylmoor");
    std::string chunk = "VSetLogLevel(2)";
    std::string option = "-e";
    char* argv[] = {const_cast<char*>(exe.c_str()), &option[0], &chunk[0], nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = dir.file("run.out");
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// What was wrong with a finished run, or "" when nothing was.
std::string Verdict(const GameRun& run)
{
    const std::string log = run.dir->read("Log.log");
    std::string errors;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.find("ERROR") != std::string::npos)
            errors += "\n    " + line;
    std::string why;
    if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0)
        why += "\n  the game ended with status " + std::to_string(run.status);
    if (!errors.empty())
        why += "\n  error lines:" + errors;
    if (log.find(kEndMark) == std::string::npos)
        why += "\n  the example never reached its end";
    if (log.find(kExitLine) == std::string::npos)
        why += "\n  the game never reached its orderly end";
    if (!why.empty())
        why += "\n  main.lua:\n" + run.dir->read("data/scripts/main.lua");
    return why;
}

TEST(ScriptingReference, EveryLuaExampleRunsWithoutAnError)
{
    const Reference reference = ReadReference(VEYL_REFERENCE_DIR);
    for (const std::string& problem : reference.problems)
        ADD_FAILURE() << problem;
    ASSERT_FALSE(reference.examples.empty()) << "no Lua example found in " VEYL_REFERENCE_DIR;

    std::vector<GameRun> runs(reference.examples.size());
    size_t next = 0, running = 0, done = 0;
    while (done < runs.size()) {
        while (running < kParallelRuns && next < runs.size()) {
            GameRun& run = runs[next];
            run.example = &reference.examples[next++];
            run.dir.reset(new test::TempDir);
            run.pid = MakeGame(*run.dir, *run.example) ? StartGame(*run.dir) : -1;
            run.started = std::chrono::steady_clock::now();
            if (run.pid < 0) {
                ADD_FAILURE() << run.example->where << ": the game could not be started";
                ++done;
                continue;
            }
            ++running;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (GameRun& run : runs) {
            if (run.pid < 0)
                continue;
            const bool late = std::chrono::steady_clock::now() - run.started > std::chrono::seconds(kSecondsPerRun);
            if (late)
                ::kill(run.pid, SIGKILL);
            if (::waitpid(run.pid, &run.status, late ? 0 : WNOHANG) != run.pid)
                continue;
            run.pid = -1;
            if (std::getenv("DOCS_EXAMPLE_TIMES"))
                std::cout << run.example->where << " "
                          << std::chrono::duration<double>(std::chrono::steady_clock::now() - run.started).count()
                          << " s\n";
            --running;
            ++done;
            const std::string why = Verdict(run);
            if (!why.empty())
                ADD_FAILURE() << run.example->where << " (" << run.example->mode << "):" << why;
        }
    }
    std::cout << "[docs] " << runs.size() << " examples run\n";
}

}  // namespace
}  // namespace docs
