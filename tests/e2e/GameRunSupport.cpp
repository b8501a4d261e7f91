/*
 * Runs the game for the end-to-end tests and reads back what it leaves behind. One road forks the
 * test process and calls RunGame inside the child, so hooks can reach the live application; the
 * other copies the built executable into the game folder and spawns it with an assembled
 * environment. Both yield a raw wait status, which callers decode with WIFEXITED and its
 * relatives. Once the run has ended, the remaining helpers split its log, search it, look for
 * crash dumps and decode its last picture.
 */
#include "e2e/GameRunSupport.h"

#include "app/Entry.h"

#include <stb_image.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sstream>

extern char** environ;

namespace e2e {

// A final newline adds no empty entry: "a\nb\n" gives two lines, so back() is the last line
// written.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Passing the previous hit plus one as `from` checks that lines occur in order; a `from` at or
// past the end gives -1.
int Find(const std::vector<std::string>& lines, const std::string& text, int from)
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
    // Matches by prefix, so a name such as "memory.dmp.1" counts too.
    while (dirent* e = readdir(d))
        found = found || std::string(e->d_name).rfind("memory.dmp", 0) == 0;
    closedir(d);
    return found;
}

int RunGameInChild(const test::TempDir& dir, const std::vector<std::pair<std::string, std::string>>& env,
                   std::vector<std::string> args,
                   std::function<void(wf::Application&)> afterRun, std::function<void()> beforeRun)
{
    pid_t pid = ::fork();
    if (pid == 0) {
        setenv("XDG_DATA_HOME", dir.file("xdg").c_str(), 1);
        // Set after XDG_DATA_HOME and with overwriting on, so a caller's pair can replace that
        // folder as well.
        for (const auto& kv : env)
            setenv(kv.first.c_str(), kv.second.c_str(), 1);
        int code = 1;
        // An exception must not unwind into the test runner's copy in the child: noexcept turns it
        // into termination, which the parent sees as a signal. Leaving through _exit likewise
        // skips the runner's exit handlers.
        [&]() noexcept {
            if (beforeRun)
                beforeRun();
            EntryOptions options;
            options.appFolder = dir.path();
            options.afterRun = afterRun;
            args.insert(args.begin(), "veylmoor");
            std::vector<char*> argv;
            // Pointers are taken only after the program name is inserted, since inserting moves
            // the strings.
            for (std::string& a : args)
                argv.push_back(&a[0]);
            argv.push_back(nullptr);
            code = RunGame(static_cast<int>(args.size()), argv.data(), options);
        }();
        ::_exit(code);
    }
    // A run that never ends fails its test instead of stalling the suite.
    return WaitExecutable(pid, 240);
}

int WaitExecutable(pid_t pid, int seconds)
{
    int status = 0;
    // Polls every 100 ms; with 240 seconds the kill comes at count 2400, and the blocking wait
    // after it reaps the child and stores its status.
    for (int tenths = 0; ::waitpid(pid, &status, WNOHANG) == 0; ++tenths) {
        if (tenths == seconds * 10) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        ::usleep(100000);
    }
    return status;
}

std::vector<std::string> ExecutableEnvironment(const test::TempDir& dir, const std::vector<std::string>& extraEnv)
{
    // Mesa's llvmpipe keeps allocations it never frees, which the sanitizer
    // build's leak check would report at the program's exit (the gl suites run
    // without it for the same reason); memory errors are still caught.
    std::vector<std::string> env;
    bool asanOptions = false;
    for (char** e = environ; *e; ++e) {
        env.push_back(*e);
        if (env.back().rfind("ASAN_OPTIONS=", 0) == 0) {
            // Appended last because the later of two equal options wins.
            env.back() += ":detect_leaks=0";
            asanOptions = true;
        }
    }
    if (!asanOptions)
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
    env.push_back("XDG_DATA_HOME=" + dir.file("xdg"));
    // A variable named again replaces the earlier value (the program would see the first).
    for (const std::string& e : extraEnv) {
        // Keeps the "=" in the name, so "HOME=" does not also remove "HOMEPAGE=".
        const std::string name = e.substr(0, e.find('=') + 1);
        env.erase(std::remove_if(env.begin(), env.end(), [&](const std::string& v) { return v.rfind(name, 0) == 0; }),
                  env.end());
        env.push_back(e);
    }
    return env;
}

pid_t StartExecutable(const test::TempDir& dir, const std::vector<std::string>& args,
                      const std::vector<std::string>& extraEnv, const std::string& cwd)
{
    const std::string exe = dir.file("veylmoor");
    if (system(("cp '" VEYL_EXECUTABLE "' '" + exe + "'").c_str()) != 0)
        return -1;
    std::vector<std::string> env = ExecutableEnvironment(dir, extraEnv);
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // These pointers borrow from `env`, which must stay unchanged until the spawn call returns.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Changes the folder in the child only; the test's own working directory stays put.
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number instead of setting errno, so anything but 0 is failure.
    return rc == 0 ? pid : -1;
}

int RunExecutable(const test::TempDir& dir, const std::vector<std::string>& args,
                  const std::vector<std::string>& extraEnv, const std::string& cwd)
{
    const pid_t pid = StartExecutable(dir, args, extraEnv, cwd);
    if (pid < 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// The sizes are declared before `pixels_`, so their zero defaults are set before stbi_load fills
// them. The 3 forces three bytes a pixel, as at() expects, whatever the file holds.
Snapshot::Snapshot(const std::string& path) : pixels_(stbi_load(path.c_str(), &w_, &h_, &n_, 3)) {}

Snapshot::~Snapshot() { stbi_image_free(pixels_); }

}  // namespace e2e
