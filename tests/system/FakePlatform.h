/*
 * Replaces the clock, the window and the drawing device that the system layer calls, and keeps
 * what they were told in plain public members. FakeSystem makes the display and the backend, moves
 * them into the system object through UsePlatform and keeps raw pointers to them. A test can
 * therefore script input, such as clock.now or the display's events, and afterwards read results,
 * such as the sleeps or the logged device calls. Time moves only when a test changes it, when a
 * sleep is asked for or when the clock is read repeatedly. Start brings up window, input, device
 * and timer in that order.
 */
#pragma once
// Stand-ins for the display, the clock and the drawing backend, so the system
// layer's logic runs without SDL or GL and its device calls can be read back.
#include "platform/display/Display.h"
#include "platform/display/GfxBackend.h"
#include "system/HGE_Impl.h"

#include <deque>
#include <string>
#include <vector>

namespace test {

class FakeClock : public IClock {
public:
    // A clock that is read again and again without moving (a spin) creeps forward
    // one millisecond every third read, as real time would.
    uint32_t NowMs() override
    {
        // With now left at 1000, the first three reads give 1000, the fourth gives 1001, and so on
        // in threes. Without this creep a loop that polls the clock until a frame is due would
        // never end.
        if (now == last && ++same >= 3) {
            ++now;
            same = 0;
        } else if (now != last) {
            same = 0;
        }
        last = now;
        return now;
    }
    // Returns at once: the wait is recorded and the time is added to now, so a test can count
    // sleeps without waiting for them.
    void SleepMs(uint32_t ms) override
    {
        sleeps.push_back(ms);
        now += ms;
    }
    uint32_t now = 1000;
    // The value most recently handed out, which a test can use as the moment the caller last
    // looked at the clock. It starts different from now, so the first read counts as a change.
    uint32_t last = 0;
    int same = 0;
    std::vector<uint32_t> sleeps;
};

class FakeDisplay : public IDisplay {
public:
    bool DesktopSize(int* w, int* h) override
    {
        *w = desktopW;
        *h = desktopH;
        return desktopOk;
    }
    // The requested window is recorded before createOk is returned, so a test that makes creation
    // fail can still see what was asked for.
    bool CreateWindow(const std::string& c, int bw, int bh, bool fs, bool, std::string*) override
    {
        caption = c;
        width = bw;
        height = bh;
        fullscreen = fs;
        window = true;
        return createOk;
    }
    void DestroyWindow() override { window = false; }
    bool HasWindow() const override { return window; }
    // The object's own address serves as a handle that is non-null exactly while a window exists.
    // The cast is needed because the method is const and the handle is not.
    void* WindowHandle() const override { return window ? const_cast<FakeDisplay*>(this) : nullptr; }
    void ShowWindow() override { shown = true; }
    void HideWindow() override { shown = false; }
    void MinimizeWindow() override { ++minimised; }
    void RestoreWindow() override {}
    void SetTitle(const std::string& t) override { caption = t; }
    void SetFullscreen(bool fs) override
    {
        fullscreen = fs;
        ++fullscreenCalls;
    }
    void SetBackBufferSize(int bw, int bh) override
    {
        width = bw;
        height = bh;
    }
    // An event of kind None ends the current pump; the rest wait for the next one.
    bool PollEvent(PlatformEvent& ev) override
    {
        // An empty queue also ends the pump, and then ev is left as it was. A None event is
        // removed before false is returned, so the next pump starts behind it: KeyDown, None,
        // MouseMove gives true, false, true, false.
        if (events.empty())
            return false;
        ev = events.front();
        events.pop_front();
        return ev.kind != PlatformEvent::None;
    }
    void DrawableSize(int* w, int* h) override
    {
        *w = width;
        *h = height;
    }
    void SwapBuffers() override { ++swaps; }
    bool SetSwapInterval(int interval) override
    {
        swapIntervals.push_back(interval);
        return true;
    }
    void WarpMouse(float x, float y) override { warps.push_back({x, y}); }
    void GetMouse(float* x, float* y) override
    {
        *x = mouseX;
        *y = mouseY;
    }
    void CaptureMouse(bool on) override { captured = on; }
    void ShowCursor(bool on) override { cursorShown = on; }
    bool IsMouseOver() override { return mouseOver; }
    // Only one key can be held at a time; the default of -1 stands for no key.
    bool IsKeyHeld(int vk) override { return vk == heldKey; }
    int ModFlags() override { return 0; }
    int PowerStatus() override { return power; }
    bool OpenUrl(const std::string& url) override
    {
        opened = url;
        return true;
    }
    void MessageBox(const std::string&, const std::string&, bool) override {}
    bool IsHeadless() const override { return true; }

    std::deque<PlatformEvent> events;
    std::string caption, opened;
    int width = 0, height = 0;
    int desktopW = 1920, desktopH = 1080;
    bool desktopOk = true, createOk = true;
    bool window = false, shown = false, fullscreen = false, captured = false, cursorShown = true;
    bool mouseOver = true;
    int minimised = 0, fullscreenCalls = 0, swaps = 0;
    int heldKey = -1;
    int power = -1;
    float mouseX = 0, mouseY = 0;
    std::vector<int> swapIntervals;
    struct Point {
        float x, y;
    };
    std::vector<Point> warps;
};

// Writes every device call as a line of text.
class RecordingBackend : public gfx::IGfxBackend {
public:
    bool Init(int w, int h, bool z, std::string*) override
    {
        Log("init " + std::to_string(w) + "x" + std::to_string(h) + (z ? " z" : ""));
        // The generation is non-zero from Init until Shutdown sets it back to 0. It changes even
        // when initOk makes Init report failure.
        generation = 7;
        return initOk;
    }
    void Shutdown() override
    {
        Log("shutdown");
        generation = 0;
    }
    bool ResizeScreen(int, int, bool) override
    {
        Log("reset");
        return true;
    }
    uint32_t Generation() const override { return generation; }
    void SetWindowSize(int w, int h) override
    {
        // Logged only when the size differs from the previous one, so repeated calls with the same
        // size add no lines to the record.
        if (w != windowW || h != windowH)
            Log("window " + std::to_string(w) + "x" + std::to_string(h));
        windowW = w;
        windowH = h;
    }
    bool DrawsToWindow() const override { return drawsToWindow; }
    void BindTarget(gfx::TargetId t) override { Log("target " + std::to_string(t)); }
    void SetViewport(int x, int y, int w, int h) override
    {
        Log("viewport " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
            std::to_string(h));
    }
    void SetProjection(const float m[16]) override
    {
        std::copy(m, m + 16, projection);
        Log("projection");
    }
    void SetView(const float m[16]) override
    {
        std::copy(m, m + 16, view);
        Log("view");
    }
    void SetBlendFactors(gfx::BlendFactor s, gfx::BlendFactor d) override
    {
        Log("blend " + std::to_string(s) + " " + std::to_string(d));
    }
    void SetDepthWrite(bool on) override { Log(std::string("zwrite ") + (on ? "1" : "0")); }
    void SetDepthTest(bool on) override { Log(std::string("ztest ") + (on ? "1" : "0")); }
    void SetColourAdd(bool on) override { Log(std::string("add ") + (on ? "1" : "0")); }
    void BindTexture(int stage, gfx::TexId t) override
    {
        Log("tex " + std::to_string(stage) + " " + std::to_string(t));
    }
    void SetSampler0(bool linear, bool clamp) override
    {
        Log(std::string("sampler ") + (linear ? "linear" : "point") + (clamp ? " clamp" : " wrap"));
    }
    void Draw(gfx::Prim p, const void* v, int count) override
    {
        // The numeric value of the primitive type is used as its vertex count, while count is a
        // number of primitives. Two quads at four vertices each therefore copy eight vertices.
        int per = static_cast<int>(p);
        const char* name = p == gfx::Prim::Quads ? "quads" : p == gfx::Prim::Triangles ? "triples" : "lines";
        Log(std::string("draw ") + name + " " + std::to_string(count));
        const hgeVertex* hv = static_cast<const hgeVertex*>(v);
        // The assignment replaces the earlier contents, so drawn holds the vertices of the latest
        // draw only; the earlier draws survive just as log lines.
        drawn.assign(hv, hv + count * per);
    }
    // Kept as a flag and not logged, so a test has to read whiteVertices, and the list of calls
    // does not show the change.
    void SetWhiteVertices(bool white) override { whiteVertices = white; }
    void Clear(uint32_t argb, bool depth) override
    {
        Log("clear " + std::to_string(argb) + (depth ? " z" : ""));
    }
    void Present(int, int) override { Log("present"); }
    bool ReadScreen(int, int, int, int, uint32_t*) override { return false; }
    bool ReadWindow(int, int, int, int, uint32_t*) override { return false; }
    int MaxTextureSize() const override { return maxTextureSize; }
    gfx::TexId CreateTexture(int w, int h, bool) override
    {
        Log("create " + std::to_string(w) + "x" + std::to_string(h));
        // Incremented before use, so the first texture is 1 and 0 is never given out.
        return ++nextTex;
    }
    void UploadTexture(gfx::TexId t, int x, int y, int w, int h, const void*, int pitch, bool) override
    {
        Log("upload " + std::to_string(t) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
            std::to_string(w) + "x" + std::to_string(h) + " pitch " + std::to_string(pitch));
    }
    void DeleteTexture(gfx::TexId t) override { Log("delete " + std::to_string(t)); }
    gfx::TargetId CreateTarget(int w, int h, bool, gfx::TexId* colour) override
    {
        *colour = ++nextTex;
        Log("create target " + std::to_string(w) + "x" + std::to_string(h));
        // Targets share the counter with textures but are offset by 100: the first target made on
        // a fresh backend has colour texture 1 and target number 101, which keeps the two apart in
        // the log.
        return 100 + nextTex;
    }
    void DeleteTarget(gfx::TargetId t) override { Log("delete target " + std::to_string(t)); }

    void Log(const std::string& line) { calls.push_back(line); }
    // Calls recorded since the last Take, which empties the list.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        // Swapping with an empty vector hands the lines over without copying them and leaves calls
        // empty for the next step of the test.
        out.swap(calls);
        return out;
    }

    std::vector<std::string> calls;
    std::vector<hgeVertex> drawn;
    float projection[16] = {}, view[16] = {};
    uint32_t generation = 0;
    int windowW = 0, windowH = 0;
    bool drawsToWindow = false;
    gfx::TexId nextTex = 0;
    bool initOk = true;
    int maxTextureSize = 0;  // 0: the device does not say
    bool whiteVertices = false;
};

// One system object on fakes, released when the fixture dies.
struct FakeSystem {
    FakeSystem()
    {
        hge = static_cast<HGE_Impl*>(hgeCreate());
        auto d = std::make_unique<FakeDisplay>();
        auto b = std::make_unique<RecordingBackend>();
        // The raw pointers have to be taken before the moves below, which leave d and b empty.
        display = d.get();
        backend = b.get();
        hge->UsePlatform(std::move(d), std::move(b), &clock);
    }
    // The clock is lent by address and is a member of this struct. Members are destroyed after
    // this body has run, so the clock is still there while the system shuts down.
    ~FakeSystem() { hge->Release(); }

    // Window and device as the application's window start-up makes them.
    bool Start(bool windowed = true)
    {
        // The states go in before the window is made, so that creation sees them. Any failing step
        // returns false at once and the later ones are skipped.
        hge->System_SetStateBool(HGE_WINDOWED, windowed);
        hge->System_SetStateBool(HGE_USESOUND, false);
        if (!hge->Window_Create("Test"))
            return false;
        hge->Input_Init();
        if (!hge->Gfx_Init())
            return false;
        hge->Timer_Reset();
        return true;
    }

    HGE_Impl* hge;
    FakeDisplay* display;
    RecordingBackend* backend;
    FakeClock clock;
};

}  // namespace test
