// The two roads of a frame to the window, compared on real pixels: drawn straight
// into a window that shows the screen one to one, and drawn into the screen
// framebuffer and scaled into a window twice its size. Then a full-screen request
// the window system does not carry out: SDL reports the desktop's size while the
// drawable keeps the window's (the offscreen driver keeps its surface, as a bare X
// server without a window manager keeps the window), and the frame and the pointer
// must follow the drawable the window really has.
#include "platform/display/WindowProbe.h"
#include "support/LogCapture.h"
#include "system/HGE_Impl.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 96, kHeight = 64;

// The real display with a window `scale` times the size asked for; it reads the
// window's back buffer just before each swap.
class ScaledWindowDisplay : public IDisplay {
public:
    ScaledWindowDisplay(std::unique_ptr<IDisplay> real, int scale) : real_(std::move(real)), scale_(scale) {}

    bool DesktopSize(int* w, int* h) override { return real_->DesktopSize(w, h); }
    bool CreateWindow(const std::string& caption, int bw, int bh, bool fullscreen, bool depth,
                      std::string* error) override
    {
        return real_->CreateWindow(caption, bw * scale_, bh * scale_, fullscreen, depth, error);
    }
    void DestroyWindow() override { real_->DestroyWindow(); }
    bool HasWindow() const override { return real_->HasWindow(); }
    void* WindowHandle() const override { return real_->WindowHandle(); }
    void ShowWindow() override { real_->ShowWindow(); }
    void HideWindow() override { real_->HideWindow(); }
    void MinimizeWindow() override { real_->MinimizeWindow(); }
    void RestoreWindow() override { real_->RestoreWindow(); }
    void SetTitle(const std::string& title) override { real_->SetTitle(title); }
    void SetFullscreen(bool fullscreen) override { real_->SetFullscreen(fullscreen); }
    void SetBackBufferSize(int bw, int bh) override { real_->SetBackBufferSize(bw * scale_, bh * scale_); }
    bool PollEvent(PlatformEvent& ev) override { return real_->PollEvent(ev); }
    void DrawableSize(int* w, int* h) override { real_->DrawableSize(w, h); }
    void SwapBuffers() override
    {
        if (beforeSwap)
            beforeSwap();
        real_->SwapBuffers();
    }
    bool SetSwapInterval(int interval) override { return real_->SetSwapInterval(interval); }
    void WarpMouse(float x, float y) override { real_->WarpMouse(x, y); }
    void GetMouse(float* x, float* y) override { real_->GetMouse(x, y); }
    void CaptureMouse(bool on) override { real_->CaptureMouse(on); }
    void ShowCursor(bool on) override { real_->ShowCursor(on); }
    bool IsMouseOver() override { return real_->IsMouseOver(); }
    bool IsKeyHeld(int vk) override { return real_->IsKeyHeld(vk); }
    int ModFlags() override { return real_->ModFlags(); }
    int PowerStatus() override { return real_->PowerStatus(); }
    bool OpenUrl(const std::string& url) override { return real_->OpenUrl(url); }
    void MessageBox(const std::string& title, const std::string& text, bool warning) override
    {
        real_->MessageBox(title, text, warning);
    }
    bool IsHeadless() const override { return real_->IsHeadless(); }

    std::function<void()> beforeSwap;

private:
    std::unique_ptr<IDisplay> real_;
    int scale_;
};

// Pixels as 0xAARRGGBB, row 0 at the top.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x] & 0xFFFFFF; }
};

int Channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// Each w x h block of a picture `scale` times larger, averaged.
Picture ScaledBack(const Picture& big, int scale)
{
    Picture small;
    small.w = big.w / scale;
    small.h = big.h / scale;
    small.px.resize(static_cast<size_t>(small.w) * small.h);
    for (int y = 0; y < small.h; ++y)
        for (int x = 0; x < small.w; ++x) {
            uint32_t out = 0;
            for (int shift : {0, 8, 16}) {
                int sum = 0;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        sum += Channel(big.at(x * scale + dx, y * scale + dy), shift);
                out |= static_cast<uint32_t>((sum + scale * scale / 2) / (scale * scale)) << shift;
            }
            small.px[static_cast<size_t>(y) * small.w + x] = out;
        }
    return small;
}

HTEXTURE MakeTexture(HGE* hge, int w, int h, const std::vector<uint32_t>& argb)
{
    HTEXTURE t = hge->Texture_Create(w, h);
    uint32_t* p = hge->Texture_Lock(t, false);
    std::copy(argb.begin(), argb.end(), p);
    hge->Texture_Unlock(t);
    return t;
}

void Quad(HGE* hge, float x1, float y1, float x2, float y2, uint32_t col, HTEXTURE tex, int blend)
{
    hgeQuad q;
    hgeQuadInit(q);
    q.tex = tex;
    q.blend = blend;
    const float xs[4] = {x1, x2, x2, x1}, ys[4] = {y1, y1, y2, y2};
    const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
        q.v[i] = hgeVertex{xs[i], ys[i], 0.5f, col, us[i], vs[i], 0, 0};
    hge->Gfx_RenderQuad(&q);
}

// One frame of every kind of drawing the device does: a marker at the top-left,
// a texture's orientation, the alpha test, each blend, clipping and a render
// target drawn onto the screen.
void DrawScene(HGE_Impl* hge, const std::string& snapshot)
{
    HTEXTURE quadrants = MakeTexture(hge, 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    HTEXTURE halfClear = MakeTexture(hge, 2, 1, {0x00FFFFFF, 0xFF00FF00});
    HTEXTURE grey = MakeTexture(hge, 1, 1, {0x80808080});
    HTARGET target = hge->Target_Create(16, 16, false);
    ASSERT_NE(0u, target);

    // The target: blue, with white over its top-left quarter.
    ASSERT_TRUE(hge->Gfx_BeginScene(target));
    hge->Gfx_Clear(0xFF0000FF);
    Quad(hge, 0, 0, 8, 8, 0xFFFFFFFF, 0, BLEND_DEFAULT);
    hge->Gfx_EndScene();

    ASSERT_TRUE(hge->Gfx_BeginScene());
    hge->Gfx_Clear(0xFF303030);
    Quad(hge, 0, 0, 4, 4, 0xFFFF0000, 0, BLEND_DEFAULT);
    Quad(hge, 8, 0, 24, 16, 0xFFFFFFFF, quadrants, BLEND_DEFAULT);
    // Copied whole, but the transparent texel fails the alpha test.
    Quad(hge, 28, 0, 44, 8, 0xFFFFFFFF, halfClear, BLEND_EXPLICIT | BLEND_SRC(HGEBLEND_ONE) | BLEND_DST(HGEBLEND_ZERO));
    const int blends[] = {
        BLEND_DEFAULT,
        BLEND_COLORMUL | BLEND_ALPHAADD,
        BLEND_COLORADD | BLEND_ALPHABLEND,
        BLEND_EXPLICIT | BLEND_SRC(HGEBLEND_DESTCOLOR) | BLEND_DST(HGEBLEND_ZERO),
        // The screen has no alpha of its own: destination alpha reads one.
        BLEND_EXPLICIT | BLEND_SRC(HGEBLEND_DESTALPHA) | BLEND_DST(HGEBLEND_ZERO),
        BLEND_EXPLICIT | BLEND_SRC(HGEBLEND_INVDESTALPHA) | BLEND_DST(HGEBLEND_ONE),
        BLEND_EXPLICIT | BLEND_SRC(HGEBLEND_SRCCOLOR) | BLEND_DST(HGEBLEND_INVSRCCOLOR),
    };
    for (int i = 0; i < static_cast<int>(sizeof blends / sizeof blends[0]); ++i)
        Quad(hge, 4.0f + 8 * i, 20, 10.0f + 8 * i, 28, 0xC040A0E0, grey, blends[i]);
    // Clipped to (60, 18) - (80, 30): the rest of the quad is not drawn.
    hge->Gfx_SetClipping(60, 18, 20, 12);
    Quad(hge, 50, 10, 90, 40, 0xFFFFFF00, 0, BLEND_DEFAULT);
    hge->Gfx_SetClipping();
    Quad(hge, 70, 44, 86, 60, 0xFFFFFFFF, hge->Target_GetTexture(target), BLEND_DEFAULT);
    if (!snapshot.empty())
        hge->System_Snapshot(snapshot.c_str());  // the back buffer before the swap
    hge->Gfx_EndScene();

    hge->Target_Free(target);
    hge->Texture_Free(quadrants);
    hge->Texture_Free(halfClear);
    hge->Texture_Free(grey);
}

// The window's pixels before the swap of one frame of the scene, drawn with the
// window `scale` times the screen, switched to full screen first when asked;
// false where there is no GL window.
bool DrawThroughWindow(int scale, Picture* window, bool* direct, const std::string& snapshot = "",
                       bool fullScreen = false)
{
    auto display = std::make_unique<ScaledWindowDisplay>(CreateSdlDisplay(), scale);
    ScaledWindowDisplay* shown = display.get();
    auto* hge = static_cast<HGE_Impl*>(hgeCreate());
    hge->UsePlatform(std::move(display), nullptr, nullptr);
    hge->System_SetStateBool(HGE_WINDOWED, true);
    hge->System_SetStateBool(HGE_USESOUND, false);
    hge->System_SetStateBool(HGE_HIDEMOUSE, false);
    hge->System_SetStateBool(HGE_TEXTUREFILTER, false);
    hge->System_SetStateInt(HGE_SCREENWIDTH, kWidth);
    hge->System_SetStateInt(HGE_SCREENHEIGHT, kHeight);
    if (!hge->System_Initiate()) {
        hge->Release();
        return false;
    }
    if (fullScreen)
        hge->System_SetStateBool(HGE_WINDOWED, false);
    window->w = kWidth * scale;
    window->h = kHeight * scale;
    window->px.assign(static_cast<size_t>(window->w) * window->h, 0);
    shown->beforeSwap = [&]() {
        EXPECT_TRUE(hge->Backend()->ReadWindow(0, 0, window->w, window->h, window->px.data()));
        *direct = hge->Backend()->DrawsToWindow();
    };
    DrawScene(hge, snapshot);
    shown->beforeSwap = nullptr;
    hge->Release();
    return true;
}

bool OffscreenDriver()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && std::strcmp(driver, "offscreen") == 0;
}

}  // namespace

TEST(GlRoads, DirectFrameMatchesTheScaledOneAndKeepsRowZeroAtTheTop)
{
    test::TempDir dir;
    const std::string shot = dir.file("direct.bmp");
    Picture direct, scaled;
    bool drawnDirect = false, scaledDirect = true;
    if (!DrawThroughWindow(1, &direct, &drawnDirect, shot))
        GTEST_SKIP() << "no GL window here";
    ASSERT_TRUE(DrawThroughWindow(2, &scaled, &scaledDirect));
    EXPECT_TRUE(drawnDirect) << "a window the size of the screen is drawn into straight";
    EXPECT_FALSE(scaledDirect) << "a window of another size gets the frame scaled";

    // Orientation and exact places on the direct road.
    EXPECT_EQ(0xFF0000u, direct.at(0, 0)) << "the marker drawn at the top-left";
    EXPECT_EQ(0xFF0000u, direct.at(3, 3));
    EXPECT_EQ(0x303030u, direct.at(4, 4));
    EXPECT_EQ(0x303030u, direct.at(0, kHeight - 1));
    EXPECT_EQ(0xFF0000u, direct.at(8, 0)) << "texture row 0 at the top";
    EXPECT_EQ(0x0000FFu, direct.at(8, 15));
    EXPECT_EQ(0x303030u, direct.at(30, 4)) << "the transparent texel fails the alpha test";
    EXPECT_EQ(0x00FF00u, direct.at(40, 4));
    EXPECT_EQ(0xFFFF00u, direct.at(60, 18)) << "the clip rectangle's corner";
    EXPECT_EQ(0xFFFF00u, direct.at(79, 29));
    EXPECT_EQ(0x303030u, direct.at(59, 18));
    EXPECT_EQ(0x303030u, direct.at(60, 17));
    EXPECT_EQ(0x303030u, direct.at(80, 29));
    EXPECT_EQ(0x303030u, direct.at(79, 30));
    EXPECT_EQ(0xFFFFFFu, direct.at(71, 45)) << "the target's top-left stays at the top-left";
    EXPECT_EQ(0x0000FFu, direct.at(84, 58));

    // The snapshot taken before the swap is the window, rows from the top.
    int w = 0, h = 0, n = 0;
    unsigned char* img = stbi_load(shot.c_str(), &w, &h, &n, 3);
    ASSERT_NE(nullptr, img);
    ASSERT_EQ(kWidth, w);
    ASSERT_EQ(kHeight, h);
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = img + (y * w + x) * 3;
            differing += ((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]) != direct.at(x, y);
        }
    stbi_image_free(img);
    EXPECT_EQ(0, differing) << "snapshot pixels unlike the window's";

    // The scaled road, brought back to the screen's size, shows the same: each
    // pixel within the colours around the direct road's pixel (scaling blurs
    // edges), and equal to it where those are all one colour.
    EXPECT_EQ(0xFF0000u, scaled.at(0, 0)) << "the marker stays at the top-left when scaled";
    const Picture back = ScaledBack(scaled, 2);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int shift : {0, 8, 16}) {
                int lo = 255, hi = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = std::min(std::max(x + dx, 0), kWidth - 1);
                        int ny = std::min(std::max(y + dy, 0), kHeight - 1);
                        int c = Channel(direct.at(nx, ny), shift);
                        lo = std::min(lo, c);
                        hi = std::max(hi, c);
                    }
                int got = Channel(back.at(x, y), shift);
                if (got < lo - 2 || got > hi + 2) {
                    if (++wrong <= 5)
                        ADD_FAILURE() << "at " << x << "," << y << " channel " << shift << ": scaled " << got
                                      << ", direct around it " << lo << ".." << hi;
                }
            }
    EXPECT_EQ(0, wrong);
}

TEST(GlRoads, FullScreenThatKeepsTheWindowSizeDrawsOneToOne)
{
    if (!OffscreenDriver())
        GTEST_SKIP() << "only the offscreen driver is known to keep its surface";
    Picture windowed, full;
    bool windowedDirect = false, fullDirect = false;
    if (!DrawThroughWindow(1, &windowed, &windowedDirect))
        GTEST_SKIP() << "no GL window here";
    ASSERT_TRUE(DrawThroughWindow(1, &full, &fullDirect, "", true));
    EXPECT_TRUE(fullDirect) << "a drawable of the screen's size is drawn into straight";
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            differing += full.at(x, y) != windowed.at(x, y);
    EXPECT_EQ(0, differing) << "the full-screen frame is not the windowed one, in place";
    EXPECT_EQ(0xFF0000u, full.at(0, 0)) << "the marker drawn at the top-left";
}

// The pointer in window pixels reaches the scripts in screen pixels through the
// letterbox of the drawable the window really has: the same pixels when it kept the
// screen's size, and scaled and shifted by the bars when it covers the desktop.
TEST(GlRoads, PointerMapsThroughTheDrawableTheWindowReallyHas)
{
    if (!OffscreenDriver())
        GTEST_SKIP() << "only the offscreen driver is known to keep its surface";
    struct Case {
        const char* name;
        bool createdFull, switchedFull;
        bool coversDesktop;  // else the drawable keeps the screen's size
    };
    const Case cases[] = {
        {"windowed", false, false, false},
        {"switched to full screen after it was made", false, true, false},
        {"made full screen", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<IDisplay> display = CreateSdlDisplay();
        std::string error;
        if (!display->CreateWindow("pointer", kWidth, kHeight, c.createdFull, false, &error))
            GTEST_SKIP() << "no GL window here: " << error;
        if (c.switchedFull)
            display->SetFullscreen(true);
        display->ShowWindow();
        PlatformEvent ev;
        while (display->PollEvent(ev)) {
        }

        int dw = 0, dh = 0;
        display->DrawableSize(&dw, &dh);
        int expectW = kWidth, expectH = kHeight;
        if (c.coversDesktop) {
            ASSERT_TRUE(SystemDesktopSize(&expectW, &expectH));
        }
        EXPECT_EQ(expectW, dw);
        EXPECT_EQ(expectH, dh);

        // The picture's corners and centre, in window pixels of the true drawable.
        const Letterbox box = Letterbox::Fit(expectW, expectH, kWidth, kHeight);
        struct Point {
            int wx, wy;
            float sx, sy;
        };
        const Point points[] = {
            {box.x, box.y, 0, 0},
            {box.x + box.w / 2, box.y + box.h / 2, kWidth / 2.0f, kHeight / 2.0f},
        };
        for (const Point& p : points) {
            MovePointerToWindowPixel(display->WindowHandle(), p.wx, p.wy);
            bool moved = false;
            while (display->PollEvent(ev))
                if (ev.kind == PlatformEvent::MouseMove) {
                    moved = true;
                    EXPECT_NEAR(p.sx, ev.x, 0.5f) << "move to window " << p.wx << "," << p.wy;
                    EXPECT_NEAR(p.sy, ev.y, 0.5f) << "move to window " << p.wx << "," << p.wy;
                }
            EXPECT_TRUE(moved);
            float mx = -1, my = -1;
            display->GetMouse(&mx, &my);
            EXPECT_NEAR(p.sx, mx, 0.5f) << "pointer at window " << p.wx << "," << p.wy;
            EXPECT_NEAR(p.sy, my, 0.5f) << "pointer at window " << p.wx << "," << p.wy;
        }
    }
}
