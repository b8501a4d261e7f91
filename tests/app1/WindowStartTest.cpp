/*
 * Runs the application class on a fake platform to check start-up, failed start-up, close requests
 * and the launch of another program. Apart from one case that has no system layer, the tests build
 * a FakeSystem first, set its states or make a part fail, and then call InitWindow(). Results are
 * read from the fake display and the layer's states, so no real window is needed.
 */
#include "system/glue/ApplicationWin32.h"

#include "support/LogCapture.h"
#include "system/FakePlatform.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// An application that may refuse to close, as the game's own class can.
class TestApp : public wf::ApplicationWin32 {
public:
    bool CanClose() override { return closable; }
    // Counted so that the start-up test can require exactly one notification.
    void ScaleChanged() override { ++scaleChanges; }
    bool closable = true;
    int scaleChanges = 0;
};

TEST(WindowStartTest, StartsWindowAndDeviceAndSetsTheScale)
{
    test::FakeSystem sys;
    sys.hge->System_SetStateBool(HGE_WINDOWED, true);
    TestApp app;
    app.SetDesignSize(400, 300);  // the screen stays at the layer's 800 x 600
    test::LogCapture cap(2);
    ASSERT_TRUE(app.InitWindow()) << sys.hge->System_GetErrorMessage();

    EXPECT_EQ(sys.display->caption, "Application ") << "name, a blank and the empty title";
    EXPECT_TRUE(sys.display->shown);
    EXPECT_NE(app.GetWindowHandle(), nullptr);
    EXPECT_EQ(app.GetWindowHandle(), sys.hge->System_GetStateHwnd(HGE_HWND));
    // The scale is screen size over design size: 800 / 400 and 600 / 300 both give 2.
    EXPECT_FLOAT_EQ(app.GetScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(app.GetScaleY(), 2.0f);
    EXPECT_TRUE(app.IsScaleSet());
    EXPECT_EQ(app.scaleChanges, 1);

    // Fragments are matched because the date and memory figures differ between runs. The OS entry
    // ties this test to a Linux host.
    const char* expected[] = {"Application: Application ", "System starting", "Date: ", "OS: Linux ", "Memory: "};
    ASSERT_GE(cap.lines().size(), 5u) << cap.joined();
    for (const char* fragment : expected)
        EXPECT_TRUE(cap.contains(fragment)) << fragment << "\n" << cap.joined();
    EXPECT_TRUE(cap.contains("K total, ")) << cap.joined();

    // The title follows later changes.
    app.SetTitle("Chapter 2");
    // The new title is checked after this call, both on the display and in the layer's stored
    // state, which must agree.
    app.SetWindowTitle();
    EXPECT_EQ(sys.display->caption, "Application Chapter 2");
    EXPECT_STREQ(sys.hge->System_GetStateString(HGE_TITLE), "Application Chapter 2");
}

TEST(WindowStartTest, FailuresEndTheStartUp)
{
    {
        // Each case sits in its own block so that its fake system is gone before the next begins;
        // the last case depends on that.
        test::FakeSystem sys;
        sys.display->createOk = false;
        TestApp app;
        test::LogCapture cap(2);
        EXPECT_FALSE(app.InitWindow());
        EXPECT_TRUE(cap.contains("Can't create window")) << cap.joined();
        EXPECT_EQ(app.GetWindowHandle(), nullptr);
    }
    {
        test::FakeSystem sys;
        // When the backend fails, the window must not outlive the failed start, and neither a
        // handle nor a scale may remain.
        sys.backend->initOk = false;
        TestApp app;
        EXPECT_FALSE(app.InitWindow());
        EXPECT_FALSE(sys.display->window) << "the system layer shut down";
        EXPECT_EQ(app.GetWindowHandle(), nullptr);
        EXPECT_FALSE(app.IsScaleSet());
    }
    {
        TestApp app;  // no system layer at all
        EXPECT_FALSE(app.InitWindow());
    }
}

TEST(WindowStartTest, CloseRequestAsksTheApplication)
{
    test::FakeSystem sys;
    sys.hge->System_SetStateBool(HGE_WINDOWED, true);
    TestApp app;
    ASSERT_TRUE(app.InitWindow());
    PlatformEvent close;
    close.kind = PlatformEvent::CloseRequest;

    app.closable = false;
    // The event goes straight to the window procedure. The same event is sent twice, so only the
    // application's answer differs.
    sys.hge->WindowProc(close);
    EXPECT_TRUE(sys.display->shown) << "vetoed";
    app.closable = true;
    sys.hge->WindowProc(close);
    EXPECT_FALSE(sys.display->shown);
}

TEST(WindowStartTest, RunProcessLeavesFullScreenWhileTheProgramRuns)
{
    test::TempDir appDir;
    appDir.write("mode.sh", "#!/bin/sh\nexit 0\n");
    // The script needs execute permission to be started as a program.
    ASSERT_EQ(::chmod(appDir.file("mode.sh").c_str(), 0755), 0);

    test::FakeSystem sys;
    sys.hge->System_SetStateBool(HGE_WINDOWED, false);
    TestApp app;
    app.SetAppFolder(appDir.path());
    ASSERT_TRUE(app.InitWindow());
    // Start-up may already have switched modes, so the count is taken here and only the switches
    // made by runProcess() are compared: one to windowed, one back.
    const int switches = sys.display->fullscreenCalls;
    app.runProcess("mode.sh", "");
    EXPECT_EQ(sys.display->minimised, 1);
    EXPECT_EQ(sys.display->fullscreenCalls, switches + 2) << "to windowed and back";
    EXPECT_FALSE(sys.hge->System_GetStateBool(HGE_WINDOWED));
    EXPECT_TRUE(sys.display->fullscreen);

    // A program that cannot start still gives the window back.
    app.runProcess("missing.sh", "");
    // The second minimise shows that the missing program went through the same steps, and the
    // display must again end in full screen.
    EXPECT_EQ(sys.display->minimised, 2);
    EXPECT_TRUE(sys.display->fullscreen);
}

}  // namespace
