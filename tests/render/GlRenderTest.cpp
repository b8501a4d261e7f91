// Sprites, text, clipping and particles drawn through the real system layer under
// the offscreen driver, read back as pixels. The text frame is also saved as
// "render_text.bmp" beside the test, for a person to read.
#include "foundation/FileSystem.h"
#include "render/Font.h"
#include "render/ParticleEngine.h"
#include "render/RenderContext.h"
#include "render/ResourceCache.h"
#include "render/Sprite.h"
#include "support/GlWindow.h"
#include "support/LogCapture.h"
#include "system/HGE_Impl.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <vector>

namespace {

constexpr int kWidth = 320, kHeight = 120;
// Colours are written as alpha, red, green, blue. This one is dark in all three channels, so white
// text and pure colours stand out from it.
constexpr uint32_t kClear = 0xFF102040;

// Sets up a window, a renderer, a cache and a render context for each test, and puts the
// process-wide file root back afterwards.
class GlRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here leaves the test body out, but TearDown still runs, with none of the objects
        // below made.
        if (!window.Open(kWidth, kHeight))
            GTEST_SKIP() << "no GL window here: " << window.error();
        // The runnable tree beside the tests holds the baked fonts.
        savedRoot = ph::FileSystem::instance()->root();
        ph::FileSystem::instance()->setRoot(VEYL_BIN_DIR);
        // The file system and the render system each keep a base folder of their own, so both have
        // to be pointed at the same tree.
        window.hge()->System_SetStateString(HGE_APPPATH, VEYL_BIN_DIR);
        renderer = new pr::DX9Renderer;
        cache = new pr::ResourceCache;
        context = new pr::RenderContext;
        context->SetClearColor(kClear);
    }
    void TearDown() override
    {
        // Without a window SetUp ended early: there is nothing to delete, and savedRoot was never
        // filled, so it must not be written back.
        if (!window.hge())
            return;
        // Taken down in the reverse of the order they were made in, with the renderer last. It is
        // reference counted, so it is released, not deleted.
        delete context;
        delete cache;
        renderer->Release();
        ph::FileSystem::instance()->setRoot(savedRoot);
    }

    uint32_t Pixel(int x, int y) { return window.Pixel(x, y); }
    std::vector<uint32_t> Area(int x, int y, int w, int h) { return window.Area(x, y, w, h); }
    // Counts the pixels whose red, green and blue are all above the level; alpha is ignored. The
    // clear colour fails even at level 60, because its red is 16 and its green 32.
    static int Brighter(const std::vector<uint32_t>& pixels, uint32_t level)
    {
        int n = 0;
        for (uint32_t c : pixels)
            if (((c >> 16) & 0xFF) > level && ((c >> 8) & 0xFF) > level && (c & 0xFF) > level)
                ++n;
        return n;
    }

    // Makes a texture of one colour. The caller owns it and must release it.
    pr::Texture* Solid(int w, int h, uint32_t argb)
    {
        pr::Texture* t = renderer->CreateTexture(w, h);
        uint8_t* p = t->Lock(pr::IntRect(), pr::LOCK_WRITE);
        // The bytes of a pixel run blue, green, red, alpha, and the rows follow one another
        // without padding, which lets one index run over the whole picture.
        for (int i = 0; i < w * h; ++i) {
            p[i * 4 + 0] = argb & 0xFF;
            p[i * 4 + 1] = (argb >> 8) & 0xFF;
            p[i * 4 + 2] = (argb >> 16) & 0xFF;
            p[i * 4 + 3] = argb >> 24;
        }
        t->Unlock();
        return t;
    }

    test::GlWindow window;
    pr::DX9Renderer* renderer = nullptr;
    pr::ResourceCache* cache = nullptr;
    pr::RenderContext* context = nullptr;
    std::string savedRoot;
};

}  // namespace

TEST_F(GlRender, TextIsReadableAndSavedAsASnapshot)
{
    pr::Font* font = cache->GetFont("SystemFont");
    ASSERT_FALSE(font->IsEmpty()) << "the baked SystemFont is missing from " VEYL_BIN_DIR "data/fonts";
    ASSERT_TRUE(context->BeginFrame());
    // Drawn 16 pixels high, whatever size the font is baked at.
    const float unit = 16.0f / font->GetLineHeight();
    font->SetColor(0xFFFFFFFF);
    font->SetScale(unit);
    font->Render(10, 10, pr::Font::ALIGN_LEFT, "Veylmoor renders text: 0123456789");
    font->SetScale(2 * unit);
    font->Print(10, 40, pr::Font::ALIGN_LEFT, "Scale %d, caf\xC3\xA9 \xE2\x82\xAC%d", 2, 5);
    font->SetScale(unit);
    font->PrintInBox(160, 85, 150, 30, pr::Font::ALIGN_RIGHT | pr::Font::ALIGN_BOTTOM, "%s",
                     "right aligned in a box, wrapped");
    std::string shot = std::string(VEYL_TESTS_DIR) + "render_text.bmp";
    // An image left by an earlier run would satisfy the size check below, so it is removed first.
    std::remove(shot.c_str());
    // Taken while the frame is still open, after all the text has been drawn.
    window.hge()->System_Snapshot(shot.c_str());
    context->EndFrame();

    // Measured at the current scale, which was last set back to the one the first line was drawn
    // with.
    float width = font->GetTextWidth("Veylmoor renders text: 0123456789");
    EXPECT_GT(width, 150);
    // Glyph pixels inside the first line's box, the clear colour around it.
    EXPECT_GT(Brighter(Area(10, 10, int(width), 16), 200), 80);
    // The strip above the first line must stay empty, so a low level is used to catch even faint
    // pixels.
    EXPECT_EQ(Brighter(Area(10, 0, int(width), 8), 60), 0);
    EXPECT_EQ(Pixel(kWidth - 2, 2), kClear);
    EXPECT_GT(Brighter(Area(10, 40, 250, 34), 200), 150);
    EXPECT_GT(Brighter(Area(160, 85, 150, 30), 200), 20);
    struct stat st;
    ASSERT_EQ(::stat(shot.c_str(), &st), 0);
    // Three bytes a pixel come to 115200; the headers of a bitmap file make it larger than that.
    EXPECT_GT(st.st_size, kWidth * kHeight * 3);
}

TEST_F(GlRender, SpritesAnimationsAndRectangles)
{
    pr::Texture* red = Solid(8, 8, 0xFFFF0000);
    // Two frames side by side: green, then blue.
    pr::Texture* strip = renderer->CreateTexture(16, 8);
    uint8_t* p = strip->Lock(pr::IntRect(), pr::LOCK_WRITE);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            // Four bytes a pixel in rows of 16. The left half gets full green, the right half full
            // blue, and both are opaque.
            uint8_t* px = p + (y * 16 + x) * 4;
            px[0] = x < 8 ? 0 : 255;
            px[1] = x < 8 ? 255 : 0;
            px[2] = 0;
            px[3] = 255;
        }
    strip->Unlock();

    pr::Sprite sprite(red, 0, 0, 8, 8);
    // With the hot spot in the middle, scale 2 spreads 4 pixels to 8 on each side of 20, hence
    // 12..28.
    sprite.SetHotSpot(4, 4);
    pr::Animation anim(strip, 2, 10, 0, 0, 8, 8);
    ASSERT_TRUE(context->BeginFrame());
    sprite.RenderTransformed(20, 20, 0, 2);       // 16 x 16 at 12..28
    sprite.RenderStretched(40, 10, 60, 15);       // 20 x 5
    sprite.RenderWithAlpha(80, 20, 0.5f);         // half red over the clear colour
    anim.Render(100, 20);                         // frame 0: green at 96..104
    anim.SetFrame(1);
    anim.Render(120, 20);                         // frame 1: blue
    pr::RenderRect(ph::Rect(140, 10, 10, 10), 0xFFFFFF00);
    context->EndFrame();

    EXPECT_EQ(Pixel(13, 13), 0xFFFF0000u);
    EXPECT_EQ(Pixel(27, 27), 0xFFFF0000u);
    EXPECT_EQ(Pixel(29, 20), kClear);
    EXPECT_EQ(Pixel(59, 14), 0xFFFF0000u);
    // The far edge is exclusive: a rectangle down to 15 fills row 14 and leaves row 15 clear.
    EXPECT_EQ(Pixel(59, 15), kClear);
    uint32_t half = Pixel(80, 20);
    // Half of red 255 over the clear colour's 16 is about 135; the tolerance allows for rounding
    // in the blend.
    EXPECT_NEAR(int((half >> 16) & 0xFF), (255 + 0x10) / 2, 3);
    EXPECT_EQ(Pixel(100, 20), 0xFF00FF00u);
    EXPECT_EQ(Pixel(120, 20), 0xFF0000FFu);
    EXPECT_EQ(Pixel(145, 15), 0xFFFFFF00u);
    red->Release();
    strip->Release();
}

TEST_F(GlRender, ClipRectanglesLimitDrawing)
{
    // Keeps one unit to one pixel, so the clip rectangles can be checked at the coordinates they
    // are given in.
    context->SetScale(1, 1);
    ASSERT_TRUE(context->BeginFrame());
    pr::IntRect outer;
    outer.x = 10;
    outer.y = 10;
    outer.width = 100;
    outer.height = 50;
    // Clips nest: each one is cut to the clip in force, and each reset goes back to the one
    // before. Applies and resets must therefore pair up.
    context->ApplyClipRect(outer);
    pr::IntRect inner;
    inner.x = 50;
    inner.y = 0;
    inner.width = 200;
    inner.height = 30;
    context->ApplyClipRect(inner);  // cut to 50..110 x 10..30
    pr::RenderRect(ph::Rect(0, 0, kWidth, kHeight), 0xFFFF0000);
    pr::IntRect apart;
    apart.x = 200;
    apart.y = 0;
    apart.width = 50;
    apart.height = 50;
    context->ApplyClipRect(apart);  // no overlap with the clip around it: nothing at all
    pr::RenderRect(ph::Rect(0, 0, kWidth, kHeight), 0xFFFFFFFF);
    // Two resets take off the empty clip and the inner one, leaving 10..110 x 10..60.
    context->ResetClipRect();
    context->ResetClipRect();
    pr::RenderRect(ph::Rect(0, 40, kWidth, 10), 0xFF00FF00);  // the outer clip again
    context->ResetClipRect();
    pr::RenderRect(ph::Rect(0, 100, kWidth, 10), 0xFF0000FF);  // unclipped
    context->EndFrame();

    EXPECT_EQ(Pixel(60, 20), 0xFFFF0000u);
    EXPECT_EQ(Pixel(49, 20), kClear);
    EXPECT_EQ(Pixel(60, 31), kClear);
    EXPECT_EQ(Pixel(111, 20), kClear);
    // This point lies inside the last clip asked for but outside the one around it. Were an empty
    // overlap taken as no clip, it would be white.
    EXPECT_EQ(Pixel(210, 20), kClear);
    EXPECT_EQ(Pixel(20, 45), 0xFF00FF00u);
    EXPECT_EQ(Pixel(5, 45), kClear);
    EXPECT_EQ(Pixel(115, 45), kClear);
    EXPECT_EQ(Pixel(5, 105), 0xFF0000FFu);
    EXPECT_EQ(Pixel(300, 105), 0xFF0000FFu);
}

TEST_F(GlRender, ParticlesDrawThroughTheSharedSprite)
{
    pr::Texture* white = renderer->CreateWhiteTexture(4, 4);
    pr::Sprite dot(white, 0, 0, 4, 4);
    dot.SetHotSpot(2, 2);
    pr::ParticleEngineInfo info;
    info.emission = 200;
    info.lifetime = -1;
    // Ten times longer than the update below, so no particle dies before the count; with no speed
    // they also stay where they appear.
    info.particleLifeMin = info.particleLifeMax = 5;
    info.speedMin = info.speedMax = 0;
    info.sizeStart = info.sizeEnd = 1;
    // Only red and alpha are set, equal at start and end, so the white sprite is drawn in a steady
    // pure red.
    info.colorStart[0] = info.colorEnd[0] = 1;
    info.colorStart[3] = info.colorEnd[3] = 1;
    pr::ParticleEngine engine(info, &dot);
    engine.MoveTo(160, 60, false);
    engine.Fire();
    engine.Update(0.5f);
    // 200 a second for half a second.
    ASSERT_EQ(engine.GetParticlesAlive(), 100);
    ASSERT_TRUE(context->BeginFrame());
    engine.Render();
    context->EndFrame();
    // Red dots within the emitter's 2-pixel jitter.
    int red = 0;
    // Centres lie within 2 pixels of (160, 60) and a dot reaches 2 further, so 156..164 across;
    // the area leaves a margin around that.
    for (uint32_t c : Area(154, 54, 12, 12))
        if (c == 0xFFFF0000u)
            ++red;
    EXPECT_GT(red, 10);
    EXPECT_EQ(Pixel(100, 60), kClear);
    white->Release();
}
