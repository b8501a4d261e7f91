#pragma once
// Helpers of the end-to-end suites: the game run in a child process or as the
// real executable on a game folder, its log read as lines, and a snapshot of
// its last frame read back as pixels.
#include "support/LogCapture.h"

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace wf {
class Application;
}

namespace e2e {

std::vector<std::string> Lines(const std::string& text);

// Index of the first line containing `text` at or after `from`, or -1.
int Find(const std::vector<std::string>& lines, const std::string& text, int from = 0);

bool HasCrashReport(const std::string& folder);

// Runs the program in a child process (its singletons, Lua, window and console,
// stay there) on the game folder `dir`, with saves under dir/xdg, the given
// environment additions and command-line arguments, and an optional look at the
// application after its frame loop, and an optional step in the child before
// the game starts; returns the wait status. A child still running after four
// minutes is killed.
int RunGameInChild(const test::TempDir& dir, const std::vector<std::pair<std::string, std::string>>& env,
                   std::vector<std::string> args = {},
                   std::function<void(wf::Application&)> afterRun = nullptr,
                   std::function<void()> beforeRun = nullptr);

// The environment of an executable started on the game folder `dir`: this
// process's, with the sanitizer build's leak check off (the GL driver never
// frees some of its memory), saves under dir/xdg, and `extraEnv` ("NAME=value")
// in place of variables of the same name.
std::vector<std::string> ExecutableEnvironment(const test::TempDir& dir, const std::vector<std::string>& extraEnv);

// The executable copied into a game folder (its folder is the application
// folder), started with a command line, from the test's folder or from `cwd`,
// with saves under dir/xdg unless `extraEnv` names another XDG_DATA_HOME;
// returns the wait status.
int RunExecutable(const test::TempDir& dir, const std::vector<std::string>& args,
                  const std::vector<std::string>& extraEnv, const std::string& cwd = std::string());

// The same, started without waiting: its pid, or -1.
pid_t StartExecutable(const test::TempDir& dir, const std::vector<std::string>& args,
                      const std::vector<std::string>& extraEnv, const std::string& cwd = std::string());

// The wait status of a started program; one still running after `seconds` is
// killed (the status then says SIGKILL).
int WaitExecutable(pid_t pid, int seconds);

// A BMP snapshot read back as 0xRRGGBB pixels.
class Snapshot {
public:
    explicit Snapshot(const std::string& path);
    ~Snapshot();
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

}  // namespace e2e
