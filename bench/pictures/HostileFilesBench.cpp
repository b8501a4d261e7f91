// hostile_files_bench [veylmoor executable]
//
// Runs the executable (build/bin/veylmoor unless given) headless for 20
// frames on a game of one screen that shows one picture as a sprite, or draws
// one letter in one font, once for each hostile picture and font and once for
// the same game with a valid file, and prints each run's peak RSS and wall
// time, their excess over the valid run, and whether the log names the file
// with its refusal. Each game is a folder beside the build's own data, holding
// a hard link to the executable (its folder is the game's).
#include "HostilePictures.h"
#include "OversizedFiles.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Picks what to show from two Lua globals that the chunk passed to the executable sets. Each
// branch is skipped when its global is nil, so a picture run loads no font through this script and
// a font run creates no sprite.
const char* kScript = R"(class 'Probe' (Screen)
function Probe:__init() Screen.__init(self, "Probe") end
function Probe:Load()
    if PICTURE then
        local sprite = CreateSprite()
        sprite:SetAnimation(CreateAnimationByTextureName(PICTURE))
        sprite:SetXY(640, 360)
        self:Add(sprite)
    end
    if FONT then
        local label = CreateSimpleLabel("letter")
        label:SetFont(FONT)
        label:SetText("A")
        label:SetXY(100, 100)
        self:Add(label)
    end
    return true
end
function StartApplication(app)
    local screen = Probe()
    screen:Autorelease()
    app:getMainScreenStack():Push(screen)
    screen:Enter()
end
function onKeyDown(app, key) end
function ApplicationWillExit(app) end
)";

// The defaults are what a run keeps when the executable could not be started: unfinished, 0 KiB, 0
// s and an empty log, which Fate() then reports like a killed one.
struct Run {
    bool finished = false;
    long peakKiB = 0;
    double seconds = 0;
    std::string log;
};

void Write(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // game started afterwards therefore finds the whole file.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// A file that cannot be opened reads as an empty string, so a run that left no log simply has no
// text for Print() to find.
std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A game folder with the executable linked in, the scripts and the system font.
fs::path MakeGame(const fs::path& root, const std::string& name, const fs::path& executable)
{
    const fs::path game = root / name;
    // Leftovers of an earlier run have to go first, because creating a hard link fails when the
    // name already exists.
    fs::remove_all(game);
    fs::create_directories(game / "data" / "scripts");
    // A hard link works only within one file system, which is why the game folders live in the
    // build tree. Failures here throw and end the benchmark.
    fs::create_hard_link(executable, game / "veylmoor");
    Write(game / "app.ini", "[SYSTEM]\nWindowed=1\n");
    Write(game / "data" / "scripts" / "main.lua", kScript);
    fs::copy(executable.parent_path() / "data" / "fonts", game / "data" / "fonts", fs::copy_options::recursive);
    return game;
}

// Starts the game as a child process, waits at most 60 seconds for it, and collects its resource
// usage and its log. The log is not cleared here: callers remove the old one first, or a refusal
// from the previous run would be read as this one's.
Run RunGame(const fs::path& game, const std::string& chunk)
{
    const std::string exe = (game / "veylmoor").string();
    std::vector<std::string> args = {exe, "-e", chunk};
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null", "VEYLMOOR_HEADLESS=1",
                                    "VEYLMOOR_FIXED_DT=0.02", "VEYLMOOR_FRAMES=20"};
    // The caller's own VEYLMOOR_ and SDL_ settings are dropped so that they cannot override or
    // duplicate the ones fixed above. The rfind with position 0 matches only at the start of the
    // entry.
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("VEYLMOOR_", 0) != 0 && std::string(*e).rfind("SDL_", 0) != 0)
            env.push_back(*e);
    // These arrays point into the strings of args and env, so they are built only once both
    // vectors are complete. A later push_back could move the strings and leave the pointers
    // dangling. Both arrays must end in a null pointer.
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        return run;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    const auto deadline = start + std::chrono::seconds(60);
    for (;;) {
        // wait4 returns the usage of this one child. RUSAGE_CHILDREN would give the largest peak
        // of the children waited for so far, so one big run would hide the smaller ones after it.
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            // The second wait blocks until the killed child is reaped, which also fills status and
            // usage, so a hang still shows its peak memory.
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            break;
        }
        // Polling every 5 ms limits how finely the wall time is measured: a run may appear about
        // that much longer than it was.
        usleep(5000);
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // True for an exit with any code, zero or not. Only an end by signal, from a crash or from the
    // SIGKILL above, counts as unfinished.
    run.finished = WIFEXITED(status);
    // Linux gives ru_maxrss in KiB, which Print() divides by 1024 for MiB.
    run.peakKiB = usage.ru_maxrss;
    run.log = Read(game / "Log.log");
    return run;
}

std::string Fate(const Run& run)
{
    return run.finished ? "exited" : "KILLED (crash or hang)";
}

// The file name and the reason are searched for separately and may stand on different log lines.
// An empty reason marks a valid file, whose last column stays blank. With a peak of 153600 KiB
// against a valid 51200, the row shows 150.0 MiB and +100.0 MiB.
void Print(const std::string& name, const Run& run, const Run& valid, const std::string& file, const std::string& reason)
{
    const bool named = run.log.find(file) != std::string::npos && run.log.find(reason) != std::string::npos;
    std::printf("%-26s %-22s %7.1f MiB %+8.1f MiB %6.2f s %+6.2f s  %s\n", name.c_str(), Fate(run).c_str(),
                run.peakKiB / 1024.0, (run.peakKiB - valid.peakKiB) / 1024.0, run.seconds, run.seconds - valid.seconds,
                reason.empty() ? "" : named ? "logged with its reason" : "NOT LOGGED");
}

// Builds a font with a single glyph, the letter A (65) on page 0, whatever pages are listed. The
// pages attribute stays 16 for any list.
std::string FontDescriptor(const std::vector<std::pair<int, std::string>>& pages)
{
    std::string xml = "<font><common lineHeight=\"16\" pages=\"16\"/><pages>";
    for (const auto& page : pages)
        xml += "<page id=\"" + std::to_string(page.first) + "\" file=\"" + page.second + "\"/>";
    return xml + "</pages><chars count=\"1\"><char id=\"65\" x=\"0\" y=\"0\" width=\"8\" height=\"12\" "
                 "xoffset=\"0\" yoffset=\"0\" xadvance=\"9\" page=\"0\"/></chars></font>";
}

}  // namespace

int main(int argc, char** argv)
{
    const fs::path executable = fs::canonical(argc > 1 ? argv[1] : VEYL_BIN_DIR "veylmoor");
    // For build/bin/veylmoor this gives build/bench/hostile-games.
    const fs::path root = executable.parent_path().parent_path() / "bench" / "hostile-games";
    std::printf("%-26s %-22s %11s %12s %8s %8s\n", "file", "run", "peak RSS", "over valid", "time", "over");

    const fs::path game = MakeGame(root, "pictures", executable);
    // Runs one picture in the shared game folder. Removing the log before and the picture after
    // keeps the runs independent of each other. The file name goes unescaped into a Lua string in
    // single quotes, so it must hold no quote or backslash.
    auto picture = [&](const std::string& file, const std::string& bytes) {
        fs::remove(game / "Log.log");
        Write(game / "data" / file, bytes);
        const Run run = RunGame(game, "VSetLogLevel(1) PICTURE = 'data/" + file + "'");
        fs::remove(game / "data" / file);
        return run;
    };
    const Run valid = picture("valid.png", test::PngOfZerosAs(64, 64, 8, 6));
    // The valid run is compared with itself, so its excess columns read zero.
    Print("valid 64 x 64 PNG", valid, valid, "", "");
    Print("valid 4096 x 4096 PNG", picture("budget.png", test::PngOfZerosAs(4096, 4096, 8, 6)), valid, "", "");
    for (const test::HostilePictureFile& file : test::HostilePictureFiles())
        Print(file.file, picture(file.file, file.bytes()), valid, file.file, file.reason);

    const fs::path fonts = MakeGame(root, "fonts", executable);
    const std::string page = test::PngOfZerosAs(4096, 4096, 1, 0);
    std::vector<std::pair<int, std::string>> pages;
    for (int id = 0; id < 16; ++id) {
        pages.emplace_back(id, "p" + std::to_string(id) + ".png");
        Write(fonts / "data" / "f" / pages.back().second, page);
    }
    Write(fonts / "data" / "f" / "one.fnt", FontDescriptor({pages[0]}));
    Write(fonts / "data" / "f" / "sixteen.fnt", FontDescriptor(pages));
    // The same id and file 3,000 times over, to test a long page list without 3,000 files on disk.
    Write(fonts / "data" / "f" / "many.fnt", FontDescriptor(std::vector<std::pair<int, std::string>>(3000, pages[0])));
    auto font = [&](const std::string& name) {
        fs::remove(fonts / "Log.log");
        return RunGame(fonts, "VSetLogLevel(1) FONT = 'data/f/" + name + "'");
    };
    // The fonts have their own baseline, since one valid page of this size costs far more than the
    // small valid picture.
    const Run one = font("one.fnt");
    Print("font of one 4096^2 page", one, one, "", "");
    // The refusal is looked for at p15.png, the last of the sixteen pages, with 0 pixels left for
    // it.
    Print("font of 16 such pages", font("sixteen.fnt"), one, "p15.png", "pixels exceed the 0 pixels left");
    Print("font listing one 3,000 x", font("many.fnt"), one, "many.fnt", "is listed 3000 times");
    fs::remove_all(root);
    return 0;
}
