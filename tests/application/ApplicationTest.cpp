// The application's start-up, frame and input dispatch, on a real window under
// the offscreen driver. Input arrives as recorded records through the window
// procedure, as it does in a game run.
#include "AppTestSupport.h"

#include "foundation/FileSystem.h"
#include "foundation/Log.h"
#include "framework/application/Console.h"
#include "framework/app/Timer.h"
#include "render/RenderContext.h"
#include "platform/display/PlatformEvent.h"
#include "system/HGE_Impl.h"
#include "system/services/localization/StringTables.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

using apptest::Calls;
using apptest::ProbeElement;
using apptest::ProbeObject;
using apptest::RecordingApp;

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Index of the first captured line containing `text`, or -1.
int LineIndex(const test::LogCapture& cap, const std::string& text)
{
    const auto& lines = cap.lines();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].text.find(text) != std::string::npos)
            return static_cast<int>(i);
    return -1;
}

// An application living in a fresh application folder, with a frame limit so
// that no test can hang.
struct AppRun {
    test::TempDir dir;
    Calls calls;
    RecordingApp* app;
    wf::TestSwitches switches;

    AppRun() : app(new RecordingApp(calls))
    {
        app->GetSystem()->System_SetStateString(HGE_APPPATH, dir.path().c_str());
        switches.frames = 30;
    }
    ~AppRun() { delete app; }

    bool Init(const std::string& replay = std::string())
    {
        if (!replay.empty()) {
            dir.write("input.txt", replay);
            switches.inputPath = dir.file("input.txt");
        }
        app->SetTestSwitches(switches);
        bool ok = app->InitSystem();
        calls.clear();
        return ok;
    }
};

TEST(ApplicationLifecycle, StartsInOrderThenShutsDownAndClosesTheWindow)
{
    test::LogCapture cap(4);
    auto* run = new AppRun;
    ASSERT_TRUE(run->app->InitSystem());
    EXPECT_EQ(run->calls, (Calls{"InitWindow", "CreateRenderer", "UpdateKeyResponder"}));

    const int system = LineIndex(cap, "system initialization successful.");
    const int audio = LineIndex(cap, "Audio device initialization");
    const int engine = LineIndex(cap, "Engine initialization complete.");
    ASSERT_GE(system, 0);
    EXPECT_LT(system, audio);
    EXPECT_LT(audio, engine);

    wf::Application* app = run->app;
    HGE* hge = app->GetSystem();
    EXPECT_EQ(ph::FileSystem::instance()->root(), run->dir.path());
    EXPECT_EQ(std::string(hge->System_GetStateString(HGE_INIFILE)), run->dir.file("app.ini"));
    EXPECT_EQ(gLogFilePath, run->dir.file("Log.log"));
    EXPECT_TRUE(app->IsFullScreen()) << "no app.ini: Windowed defaults to 0";
    EXPECT_EQ(hge->System_GetStateInt(HGE_SCREENWIDTH), 1280);
    EXPECT_EQ(app->GetCursorMode(), 2);
    EXPECT_EQ(app->GetAppFlags(), wf::Application::kCursorVisible | wf::Application::kFocus);

    wf::Console* console = wf::Console::GetMainConsole();
    EXPECT_EQ(console->Parent(), app);
    EXPECT_EQ(console->GetZ(), 1000);
    EXPECT_FALSE(console->IsVisible());
    EXPECT_TRUE(console->IsPaused());
    EXPECT_EQ(console->GetNextResponder(), static_cast<wf::Responder*>(app));
    EXPECT_EQ(app->GetKeyResponder(), static_cast<wf::Responder*>(app));

    cap.clear();
    delete run;
    EXPECT_EQ(HGE_Impl::Instance(), nullptr) << "the window outlived the application";
    EXPECT_EQ(wf::GetApplication(), nullptr);
    EXPECT_EQ(console->Parent(), nullptr);
    ASSERT_FALSE(cap.lines().empty());
    EXPECT_EQ(cap.lines().back().text, "Application: Application exiting.");
}

TEST(ApplicationLifecycle, FailedWindowStopsTheStartAndStillShutsDown)
{
    test::LogCapture cap(4);
    {
        AppRun run;
        run.app->failWindow = true;
        EXPECT_FALSE(run.app->InitSystem());
        EXPECT_EQ(run.calls, Calls{"InitWindow"});
        EXPECT_TRUE(cap.contains("system initialization failed."));
        EXPECT_FALSE(cap.contains("Engine initialization complete."));
    }
    EXPECT_EQ(HGE_Impl::Instance(), nullptr);
}

// A save folder of its own under a temporary data home (XDG_DATA_HOME), put
// back afterwards, and a temporary current directory.
struct SaveFolderRun : AppRun {
    test::TempDir dataHome, cwd;
    std::string saves = dataHome.file("Brenvask/Veylmoor/");
    std::string savedHome, savedCwd;
    bool hadHome = false;

    SaveFolderRun()
    {
        if (const char* v = std::getenv("XDG_DATA_HOME")) {
            hadHome = true;
            savedHome = v;
        }
        ::setenv("XDG_DATA_HOME", dataHome.path().c_str(), 1);
        char here[4096];
        if (getcwd(here, sizeof here))
            savedCwd = here;
        EXPECT_EQ(chdir(cwd.path().c_str()), 0);
    }
    ~SaveFolderRun()
    {
        if (hadHome)
            ::setenv("XDG_DATA_HOME", savedHome.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(chdir(savedCwd.c_str()), 0);
    }
    bool Init()
    {
        app->SetSaveFolder("Brenvask", "Veylmoor");
        return AppRun::Init();
    }
};

// Settings live in the save folder: the game's app.ini (beside the executable)
// starts them when the save folder has none, the save folder's own is kept,
// and an app.ini in the current directory is never read. Its [SYSTEM] keys
// choose the mode and language, a change of mode is written there, and the
// game's own file stays as it was. The log stays beside the executable.
TEST(ApplicationLifecycle, SettingsStartFromTheGamesAppIniAndLiveInTheSaveFolder)
{
    struct Case {
        const char* what;
        const char* gameIni;   // null: none beside the executable
        const char* savedIni;  // null: none in the save folder
        const char* cwdIni;    // null: none in the current directory
        bool windowed;
        const char* language;
    } cases[] = {
        {"copied from the game", "[SYSTEM]\nWindowed=1\nLanguage=DE\n", nullptr, nullptr, true, "DE"},
        {"the save folder's own kept", "[SYSTEM]\nWindowed=1\n", "[SYSTEM]\nWindowed=0\nLanguage=FR\n", nullptr,
         false, "FR"},
        {"nothing anywhere", nullptr, nullptr, nullptr, false, "EN"},
        {"not from the current directory", nullptr, nullptr, "[SYSTEM]\nWindowed=1\n", false, "EN"},
        {"not a number", nullptr, "[SYSTEM]\nWindowed=abc\n", nullptr, false, "EN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StringTables::Instance().SetLanguage("EN");
        {
            SaveFolderRun run;
            if (c.gameIni)
                run.dir.write("app.ini", c.gameIni);
            if (c.savedIni)
                run.dataHome.write("Brenvask/Veylmoor/app.ini", c.savedIni);
            if (c.cwdIni)
                run.cwd.write("app.ini", c.cwdIni);
            ASSERT_TRUE(run.Init());
            EXPECT_EQ(!run.app->IsFullScreen(), c.windowed);
            EXPECT_EQ(StringTables::Instance().GetLanguage(), c.language);
            EXPECT_EQ(std::string(run.app->GetSystem()->System_GetStateString(HGE_INIFILE)), run.saves + "app.ini");
            EXPECT_EQ(gLogFilePath, run.dir.file("Log.log"));
            const char* expected = c.savedIni ? c.savedIni : c.gameIni;
            EXPECT_EQ(Slurp(run.saves + "app.ini"), expected ? expected : "");
            if (c.windowed) {
                run.app->SetFullScreen(true);
                EXPECT_NE(Slurp(run.saves + "app.ini").find("Windowed=0"), std::string::npos);
            }
            EXPECT_EQ(Slurp(run.dir.file("app.ini")), c.gameIni ? c.gameIni : "");
        }
    }
    StringTables::Instance().SetLanguage("EN");
}

// A FIFO named app.ini beside the executable would hold the start until
// something writes to it; the alarm turns such a wait into a failure.
TEST(ApplicationLifecycle, AppIniThatIsAFifoIsNotCopied)
{
    ::alarm(10);
    {
        SaveFolderRun run;
        ASSERT_EQ(::mkfifo(run.dir.file("app.ini").c_str(), 0600), 0);
        ASSERT_TRUE(run.Init());
        EXPECT_TRUE(run.app->IsFullScreen());
        EXPECT_EQ(Slurp(run.saves + "app.ini"), "");
    }
    ::alarm(0);
}

// A desktop not strictly larger than the design size in a direction cannot hold
// the window: a windowed game is forced to full screen and a request for a
// window is refused; 0 in a direction does not count as too small.
TEST(ApplicationLifecycle, WindowedModeNeedsADesktopLargerThanTheDesign)
{
    struct Case {
        int w, h;
        bool supported;
    } cases[] = {{1280, 720, false}, {1281, 721, true}, {1920, 720, false}, {0, 721, true}, {1281, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        test::LogCapture cap(4);
        AppRun run;
        run.dir.write("app.ini", "[SYSTEM]\nWindowed=1\n");
        ASSERT_TRUE(run.Init());
        ASSERT_FALSE(run.app->IsFullScreen());
        cap.clear();

        run.app->SetDesktopSize(c.w, c.h);
        run.app->CheckWindowedSupport();
        EXPECT_EQ(run.app->IsFullScreen(), !c.supported);
        EXPECT_EQ(cap.contains("Forcing fullscreen mode."), !c.supported);
        EXPECT_EQ(cap.contains("Displaying system message Warning! : Your screen resolution"), !c.supported);
        EXPECT_NE(Slurp(run.dir.file("app.ini")).find(c.supported ? "Windowed=1" : "Windowed=0"), std::string::npos);

        run.app->SetFullScreen(true);
        cap.clear();
        run.app->SetFullScreen(true);
        EXPECT_TRUE(cap.lines().empty()) << "the current mode changes nothing and logs nothing";
        run.app->SetFullScreen(false);
        EXPECT_EQ(cap.contains("Cannot switch to windowed."), !c.supported);
        EXPECT_EQ(run.app->IsFullScreen(), !c.supported);
        EXPECT_NE(Slurp(run.dir.file("app.ini")).find(c.supported ? "Windowed=1" : "Windowed=0"), std::string::npos);
    }
}

// One frame: update (tree, timers), then that frame's input, then the render;
// a stop requested during frame n ends the loop at frame n + 1, which draws nothing.
TEST(ApplicationFrame, UpdateThenInputThenRenderAndExitAtTheNextFrame)
{
    AppRun run;
    run.app->exitOnKey = true;
    ASSERT_TRUE(run.Init("2 key 65\n"));
    ph::Pointer<ProbeObject> probe(new ProbeObject(run.calls));
    probe->Release();
    run.app->Add(probe.get());
    run.calls.clear();

    run.app->Run();
    EXPECT_EQ(run.calls, (Calls{"update 1", "tree update", "render 1", "tree render",
                                "update 2", "tree update", "input 7", "app key 65", "input 8", "render 2",
                                "tree render", "finished"}));
    EXPECT_EQ(wf::RunLoop::StackDepth(), 0u);
    EXPECT_FALSE(run.app->GetRunLoop()->IsRunning());
}

TEST(ApplicationFrame, TestSwitchesFixTheFrameTimeAndTheFrameCount)
{
    AppRun run;
    run.switches.frames = 5;
    run.switches.fixedDelta = 0.25f;
    ASSERT_TRUE(run.Init());
    ph::Pointer<ProbeObject> probe(new ProbeObject(run.calls));
    probe->Release();
    run.app->Add(probe.get());
    // A one-second timer fires in the fourth frame of a quarter second each.
    auto* fired = new apptest::CountingInvocation(run.calls, "timer fired");
    ph::Pointer<wf::Timer> timer(new wf::Timer(1.0f, fired));
    timer->Release();
    fired->Release();
    run.app->Add(timer.get());
    run.calls.clear();

    run.app->Run();
    EXPECT_EQ(probe->dts, std::vector<float>(5, 0.25f));
    EXPECT_EQ(std::count(run.calls.begin(), run.calls.end(), "render 5"), 1);
    EXPECT_EQ(std::count(run.calls.begin(), run.calls.end(), "update 6"), 0);
    auto at = std::find(run.calls.begin(), run.calls.end(), "timer fired");
    ASSERT_NE(at, run.calls.end());
    EXPECT_EQ(*std::find(std::make_reverse_iterator(at), run.calls.rend(), "update 4"), "update 4");
    EXPECT_EQ(std::find(std::make_reverse_iterator(at), run.calls.rend(), "update 5"), run.calls.rend());
    EXPECT_EQ(run.calls.back(), "finished");
}

// A scene object that takes the focus from the window in its second update, as
// another window would.
class FocusThief : public wf::Object {
public:
    bool update(float) override
    {
        if (++updates_ == 2) {
            PlatformEvent e;
            e.kind = PlatformEvent::Activate;
            e.active = false;
            HGE_Impl::Instance()->WindowProc(e);
        }
        return true;
    }

private:
    int updates_ = 0;
};

// A run with a frame limit always ends: a replayed close ends it after its
// frame, and a window that loses the focus keeps counting frames to the limit
// instead of waiting for the focus to come back.
TEST(ApplicationFrame, FrameLimitedRunEndsWhenClosedOrOutOfFocus)
{
    struct Case {
        const char* what;
        const char* replay;
        bool loseFocus;
        int64_t frames;
    };
    const Case cases[] = {
        {"closed", "3 close\n", false, 3},
        {"focus lost", "", true, 6},
    };
    // A run that never ends fails the suite here instead of stalling it.
    alarm(60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppRun run;
        run.switches.frames = 6;
        ASSERT_TRUE(run.Init(c.replay));
        if (c.loseFocus) {
            ph::Pointer<FocusThief> thief(new FocusThief);
            thief->Release();
            run.app->Add(thief.get());
        }
        run.app->Run();
        EXPECT_EQ(run.app->GetFrameCount(), c.frames);
        wf::RunLoop::ClearQuit();  // the window's quit ends every loop of the process
    }
    alarm(0);
}

// Recorded pointer input: hover enter and leave as the pointer moves, moves
// through the hovered element's chain, clicks to the hovered element, the
// middle button to nobody, a click on nothing to the application, and an
// element that comes under the still pointer entered at the next update
// (synthetic events).
TEST(ApplicationInput, HoverAndClicksReachTheElementUnderTheMouse)
{
    struct AddLater : wf::Object {
        AddLater(wf::Application* app, wf::Element* e) : app(app), element(e) {}
        bool update(float) override
        {
            if (++updates == 8)
                app->Add(element.get());
            return true;
        }
        wf::Application* app;
        ph::Pointer<wf::Element> element;
        int updates = 0;
    };
    AppRun run;
    run.switches.frames = 9;
    ASSERT_TRUE(run.Init("2 move 150 150\n"
                         "2 move 160 150\n"
                         "3 move 250 150\n"
                         "4 down left 250 150\n"
                         "4 up left 250 150\n"
                         "5 down middle 250 150\n"
                         "6 move 10 10\n"
                         "7 down left 10 10\n"));
    Calls seen;
    ph::Pointer<ProbeElement> a(new ProbeElement(seen, "A", 100, 100, 100, 100));
    ph::Pointer<ProbeElement> b(new ProbeElement(seen, "B", 200, 100, 100, 100));
    ph::Pointer<ProbeElement> c(new ProbeElement(seen, "C", 0, 0, 50, 50));
    a->Release();
    b->Release();
    c->Release();
    run.app->Add(a.get());
    run.app->Add(b.get());
    ph::Pointer<AddLater> later(new AddLater(run.app, c.get()));
    later->Release();
    run.app->Add(later.get());
    Calls dispatch;  // the application's own lines, with the frame they came in
    run.app->Run();
    for (const std::string& call : run.calls)
        if (call.rfind("app ", 0) == 0 || call == "input 0")
            dispatch.push_back(call);

    EXPECT_EQ(seen, (Calls{"A in", "A move", "A out", "B in", "B left down", "B left up", "B out",
                           "C in (synthetic)"}));
    EXPECT_EQ(dispatch, (Calls{"input 0", "app left down"}));
    EXPECT_EQ(run.app->GetHoveredElement(), c.get());
    run.app->RemoveAllChildren();
}

// Tracking takes every event away from the responders; the move callback runs
// at once, and a button no longer held ends tracking at the next event.
TEST(ApplicationInput, MouseTrackingEndsWhenTheButtonIsNoLongerHeld)
{
    struct PointProbe : wf::PointCallback {
        explicit PointProbe(Calls& c, const char* t) : calls(c), text(t) {}
        void Invoke(ph::Vector<float>) override { calls.push_back(text); }
        Calls& calls;
        const char* text;
    };
    AppRun run;
    ASSERT_TRUE(run.Init());
    auto* move = new PointProbe(run.calls, "track move");
    auto* end = new PointProbe(run.calls, "track end");
    run.app->TrackMouse(move, end);
    EXPECT_TRUE(run.app->IsTrackingMouse());
    run.app->TrackMouse(move, nullptr);  // already tracking: ignored
    move->Release();
    end->Release();
    EXPECT_EQ(run.calls, Calls{"track move"});

    run.app->HandleInputEvent(run.app->GetRunLoop(), wf::InputEvent(wf::InputEvent::kMouseLeftDown, 5, 5, 1));
    EXPECT_EQ(run.calls, (Calls{"track move", "input 1", "track end"}));
    EXPECT_FALSE(run.app->IsTrackingMouse());
}

// The console shown or hidden by a script becomes or stops being the key
// responder at once; keys it declines fall through to the application.
TEST(ApplicationInput, KeysGoToTheConsoleWhileItIsShown)
{
    struct HideConsole : wf::Invocation {
        void Invoke() override { wf::Console::GetMainConsole()->Hide(); }
    };
    AppRun run;
    run.switches.frames = 4;
    run.switches.fixedDelta = 0.1f;
    ASSERT_TRUE(run.Init("2 key 65\n2 key 27\n3 key 66\n"));
    wf::Console* console = wf::Console::GetMainConsole();
    console->SetInputLine("");
    console->Show();
    auto* hide = new HideConsole;
    ph::Pointer<wf::Timer> timer(new wf::Timer(0.25f, hide));  // fires in the update of frame 3
    timer->Release();
    hide->Release();
    run.app->Add(timer.get());

    run.app->Run();
    Calls appKeys;
    for (const std::string& c : run.calls)
        if (c.rfind("app key", 0) == 0)
            appKeys.push_back(c);
    EXPECT_EQ(console->GetInputLine(), "a");
    EXPECT_EQ(appKeys, (Calls{"app key 27", "app key 66"}));
    EXPECT_FALSE(console->IsVisible());
    console->SetInputLine("");
}

// A script blocked at the console waits in nested frames that deliver keys to
// the console; "y" ends the block. A window closed meanwhile ends the block and,
// at their next frame, every loop.
TEST(ApplicationConsole, BlockedScriptWaitsForYesOrForTheWindowToClose)
{
    struct Block : wf::Invocation {
        explicit Block(std::vector<PlatformEvent> pending) : pending(std::move(pending)) {}
        void Invoke() override
        {
            for (const PlatformEvent& ev : pending)
                HGE_Impl::Instance()->WindowProc(ev);  // typed while the script waits
            wf::Console::GetMainConsole()->BlockExecution("test.lua", "7");
            returned = true;
        }
        std::vector<PlatformEvent> pending;
        bool returned = false;
    };
    auto key = [](int vk, PlatformEvent::Kind kind) {
        PlatformEvent ev;
        ev.kind = kind;
        ev.vk = vk;
        return ev;
    };
    PlatformEvent close;
    close.kind = PlatformEvent::CloseRequest;
    struct Case {
        const char* what;
        std::vector<PlatformEvent> typed;
        bool quits;
    } cases[] = {
        {"confirmed", {key('Y', PlatformEvent::KeyDown), key('Y', PlatformEvent::KeyUp),
                       key(HGEK_ENTER, PlatformEvent::KeyDown)}, false},
        {"window closed", {key('N', PlatformEvent::KeyDown), close}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppRun run;
        run.switches.frames = 5;
        run.switches.fixedDelta = 0.1f;
        ASSERT_TRUE(run.Init());
        auto* block = new Block(c.typed);
        ph::Pointer<wf::Timer> timer(new wf::Timer(0.15f, block));  // fires in frame 2
        timer->Release();
        run.app->Add(timer.get());

        run.app->Run();
        wf::Console* console = wf::Console::GetMainConsole();
        EXPECT_TRUE(block->returned);
        EXPECT_FALSE(console->IsBlocked());
        EXPECT_EQ(console->GetLines().back(), "Script execution blocked at test.lua line: 7. Continue?");
        EXPECT_EQ(run.app->GetFrameCount(), c.quits ? 2 : 5);
        EXPECT_EQ(wf::RunLoop::StackDepth(), 0u);
        block->Release();
        console->Hide();
        console->Stop();
        console->SetInputLine("");
        wf::RunLoop::ClearQuit();
    }
}

TEST(ApplicationInput, SystemRecordsBecomeEventsInDesignCoordinates)
{
    pr::RenderContext context;
    context.SetScale(2.0f, 2.0f);
    struct Case {
        int type, key;
        int expected;
    } cases[] = {
        {INPUT_KEYDOWN, 65, wf::InputEvent::kKeyDown},        {INPUT_KEYUP, 65, wf::InputEvent::kKeyUp},
        {INPUT_MBUTTONDOWN, 1, wf::InputEvent::kMouseLeftDown}, {INPUT_MBUTTONUP, 1, wf::InputEvent::kMouseLeftUp},
        {INPUT_MBUTTONDOWN, 2, wf::InputEvent::kMouseRightDown}, {INPUT_MBUTTONUP, 2, wf::InputEvent::kMouseRightUp},
        {INPUT_MBUTTONDOWN, 4, wf::InputEvent::kOther},        {INPUT_MOUSEMOVE, 0, wf::InputEvent::kMouseMove},
        {INPUT_MOUSEWHEEL, 0, wf::InputEvent::kMouseWheel},    {99, 0, wf::InputEvent::kOther},
    };
    for (const Case& c : cases) {
        hgeInputEvent record{c.type, c.key, HGEINP_SHIFT, 'a', 3, 200.0f, 100.0f};
        wf::InputEvent e = wf::translateInputEvent(record);
        EXPECT_EQ(e.type, c.expected) << "record type " << c.type << " key " << c.key;
        EXPECT_EQ(e.x, 100.0f);
        EXPECT_EQ(e.y, 50.0f);
        EXPECT_EQ(e.key, c.key);
        EXPECT_EQ(e.chr, 'a');
        EXPECT_EQ(e.flags, HGEINP_SHIFT);
        EXPECT_EQ(e.wheel, 3);
    }
}

}  // namespace
