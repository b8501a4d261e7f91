// States, lifetime, random numbers and the frame-time smoother.
#include "FakePlatform.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

using test::FakeSystem;

// The object is read before anything starts it, so these are the values a program sees if it sets
// nothing.
TEST(SystemStates, DefaultsOfEveryState)
{
    FakeSystem sys;
    HGE* h = sys.hge;
    struct BoolCase {
        hgeBoolState state;
        bool value;
    };
    for (BoolCase c : {BoolCase{HGE_WINDOWED, false}, {HGE_ZBUFFER, false}, {HGE_TEXTUREFILTER, true},
                       {HGE_USESOUND, true}, {HGE_DONTSUSPEND, false}, {HGE_HIDEMOUSE, true},
                       {HGE_SHOWSPLASH, false}, {HGE_TEXTURECLAMP, false}, {HGE_FRAMESMOOTHING, false}})
        EXPECT_EQ(c.value, h->System_GetStateBool(c.state)) << c.state;
    struct IntCase {
        hgeIntState state;
        int value;
    };
    for (IntCase c : {IntCase{HGE_SCREENWIDTH, 800}, {HGE_SCREENHEIGHT, 600}, {HGE_SCREENBPP, 32},
                      {HGE_SAMPLERATE, 44100}, {HGE_FXVOLUME, 100}, {HGE_MUSVOLUME, 100},
                      {HGE_STREAMVOLUME, 100}, {HGE_FPS, 0}, {HGE_POWERSTATUS, -2}})
        EXPECT_EQ(c.value, h->System_GetStateInt(c.state)) << c.state;
    EXPECT_STREQ("HGE", h->System_GetStateString(HGE_TITLE));
    EXPECT_EQ(nullptr, h->System_GetStateString(HGE_INIFILE));
    EXPECT_EQ(nullptr, h->System_GetStateString(HGE_LOGFILE));
    EXPECT_EQ(nullptr, h->System_GetStateString(HGE_ICON));
    const char* app = h->System_GetStateString(HGE_APPPATH);
    // Stops the test here on null, because the next check reads through the pointer. The folder
    // depends on where the test runs, so only its closing slash is checked.
    ASSERT_NE(nullptr, app);
    EXPECT_EQ('/', app[std::strlen(app) - 1]);
    EXPECT_EQ(nullptr, h->System_GetStateHwnd(HGE_HWND));
    EXPECT_EQ(nullptr, h->System_GetStateHwnd(HGE_HWNDPARENT));
}

// Used for its address, by which the getters' results are recognised.
bool TrueCallback() { return true; }

TEST(SystemStates, GettersOfAnotherKindOrWriteOnlyStatesGiveNothing)
{
    FakeSystem sys;
    HGE* h = sys.hge;
    h->System_SetStateBool(HGE_SHOWSPLASH, true);
    h->System_SetStateBool(HGE_FRAMESMOOTHING, true);
    EXPECT_FALSE(h->System_GetStateBool(HGE_SHOWSPLASH));
    EXPECT_FALSE(h->System_GetStateBool(HGE_FRAMESMOOTHING));
    for (hgeFuncState s : {HGE_GFXRESTOREFUNC, HGE_WINDOWCHANGEDFUNC, HGE_WINDOWCHANGEQUERYFUNC}) {
        // The state is set before it is read, so the null below cannot be mistaken for a callback
        // that was simply absent.
        h->System_SetStateFunc(s, TrueCallback);
        EXPECT_EQ(nullptr, h->System_GetStateFunc(s)) << s;
    }
    h->System_SetStateFunc(HGE_FRAMEFUNC, TrueCallback);
    EXPECT_EQ(&TrueCallback, h->System_GetStateFunc(HGE_FRAMEFUNC));
    // Numbers of another kind reach no state.
    EXPECT_FALSE(h->System_GetStateBool(static_cast<hgeBoolState>(HGE_SCREENWIDTH)));
    EXPECT_EQ(0, h->System_GetStateInt(static_cast<hgeIntState>(HGE_WINDOWED)));
    EXPECT_EQ(nullptr, h->System_GetStateFunc(static_cast<hgeFuncState>(HGE_TITLE)));
    EXPECT_EQ(nullptr, h->System_GetStateString(static_cast<hgeStringState>(HGE_FRAMEFUNC)));
    // Setters check the kind as well: a boolean state addressed as a number must keep its default,
    // false.
    h->System_SetStateInt(static_cast<hgeIntState>(HGE_WINDOWED), 1);
    EXPECT_FALSE(h->System_GetStateBool(HGE_WINDOWED));
}

TEST(SystemStates, StringStatesMakePathsAndKeepOrClear)
{
    FakeSystem sys;
    HGE* h = sys.hge;
    h->System_SetStateString(HGE_APPPATH, "/opt/game/");
    // Null is ignored for the application folder, which later relative names need, but clears the
    // ini file further down.
    h->System_SetStateString(HGE_APPPATH, nullptr);
    EXPECT_STREQ("/opt/game/", h->System_GetStateString(HGE_APPPATH));
    h->System_SetStateString(HGE_INIFILE, "conf\\app.ini");
    // The getter gives the full path with forward slashes, not the text that was set.
    EXPECT_STREQ("/opt/game/conf/app.ini", h->System_GetStateString(HGE_INIFILE));
    h->System_SetStateString(HGE_INIFILE, nullptr);
    EXPECT_EQ(nullptr, h->System_GetStateString(HGE_INIFILE));
    // A log file that cannot be created clears the state.
    h->System_SetStateString(HGE_LOGFILE, "/nonexistent-folder/x/log.txt");
    EXPECT_EQ(nullptr, h->System_GetStateString(HGE_LOGFILE));
    std::string longTitle(400, 't');
    h->System_SetStateString(HGE_TITLE, longTitle.c_str());
    // Titles are cut at 255 characters: of the 400 given, the last 145 are lost.
    EXPECT_EQ(255u, std::strlen(h->System_GetStateString(HGE_TITLE)));
    // The icon may be a small resource number: it is kept as given, never read.
    const char* resource101 = reinterpret_cast<const char*>(static_cast<uintptr_t>(101));
    h->System_SetStateString(HGE_ICON, resource101);
    // Compares the pointers themselves. A text comparison would read from address 101 and crash.
    EXPECT_EQ(resource101, h->System_GetStateString(HGE_ICON));
}

TEST(SystemStates, LogFileStartsEmptyAndTakesLines)
{
    test::TempDir dir;
    dir.write("log.txt", "old");
    FakeSystem sys;
    sys.hge->System_SetStateString(HGE_LOGFILE, dir.file("log.txt").c_str());
    sys.hge->System_Log("value %d", 42);
    // Comparing the whole file shows both that "old" is gone and that System_Log adds the line end
    // itself.
    EXPECT_EQ("value 42\n", dir.read("log.txt"));
}

TEST(SystemStates, SizesAndDepthAreFixedOnceTheDeviceExists)
{
    FakeSystem sys;
    HGE* h = sys.hge;
    // Before the start the sizes can still be chosen. The values differ from the defaults, so the
    // later checks show that these were kept.
    h->System_SetStateInt(HGE_SCREENWIDTH, 1280);
    h->System_SetStateInt(HGE_SCREENHEIGHT, 720);
    ASSERT_TRUE(sys.Start());
    // Ignored without an error: the getter must go on giving the size the device was made with.
    h->System_SetStateInt(HGE_SCREENWIDTH, 640);
    h->System_SetStateBool(HGE_ZBUFFER, true);
    EXPECT_EQ(1280, h->System_GetStateInt(HGE_SCREENWIDTH));
    EXPECT_EQ(720, h->System_GetStateInt(HGE_SCREENHEIGHT));
    EXPECT_FALSE(h->System_GetStateBool(HGE_ZBUFFER));
    // The parent window cannot change once a window exists.
    h->System_SetStateHwnd(HGE_HWNDPARENT, reinterpret_cast<HWND>(1));
    EXPECT_EQ(nullptr, h->System_GetStateHwnd(HGE_HWNDPARENT));
}

TEST(SystemStates, FrameRateStateResetsOnlyAcrossZero)
{
    FakeSystem sys;
    ASSERT_TRUE(sys.Start());
    HGE* h = sys.hge;
    // Take empties the record of backend calls. Without this the calls made during start-up would
    // show up in the first check below.
    sys.backend->Take();
    h->System_SetStateInt(HGE_FPS, 60);
    EXPECT_EQ(60, h->System_GetStateInt(HGE_FPS));
    EXPECT_TRUE(sys.backend->Take().empty()) << "0 to 60 only changes the fixed step";
    h->System_SetStateInt(HGE_FPS, 50);
    EXPECT_TRUE(sys.backend->Take().empty());
    sys.display->swapIntervals.clear();
    // From 50 to -1 the value passes zero, unlike 60 to 50, so the device is reset and the swap
    // interval becomes 1.
    h->System_SetStateInt(HGE_FPS, -1);
    auto calls = sys.backend->Take();
    // front() on an empty list is undefined, so the test must stop here if there was no call.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ("reset", calls.front());
    ASSERT_EQ(1u, sys.display->swapIntervals.size());
    EXPECT_EQ(1, sys.display->swapIntervals[0]);
}

TEST(SystemStates, ModeSwitchIsIgnoredInsideASceneAndResetsOtherwise)
{
    FakeSystem sys;
    // Starts in windowed mode, so that the switch to full screen is a real change.
    ASSERT_TRUE(sys.Start(true));
    HGE* h = sys.hge;
    ASSERT_TRUE(h->Gfx_BeginScene());
    // The request is dropped, not put off until the scene ends: the later one is what makes the
    // single full-screen call that is counted.
    h->System_SetStateBool(HGE_WINDOWED, false);
    EXPECT_TRUE(h->System_GetStateBool(HGE_WINDOWED));
    h->Gfx_EndScene();
    int before = sys.display->fullscreenCalls;
    h->System_SetStateBool(HGE_WINDOWED, false);
    EXPECT_FALSE(h->System_GetStateBool(HGE_WINDOWED));
    EXPECT_EQ(before + 1, sys.display->fullscreenCalls);
    EXPECT_TRUE(sys.display->fullscreen);
}

TEST(SystemLifetime, SecondReleaseDestroysAndExtraReleaseIsHarmless)
{
    HGE* a = hgeCreate();
    HGE* b = hgeCreate();
    // Both calls give one object with a count of its users, so every hgeCreate needs its own
    // Release. The object goes with the last of them.
    EXPECT_EQ(a, b);
    a->Release();
    EXPECT_EQ(a, HGE_Impl::Instance());
    b->Release();
    EXPECT_EQ(nullptr, HGE_Impl::Instance());
    // After destruction hgeCreate starts afresh with a count of one, so a single Release is
    // enough.
    HGE* c = hgeCreate();
    c->Release();
    EXPECT_EQ(nullptr, HGE_Impl::Instance());
}

TEST(SystemLifetime, StartNeedsAWindowAndAFrameFunction)
{
    FakeSystem sys;
    // The window and the frame function are both absent here, and the message shows that the
    // window is checked first.
    EXPECT_FALSE(sys.hge->System_Start());
    EXPECT_STREQ("System_Start: System_Initiate wasn't called", sys.hge->System_GetErrorMessage());
    ASSERT_TRUE(sys.Start());
    // sys.Start() provides the window but no frame function, so the second check is now the one
    // that fails.
    EXPECT_FALSE(sys.hge->System_Start());
    EXPECT_STREQ("System_Start: No frame function defined", sys.hge->System_GetErrorMessage());
}

TEST(SystemLifetime, SoundStartsNowhere)
{
    FakeSystem sys;
    ASSERT_TRUE(sys.Start());
    // Switching sound on after the start tries to begin it at once, which fails with this message.
    // Each operation below must then answer with its failure value, 0 or false for handles and
    // questions and -1 for quantities.
    sys.hge->System_SetStateBool(HGE_USESOUND, true);
    EXPECT_STREQ("Can't load BASS.DLL", sys.hge->System_GetErrorMessage());
    HGE* h = sys.hge;
    EXPECT_EQ(0u, h->Effect_Load("a.wav"));
    EXPECT_EQ(0u, h->Effect_PlayEx(1));
    EXPECT_EQ(0u, h->Music_Play(1, true));
    EXPECT_EQ(-1, h->Music_GetAmplification(1));
    EXPECT_EQ(-1, h->Music_GetLength(1));
    EXPECT_EQ(-1, h->Music_GetInstrVolume(1, 0));
    EXPECT_EQ(-1, h->Music_GetChannelVolume(1, 0));
    int order = 7, row = 7;
    EXPECT_FALSE(h->Music_GetPos(1, &order, &row));
    EXPECT_EQ(0u, h->Stream_Load("a.ogg"));
    EXPECT_EQ(0u, h->Stream_Play(1, false));
    EXPECT_FALSE(h->Channel_IsPlaying(1));
    EXPECT_FLOAT_EQ(-1.0f, h->Channel_GetLength(1));
    EXPECT_FLOAT_EQ(-1.0f, h->Channel_GetPos(1));
    EXPECT_FALSE(h->Channel_IsSliding(1));
}

TEST(SystemLifetime, ReservedDrawingOperationsDoNothing)
{
    FakeSystem sys;
    // Called without a start, so the answer must not need a window or a device.
    EXPECT_EQ(-1, sys.hge->Gfx_Reserved8(1, 2));
}

TEST(SystemRandom, SequencesRangesAndSeeds)
{
    FakeSystem sys;
    HGE* h = sys.hge;
    h->Random_Seed(1);
    // state 1 -> 2745024; mixed with its top bits: 2744979; mod 100 = 79
    EXPECT_EQ(79, h->Random_Int(0, 99));
    h->Random_Seed(1);
    int first = h->Random_Int(0, 1000);
    h->Random_Seed(1);
    // The result has only one possible value, but the call uses up the first number of the
    // sequence. The next call therefore gives the second, which differs from first.
    EXPECT_EQ(5, h->Random_Int(5, 5));
    EXPECT_NE(first, h->Random_Int(0, 1000)) << "Random_Int(5, 5) still advances the state";
    EXPECT_FLOAT_EQ(2.0f, h->Random_Float(2.0f, 2.0f));

    // The full range spans 2^32 values and must not divide by zero.
    for (int i = 0; i < 100; ++i) {
        // Every int is a valid answer, so nothing is compared. In 32 bits the span INT_MAX -
        // INT_MIN + 1 wraps to 0, and the call only has to return.
        int v = h->Random_Int(INT_MIN, INT_MAX);
        (void)v;
    }
    // Both ends belong to the range. The negative minimum would show up an unsigned result that
    // was not shifted back.
    for (int i = 0; i < 1000; ++i) {
        int v = h->Random_Int(-3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 3);
        float f = h->Random_Float(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_EQ(4, h->Random_Int(4, 3)) << "an empty range gives its minimum";

    // Seed 0 takes the clock: twice in one millisecond gives one sequence.
    h->Random_Seed(0);
    int a = h->Random_Int(0, 1 << 30);
    h->Random_Seed(0);
    // The fake clock has not moved between the two seeds. The wide range makes it unlikely that
    // different sequences would agree by chance.
    EXPECT_EQ(a, h->Random_Int(0, 1 << 30));
}

TEST(FrameTimeSmootherTest, PeriodOfTheWholeFrameRate)
{
    struct Case {
        uint32_t n, period;
    };
    // The time is turned into a whole frame rate and back, with both divisions rounded down: 300
    // gives 1000/300 = 3 and then 1000/3 = 333. Times over 1000 would give rate 0, so they are
    // returned as they are, and so is 0.
    for (Case c : {Case{0, 0}, {1, 1}, {16, 16}, {300, 333}, {600, 1000}, {999, 1000}, {1000, 1000}, {2500, 2500}})
        EXPECT_EQ(c.period, FrameTimeSmoother::Period(c.n)) << c.n;
}

TEST(FrameTimeSmootherTest, AverageMovesByRateAndDelayPadsTheFixedStep)
{
    FrameTimeSmoother s;
    // First frame: rate 0.05 from 0.
    EXPECT_EQ(5u, s.Update(100.0f, 0));
    EXPECT_FLOAT_EQ(5.0f, s.Average());
    // The average is still below 20, so the difference would be negative. It has to become 0 and
    // not wrap to a huge unsigned delay.
    EXPECT_EQ(0u, s.Update(100.0f, 20)) << "a period under the fixed step adds nothing";
    // Far above an average over 15 ms: rate 0.4.
    FrameTimeSmoother t;
    // A long run of equal frames lifts the average over 15 ms, where a slow frame counts for more.
    for (int i = 0; i < 200; ++i)
        t.Update(20.0f, 0);
    float before = t.Average();
    t.Update(100.0f, 0);
    // From an average of 20, for example, one frame of 100 moves it to 20 + 80 * 0.4 = 52.
    EXPECT_NEAR(before + (100.0f - before) * 0.4f, t.Average(), 1e-3);
    // Just below the average: rate 0.001.
    before = t.Average();
    t.Update(before * 0.9f, 0);
    // With an average of 52 the change is only 5.2 * 0.001 = 0.0052, so the tolerance must be much
    // smaller to tell this rate from no change at all.
    EXPECT_NEAR(before - before * 0.1f * 0.001f, t.Average(), 1e-4);
}
