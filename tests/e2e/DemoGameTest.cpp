// The demo game as a newcomer meets it: each screen reached by recorded input
// and checked through a snapshot of its last frame and the log, and one
// recorded visit of every screen on the real executable.
#include "e2e/GameRunSupport.h"
#include "framework/application/Application.h"
#include "system/HGE.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace e2e {
namespace {

int Red(int c) { return (c >> 16) & 0xFF; }
int Green(int c) { return (c >> 8) & 0xFF; }
int Blue(int c) { return c & 0xFF; }
bool Whitish(int c) { return Red(c) > 190 && Green(c) > 190 && Blue(c) > 190; }

// Pixels of the rectangle [x0, x1) x [y0, y1) that pass `test`.
int Count(const Snapshot& shot, int x0, int y0, int x1, int y1, const std::function<bool(int)>& test)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += test(shot.at(x, y)) ? 1 : 0;
    return n;
}

// The demo on its built data in a child process: the recorded `input` for
// `frames` frames of 0.02 s, the log at threshold 2, and the last frame, kept
// as demo_<name>.bmp in the build's test folder for a look.
class DemoRun {
public:
    DemoRun(const std::string& name, const std::string& input, int frames) : shotPath_("demo_" + name + ".bmp")
    {
        const std::string link = "ln -s '" VEYL_BIN_DATA "' '" + dir_.file("data") + "'";
        if (system(link.c_str()) != 0)
            return;
        dir_.write("input.txt", input);
        std::remove(shotPath_.c_str());
        const std::string shot = shotPath_;
        status_ = RunGameInChild(dir_,
                                 {{"VEYLMOOR_FIXED_DT", "0.02"},
                                  {"VEYLMOOR_FRAMES", std::to_string(frames)},
                                  {"VEYLMOOR_INPUT", dir_.file("input.txt")}},
                                 {"-e", "VSetLogLevel(2)"},
                                 [shot](wf::Application& app) { app.GetSystem()->System_Snapshot(shot.c_str()); });
        logText_ = dir_.read("Log.log");
        log_ = Lines(logText_);
        shot_.reset(new Snapshot(shotPath_));
    }

    const std::vector<std::string>& log() const { return log_; }
    const std::string& logText() const { return logText_; }
    const Snapshot& shot() const { return *shot_; }
    const test::TempDir& dir() const { return dir_; }

    // The run ended by itself, with the engine's last line, no error line and
    // no crash report, and left its snapshot.
    void ExpectCleanEnd() const
    {
        ASSERT_TRUE(WIFEXITED(status_)) << "status " << status_;
        EXPECT_EQ(WEXITSTATUS(status_), 0);
        EXPECT_EQ(Find(log_, "ERROR"), -1) << logText_;
        ASSERT_FALSE(log_.empty());
        EXPECT_NE(log_.back().find("Application: Veylmoor exiting."), std::string::npos) << log_.back();
        EXPECT_FALSE(HasCrashReport(dir_.path()));
        ASSERT_TRUE(shot_ && shot_->loaded()) << "no snapshot";
        ASSERT_EQ(shot_->width(), 1280);
        ASSERT_EQ(shot_->height(), 720);
    }

private:
    test::TempDir dir_;
    std::string shotPath_;
    int status_ = -1;
    std::string logText_;
    std::vector<std::string> log_;
    std::unique_ptr<Snapshot> shot_;
};

struct StonePlace {
    bool found = false;
    int x = 0, y = 0;
};

// Where the log says a dragged stone came to rest.
StonePlace StoneRest(const std::vector<std::string>& log, const std::string& name)
{
    StonePlace place;
    const std::string key = "DEMO stone " + name + " rests at ";
    const int line = Find(log, key);
    if (line >= 0) {
        const std::string& text = log[static_cast<size_t>(line)];
        place.found = std::sscanf(text.c_str() + text.find(key) + key.size(), "%d %d", &place.x, &place.y) == 2;
    }
    return place;
}

// The worked example of the README: a click on the menu's first button opens
// the level; then the console key twice and a miss on the level.
TEST(DemoGame, TheReadmeClickOpensTheLevel)
{
    const DemoRun run("readme",
                      "10 move 640 230\n11 down left 640 230\n12 up left 640 230\n"
                      "60 key 192\n80 key 192\n"
                      "100 move 300 300\n101 down left 300 300\n102 up left 300 300\n",
                      150);
    run.ExpectCleanEnd();
    const int level = Find(run.log(), "DEMO visit level");
    EXPECT_GE(level, 0) << run.logText();
    EXPECT_GT(Find(run.log(), "DEMO missed at 300 300"), level) << run.logText();
    EXPECT_GE(Find(run.log(), "DEMO exit"), 0);
}

// What the player clicks and types reaches what they see: two clicks in one
// frame on a menu button open its screen once, the screen shown taking the
// second (the level hears a miss); what is typed at the console stays at its
// prompt; a screen that was left (Escape on the controls) takes no click
// during its fade-out, the menu beneath does (its Controls button).
TEST(DemoGame, ClicksAndTypingReachWhatThePlayerSees)
{
    struct Case {
        const char* what;
        const char* input;
        std::vector<std::string> lines;  // in this order
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"two clicks in one frame on the level's button",
         "10 move 640 230\n11 down left 640 230\n11 up left 640 230\n11 down left 640 230\n11 up left 640 230\n",
         {"DEMO visit level", "DEMO missed at 640 230"},
         {"pushed (3)"}},
        {"two clicks in one frame on the credits' button",
         "10 move 640 530\n11 down left 640 530\n11 up left 640 530\n11 down left 640 530\n11 up left 640 530\n",
         {"DEMO visit credits"},
         {"pushed (3)"}},
        {"typing at the console",
         "10 key 50\n20 key 88 1\n22 key 192\n24 key 65\n25 key 66\n26 key 192\n27 key 27\n",
         {"DEMO visit controls", "DEMO typed PlayerX"},
         {"DEMO typed PlayerXa"}},
        {"a click two frames after leaving the controls",
         "10 key 50\n30 key 27\n32 move 640 290\n32 down left 640 290\n32 up left 640 290\n",
         {"DEMO visit controls", "DEMO typed Player", "DEMO visit controls"},
         {"DEMO music silenced"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DemoRun run("input", c.input, 50);
        run.ExpectCleanEnd();
        int at = 0;
        for (const std::string& line : c.lines) {
            at = Find(run.log(), line, at);
            ASSERT_GE(at, 0) << line << "\n" << run.logText();
            ++at;
        }
        for (const std::string& line : c.absent)
            EXPECT_EQ(Find(run.log(), line), -1) << line << "\n" << run.logText();
    }
}

// Controls: the button is drawn centred on its position with its caption
// inside it, and the progress bar shows the volume the slider set.
TEST(DemoGame, ControlsShowTheCaptionInItsButtonAndTheVolumeInTheBar)
{
    const DemoRun run("controls",
                      "10 key 50\n"
                      // Quiet, then the slider dragged from its start to its middle.
                      "20 move 640 290\n21 down left 640 290\n22 up left 640 290\n"
                      "30 move 481 168\n31 down left 481 168\n34 move 560 168\n37 move 640 168\n40 up left 640 168\n",
                      60);
    run.ExpectCleanEnd();
    const int silenced = Find(run.log(), "DEMO music silenced");
    EXPECT_GE(silenced, 0) << run.logText();
    EXPECT_GT(Find(run.log(), "DEMO music volume 0.50", silenced), silenced) << run.logText();

    const Snapshot& shot = run.shot();
    auto face = [](int c) { return Blue(c) > Red(c) + 60 && Blue(c) > 90; };
    // The 240 x 60 picture is centred on (640, 290).
    EXPECT_TRUE(face(shot.at(530, 300)));
    EXPECT_TRUE(face(shot.at(750, 300)));
    EXPECT_FALSE(face(shot.at(510, 300)));
    EXPECT_FALSE(face(shot.at(770, 300)));
    // Its caption inside the frame's border, centred; no text left of it.
    EXPECT_GT(Count(shot, 526, 266, 754, 314, Whitish), 40);
    EXPECT_EQ(Count(shot, 526, 266, 630, 314, Whitish) > 0, Count(shot, 650, 266, 754, 314, Whitish) > 0);
    EXPECT_EQ(Count(shot, 340, 240, 515, 330, Whitish), 0);
    // The bar at (480, 220), 320 wide, filled to its middle.
    auto fill = [](int c) { return Green(c) > 150 && Green(c) > Blue(c) + 40; };
    EXPECT_TRUE(fill(shot.at(490, 228)));
    EXPECT_TRUE(fill(shot.at(630, 228)));
    EXPECT_FALSE(fill(shot.at(650, 228)));
    EXPECT_FALSE(fill(shot.at(790, 228)));
}

// Physics: a stone pressed off its centre follows the pointer and rests under
// it; one dragged past the yard's wall stops at the wall; a press beside the
// stones moves none.
TEST(DemoGame, PhysicsStonesFollowThePointerAndStopAtTheWall)
{
    const DemoRun run("physics",
                      "10 key 51\n"
                      // The slate, centred at (760, 200), pressed 24 right and 14 below its centre.
                      "40 move 784 214\n42 down left 784 214\n50 move 800 260\n60 move 850 330\n70 move 880 380\n"
                      "100 up left 880 380\n"
                      // The moss, centred at (1110, 200), towards (1300, 220) beyond the right wall.
                      "110 move 1110 200\n112 down left 1110 200\n120 move 1200 210\n130 move 1300 220\n"
                      "150 up left 1300 220\n"
                      "155 move 700 640\n156 down left 700 640\n158 move 900 640\n160 up left 900 640\n",
                      170);
    run.ExpectCleanEnd();
    const StonePlace slate = StoneRest(run.log(), "slate");
    ASSERT_TRUE(slate.found) << run.logText();
    // Held by the point under the press, it ends with that point under the
    // pointer: its centre is within its 34-pixel radius of (880, 380).
    EXPECT_LE(std::hypot(slate.x - 880, slate.y - 380), 34) << slate.x << " " << slate.y;
    const StonePlace moss = StoneRest(run.log(), "moss");
    ASSERT_TRUE(moss.found) << run.logText();
    // The wall's inside is at x 1220; the stone's radius is 38.5 (40 for its
    // octagon).
    EXPECT_GE(moss.x, 1170);
    EXPECT_LE(moss.x + 38, 1222);
    int stones = 0;
    for (const std::string& line : run.log())
        stones += line.find("DEMO stone ") != std::string::npos ? 1 : 0;
    EXPECT_EQ(stones, 2) << run.logText();

    const Snapshot& shot = run.shot();
    auto bright = [](int c) { return Red(c) + Green(c) + Blue(c) > 200; };
    EXPECT_TRUE(bright(shot.at(slate.x, slate.y)));
    EXPECT_TRUE(bright(shot.at(880, 380)));
    EXPECT_FALSE(bright(shot.at(760, 200)));  // where the slate started
    EXPECT_TRUE(bright(shot.at(moss.x, moss.y)));
    EXPECT_EQ(Count(shot, 1240, 120, 1280, 660, bright), 0);  // nothing beyond the wall
}

// The level: an apple with its leaf, a pear with its narrow neck and a key with
// two teeth, as the objective says, not three discs.
TEST(DemoGame, LevelShowsAnAppleAPearAndAKey)
{
    const DemoRun run("level", "10 key 49\n", 60);
    run.ExpectCleanEnd();
    EXPECT_GE(Find(run.log(), "DEMO visit level"), 0) << run.logText();
    const Snapshot& shot = run.shot();
    auto ground = [](int c) { return Red(c) < 60 && Green(c) < 90 && Blue(c) < 70; };
    auto red = [](int c) { return Red(c) > 150 && Green(c) < 80 && Blue(c) < 80; };
    auto leaf = [](int c) { return Green(c) > 100 && Green(c) > Red(c) + 30 && Blue(c) < 90; };
    auto pear = [](int c) { return Red(c) > 120 && Green(c) > 130 && Blue(c) < 110; };
    auto brass = [](int c) { return Red(c) > 150 && Green(c) > 90 && Red(c) > Green(c) && Blue(c) < 100; };
    // The apple at (400, 420), its leaf above and right of the stem.
    EXPECT_TRUE(red(shot.at(400, 430)));
    EXPECT_GT(Count(shot, 405, 372, 440, 392, leaf), 20);
    // The pear at (640, 460): as wide as its body at the bottom, narrow at the neck.
    EXPECT_TRUE(pear(shot.at(640, 480)));
    EXPECT_TRUE(pear(shot.at(618, 478)));
    EXPECT_TRUE(pear(shot.at(640, 446)));
    EXPECT_TRUE(ground(shot.at(618, 446)));
    // The key at (880, 420): the shaft, two teeth below it with a gap between.
    EXPECT_TRUE(brass(shot.at(900, 420)));
    EXPECT_TRUE(brass(shot.at(910, 434)));
    EXPECT_TRUE(brass(shot.at(924, 434)));
    EXPECT_TRUE(ground(shot.at(917, 436)));
    EXPECT_TRUE(ground(shot.at(924, 405)));
}

// The movie screen says what plays and how to leave it, under the picture.
TEST(DemoGame, MovieHasItsCaption)
{
    const DemoRun run("movie", "10 key 52\n", 60);
    run.ExpectCleanEnd();
    EXPECT_GE(Find(run.log(), "DEMO visit movie"), 0) << run.logText();
    EXPECT_GT(Count(run.shot(), 340, 536, 940, 566, Whitish), 200);
}

// The console at 1280 x 720: its lines of log text are tall enough to read, and
// all of them, the newest (a command's answer) too, are on the screen.
TEST(DemoGame, ConsoleTextIsReadable)
{
    // The console, then "col", Tab and Enter: "collectGarbage" answers.
    const DemoRun run("console", "10 key 192\n12 key 67\n13 key 79\n14 key 76\n16 key 9\n18 key 13\n", 40);
    run.ExpectCleanEnd();
    const Snapshot& shot = run.shot();
    auto green = [](int c) { return Green(c) > 110 && Red(c) < 90 && Blue(c) < 90; };
    int first = -1, last = -1;
    for (int y = 0; y < 720; ++y) {
        if (Count(shot, 8, y, 640, y + 1, green) > 0) {
            first = first < 0 ? y : first;
            last = y;
        }
    }
    // The 15 lines of the start-up log and the command's answer: 16 lines of
    // 14 pixels (8 with the half-size 16-pixel font of before), the newest at
    // the top and not cut by the screen's edge.
    ASSERT_GE(first, 0);
    EXPECT_GT(first, 0);
    EXPECT_GE(last - first, 15 * 14 - 4);
}

// The demo game on the real executable, driven by a recorded visit of every
// screen. At the start-up threshold 0 only error lines are built, so the log
// must stay free of them; the save profile tells which screens were reached.
// At threshold 2 the demo's own lines show the order of the visit and the
// shutdown.
TEST(DemoGame, VisitsEveryScreenHeadlessWithoutAnError)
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
            // The stone pressed off its centre rests under the released pointer.
            const StonePlace slate = StoneRest(log, "slate");
            ASSERT_TRUE(slate.found) << logText;
            EXPECT_LE(std::hypot(slate.x - 880, slate.y - 380), 34) << slate.x << " " << slate.y;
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
}  // namespace e2e
