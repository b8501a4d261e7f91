// Real pixels through the GL device under the offscreen video driver.
#include "support/LogCapture.h"
#include "system/HGE_Impl.h"
#include "system/TextureService.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Side of the square screen in pixels. The blend test depends on it: its eight strips of eight
// pixels fill the width exactly.
constexpr int kSize = 64;

struct Rgb {
    int r, g, b;
};

// Alpha is dropped, so comparisons made through this look at the three colour channels only.
Rgb Split(uint32_t argb) { return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)}; }

// Starts a real system with a small window for each test and skips the test where no GL window can
// be had. Tests draw with Frame, or with their own scene when they change state between quads, and
// then read the screen back with Pixel. Coordinates are in screen pixels with row 0 at the top.
class GlFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        hge = static_cast<HGE_Impl*>(hgeCreate());
        hge->System_SetStateBool(HGE_WINDOWED, true);
        hge->System_SetStateBool(HGE_USESOUND, false);
        hge->System_SetStateBool(HGE_HIDEMOUSE, false);
        // Without filtering a pixel shows one texel unmixed, so colours next to a texel border can
        // be compared exactly.
        hge->System_SetStateBool(HGE_TEXTUREFILTER, false);
        hge->System_SetStateInt(HGE_SCREENWIDTH, kSize);
        hge->System_SetStateInt(HGE_SCREENHEIGHT, kSize);
        if (!hge->System_Initiate()) {
            // The message is copied before Release, since it belongs to the system object.
            std::string why = hge->System_GetErrorMessage();
            hge->Release();
            // TearDown runs even for a skipped test, and the null pointer keeps it from releasing
            // the object a second time.
            hge = nullptr;
            GTEST_SKIP() << "no GL window here: " << why;
        }
        // The tests look at the screen after Gfx_EndScene, so this is switched on before anything
        // is drawn.
        hge->DebugKeepFrames(true);
    }
    void TearDown() override
    {
        if (hge)
            hge->Release();
    }

    uint32_t Pixel(int x, int y)
    {
        // A failed read is reported without ending the test and yields 0, whose zero alpha can't
        // equal the opaque colours the tests expect.
        std::vector<uint32_t> p;
        EXPECT_TRUE(hge->DebugReadScreen(x, y, 1, 1, p));
        return p.empty() ? 0 : p[0];
    }

    // A texture of w x h filled from 0xAARRGGBB values, row 0 first.
    HTEXTURE MakeTexture(int w, int h, const std::vector<uint32_t>& argb)
    {
        HTEXTURE t = hge->Texture_Create(w, h);
        uint32_t* p = hge->Texture_Lock(t, false);
        // The values are copied in one run, which counts on locked rows of exactly w values. The
        // list must not hold more than w * h of them.
        std::copy(argb.begin(), argb.end(), p);
        hge->Texture_Unlock(t);
        return t;
    }

    static hgeQuad Quad(float x1, float y1, float x2, float y2, uint32_t col, HTEXTURE tex, int blend,
                        float u2 = 1.0f, float v2 = 1.0f)
    {
        hgeQuad q;
        hgeQuadInit(q);
        q.tex = tex;
        q.blend = blend;
        // The corners go clockwise from the top left: top left, top right, bottom right, bottom
        // left. The texture coordinates follow the same order, and both coordinate sets get the
        // same values. A u2 or v2 above 1 runs past the edge of the texture.
        const float xs[4] = {x1, x2, x2, x1}, ys[4] = {y1, y1, y2, y2};
        const float us[4] = {0, u2, u2, 0}, vs[4] = {0, 0, v2, v2};
        for (int i = 0; i < 4; ++i)
            q.v[i] = hgeVertex{xs[i], ys[i], 0.5f, col, us[i], vs[i], us[i], vs[i]};
        return q;
    }

    void Frame(uint32_t clear, const std::vector<hgeQuad>& quads)
    {
        // ASSERT_TRUE leaves only this helper, which therefore has to return void. The calling
        // test goes on to its pixel checks after such a failure.
        ASSERT_TRUE(hge->Gfx_BeginScene());
        hge->Gfx_Clear(clear);
        for (const hgeQuad& q : quads)
            hge->Gfx_RenderQuad(&q);
        hge->Gfx_EndScene();
    }

    HGE_Impl* hge = nullptr;
};

// A macro and not a function, so that a failure is reported at the line of the test using it. The
// got argument is evaluated once, which matters because it is usually a read from the screen. An
// Rgb with braces must be wrapped in parentheses when passed, or its commas would split it into
// several arguments.
#define EXPECT_RGB_NEAR(want, got, tol)                                                            \
    do {                                                                                           \
        Rgb w_ = (want), g_ = Split(got);                                                          \
        EXPECT_NEAR(w_.r, g_.r, tol) << "red";                                                     \
        EXPECT_NEAR(w_.g, g_.g, tol) << "green";                                                   \
        EXPECT_NEAR(w_.b, g_.b, tol) << "blue";                                                    \
    } while (0)

}  // namespace

TEST_F(GlFixture, UntexturedQuadShowsItsColourOnExactlyItsPixels)
{
    // From (10, 20) to (11, 21) is exactly one pixel. The right and bottom edges are exclusive,
    // and the four neighbours checked below catch an offset or a rounding error in any direction.
    Frame(0xFF000000, {Quad(10, 20, 11, 21, 0xFF804020, 0, BLEND_DEFAULT)});
    EXPECT_EQ(0xFF804020u, Pixel(10, 20));
    for (auto xy : {std::pair<int, int>{9, 20}, {11, 20}, {10, 19}, {10, 21}})
        EXPECT_EQ(0xFF000000u, Pixel(xy.first, xy.second)) << xy.first << "," << xy.second;
    // Colour add over no texture still shows the vertex colour.
    Frame(0xFF000000, {Quad(0, 0, 8, 8, 0xFF336699, 0, BLEND_COLORADD | BLEND_ALPHABLEND)});
    EXPECT_EQ(0xFF336699u, Pixel(3, 3));
}

TEST_F(GlFixture, TransformAndVertexColourChangeOnlyTheQuadsAfterThem)
{
    // Grey 0x80 under a white vertex colour stays 0x80. Under a 0x80 vertex colour it becomes 128
    // * 128 / 255, about 64, which is 0x40.
    HTEXTURE tex = MakeTexture(1, 1, {0xFF808080});
    ASSERT_TRUE(hge->Gfx_BeginScene());
    hge->Gfx_Clear(0xFF000000);
    hgeQuad white = Quad(0, 40, 4, 44, 0xFFFFFFFF, tex, BLEND_DEFAULT);
    hgeQuad dimmed = Quad(8, 40, 12, 44, 0xFF808080, tex, BLEND_DEFAULT);
    hge->Gfx_RenderQuad(&white);
    hge->Gfx_RenderQuad(&dimmed);
    // The first two quads are already submitted in the same scene and must keep their places. Only
    // the third is moved: its x range of 0 to 4 becomes 20 to 24, so it is looked for at x = 22.
    hge->Gfx_SetTransform(0, 0, 20, 0, 0, 1, 1);
    hge->Gfx_RenderQuad(&white);
    hge->Gfx_SetTransform();
    hge->Gfx_EndScene();
    EXPECT_RGB_NEAR((Rgb{0x80, 0x80, 0x80}), Pixel(2, 42), 1);
    EXPECT_RGB_NEAR((Rgb{0x40, 0x40, 0x40}), Pixel(10, 42), 2);
    EXPECT_RGB_NEAR((Rgb{0x80, 0x80, 0x80}), Pixel(22, 42), 1);  // moved by the transform
    hge->Texture_Free(tex);
}

TEST_F(GlFixture, EachBlendWordGivesItsMix)
{
    // A white texel of alpha 0x80 under the vertex colour (0x40, 0x80, 0xC0, alpha 0xFF),
    // over a background of 0x20 grey.
    HTEXTURE tex = MakeTexture(1, 1, {0x80FFFFFF});
    const double a = 128 / 255.0;
    const Rgb c = {0x40, 0x80, 0xC0};
    const Rgb bg = {0x20, 0x20, 0x20};
    // Computes source times its factor plus background times its factor, capped at 255 and
    // rounded. For red with plain alpha blending this is 64 * 0.502 + 32 * 0.498 = 48.06, so 48;
    // with additive blending it is 64 * 0.502 + 32 = 64.13, so 64.
    auto mix = [](double s, double sf, double d, double df) { return int(std::min(255.0, s * sf + d * df) + 0.5); };
    struct Case {
        int blend;
        Rgb want;
    };
    std::vector<Case> cases = {
        // multiply, alpha blend
        {BLEND_COLORMUL | BLEND_ALPHABLEND,
         {mix(c.r, a, bg.r, 1 - a), mix(c.g, a, bg.g, 1 - a), mix(c.b, a, bg.b, 1 - a)}},
        // multiply, additive
        {BLEND_COLORMUL | BLEND_ALPHAADD, {mix(c.r, a, bg.r, 1), mix(c.g, a, bg.g, 1), mix(c.b, a, bg.b, 1)}},
        // add, alpha blend: texture + colour saturates to white
        {BLEND_COLORADD | BLEND_ALPHABLEND, {mix(255, a, bg.r, 1 - a), mix(255, a, bg.g, 1 - a), mix(255, a, bg.b, 1 - a)}},
        {BLEND_COLORADD | BLEND_ALPHAADD, {mix(255, a, bg.r, 1), mix(255, a, bg.g, 1), mix(255, a, bg.b, 1)}},
        // explicit ONE, ONE
        {BLEND_EXPLICIT | BLEND_SRC(HGEBLEND_ONE) | BLEND_DST(HGEBLEND_ONE),
         {mix(c.r, 1, bg.r, 1), mix(c.g, 1, bg.g, 1), mix(c.b, 1, bg.b, 1)}},
        // explicit ZERO, SRCCOLOR: the background multiplied by the colour
        {BLEND_EXPLICIT | BLEND_SRC(HGEBLEND_ZERO) | BLEND_DST(HGEBLEND_SRCCOLOR),
         {mix(0, 0, bg.r, c.r / 255.0), mix(0, 0, bg.g, c.g / 255.0), mix(0, 0, bg.b, c.b / 255.0)}},
        // explicit DESTALPHA, ZERO: the screen's alpha is always one
        {BLEND_EXPLICIT | BLEND_SRC(HGEBLEND_DESTALPHA) | BLEND_DST(HGEBLEND_ZERO), {c.r, c.g, c.b}},
        // a classic word after an explicit one
        {BLEND_DEFAULT, {mix(c.r, a, bg.r, 1 - a), mix(c.g, a, bg.g, 1 - a), mix(c.b, a, bg.b, 1 - a)}},
    };
    // All in one frame, side by side: each quad keeps its own blend however the
    // device joins the runs. Explicit factors keep the colour operation of the
    // classic word before them: a one-pixel quad far away sets it to multiply.
    std::vector<hgeQuad> quads;
    for (size_t i = 0; i < cases.size(); ++i) {
        // This quad covers only the bottom right pixel, far from the strips, which end at y = 16.
        // It comes before every case, so that no case inherits the colour operation of the one
        // before it.
        quads.push_back(Quad(63, 63, 64, 64, 0xFFFFFFFF, tex, BLEND_DEFAULT));
        quads.push_back(Quad(i * 8.0f, 0, i * 8.0f + 8, 16, 0xFF4080C0, tex, cases[i].blend));
    }
    Frame(0xFF202020, quads);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "blend 0x" << std::hex << cases[i].blend);
        // Each strip is read in its middle, at x = 8 * i + 4. The tolerance of 2 absorbs rounding
        // in the device.
        EXPECT_RGB_NEAR(cases[i].want, Pixel(static_cast<int>(i) * 8 + 4, 8), 2);
    }
    hge->Texture_Free(tex);
}

TEST_F(GlFixture, TexelsOfAlphaZeroAreNeverDrawn)
{
    HTEXTURE tex = MakeTexture(2, 1, {0x00FFFFFF, 0x01FFFFFF});
    // The explicit ONE, ZERO mix is the telling case: it ignores alpha when mixing, so a fully
    // transparent white texel would show as white unless it were dropped before blending.
    for (int blend : {int(BLEND_DEFAULT), int(BLEND_COLORADD), BLEND_EXPLICIT | BLEND_SRC(HGEBLEND_ONE) | BLEND_DST(HGEBLEND_ZERO)}) {
        Frame(0xFF102030, {Quad(0, 0, 16, 16, 0xFFFFFFFF, tex, blend)});
        // The two texels are stretched over 16 pixels, so x = 2 lies in the transparent half and x
        // = 12 in the half with alpha 1. There even ordinary blending moves red from 16 to about
        // 17, enough to differ from the background.
        EXPECT_EQ(0xFF102030u, Pixel(2, 8)) << blend;
        EXPECT_NE(0xFF102030u, Pixel(12, 8)) << "alpha 1/255 passes the test";
    }
    hge->Texture_Free(tex);
}

TEST_F(GlFixture, OpaqueWhiteVerticesShowTheTexelOrSaturateWhenAdded)
{
    HTEXTURE tex = MakeTexture(1, 1, {0xFF336699});
    // Multiplying by opaque white leaves the texel alone, while adding it drives every channel to
    // 255, so the first two quads must differ although their vertex colours are equal. The third
    // adds 0x80 to each channel: 0x33 becomes 0xB3, 0x66 becomes 0xE6, and 0x99 would be 0x119 and
    // stops at 0xFF.
    Frame(0xFF000000, {Quad(0, 0, 8, 8, 0xFFFFFFFF, tex, BLEND_DEFAULT),
                       Quad(8, 0, 16, 8, 0xFFFFFFFF, tex, BLEND_COLORADD | BLEND_ALPHABLEND),
                       Quad(16, 0, 24, 8, 0xFF808080, tex, BLEND_COLORADD | BLEND_ALPHABLEND)});
    EXPECT_EQ(0xFF336699u, Pixel(4, 4));
    EXPECT_EQ(0xFFFFFFFFu, Pixel(12, 4));
    EXPECT_RGB_NEAR((Rgb{0xB3, 0xE6, 0xFF}), Pixel(20, 4), 1);
    hge->Texture_Free(tex);
}

TEST_F(GlFixture, ClippingStopsDrawingAtItsEdges)
{
    ASSERT_TRUE(hge->Gfx_BeginScene());
    hge->Gfx_Clear(0xFF000000);
    // The arguments are x, y, width and height, so columns 10 to 29 and rows 12 to 19 stay open.
    // The checks below take two opposite corners inside and one pixel just outside each of the
    // four edges.
    hge->Gfx_SetClipping(10, 12, 20, 8);
    hgeQuad q = Quad(0, 0, kSize, kSize, 0xFFFF0000, 0, BLEND_DEFAULT);
    hge->Gfx_RenderQuad(&q);
    // Clipping is lifted after the quad is submitted but before the scene ends; the quad must
    // still be drawn with the rectangle that was set when it came in.
    hge->Gfx_SetClipping();
    hge->Gfx_EndScene();
    EXPECT_EQ(0xFFFF0000u, Pixel(10, 12));
    EXPECT_EQ(0xFFFF0000u, Pixel(29, 19));
    EXPECT_EQ(0xFF000000u, Pixel(9, 12));
    EXPECT_EQ(0xFF000000u, Pixel(30, 15));
    EXPECT_EQ(0xFF000000u, Pixel(15, 11));
    EXPECT_EQ(0xFF000000u, Pixel(15, 20));
}

TEST_F(GlFixture, ViewTransformScalesTheScene)
{
    ASSERT_TRUE(hge->Gfx_BeginScene());
    hge->Gfx_Clear(0xFF000000);
    // Scaling by 2 turns the quad's range of 5 to 10 into 10 to 20, so pixels 10 and 19 are the
    // first and last ones covered on each axis.
    hge->Gfx_SetTransform(0, 0, 0, 0, 0, 2, 2);
    hgeQuad q = Quad(5, 5, 10, 10, 0xFF00FF00, 0, BLEND_DEFAULT);
    hge->Gfx_RenderQuad(&q);
    hge->Gfx_SetTransform();
    hge->Gfx_EndScene();
    EXPECT_EQ(0xFF00FF00u, Pixel(10, 10));
    EXPECT_EQ(0xFF00FF00u, Pixel(19, 19));
    EXPECT_EQ(0xFF000000u, Pixel(9, 9));
    EXPECT_EQ(0xFF000000u, Pixel(20, 20));
}

TEST_F(GlFixture, ClampStretchesTheEdgeAndWrapRepeats)
{
    // Left texel red, right texel blue; the quad spans the texture twice.
    HTEXTURE tex = MakeTexture(2, 1, {0xFFFF0000, 0xFF0000FF});
    // With u running to 2 over eight pixels, each texel is two pixels wide. Wrapping gives red,
    // blue, red, blue, and clamping gives red and then blue to the end. Pixel 4 is the one that
    // tells them apart. The same texture serves both rounds, so the setting has to act on textures
    // that already exist.
    for (bool clamp : {false, true}) {
        hge->System_SetStateBool(HGE_TEXTURECLAMP, clamp);
        Frame(0xFF000000, {Quad(0, 0, 8, 4, 0xFFFFFFFF, tex, BLEND_DEFAULT, 2.0f, 1.0f)});
        EXPECT_EQ(0xFFFF0000u, Pixel(0, 1));
        EXPECT_EQ(0xFF0000FFu, Pixel(3, 1));
        EXPECT_EQ(clamp ? 0xFF0000FFu : 0xFFFF0000u, Pixel(4, 1)) << "clamp " << clamp;
        EXPECT_EQ(0xFF0000FFu, Pixel(7, 1));
    }
    hge->Texture_Free(tex);
}

TEST_F(GlFixture, SecondTextureModulatesWithItsOwnOffset)
{
    // Equal widths: one texel of the first texture covers one of the second.
    HTEXTURE tex = MakeTexture(2, 1, {0xFFFFFFFF, 0xFFFFFFFF});
    // Second texture: left half grey, right half white.
    HTEXTURE tex2 = MakeTexture(2, 1, {0xFF808080, 0xFFFFFFFF});
    // The first texture and the vertices are white, so the product on the screen is simply the
    // colour of the second texture.
    hgeQuad q = Quad(0, 0, 16, 16, 0xFFFFFFFF, tex, BLEND_DEFAULT);
    q.tex2 = tex2;
    for (int i = 0; i < 4; ++i)
        q.v[i].tx2 = (i == 1 || i == 2) ? 1.0f : 0.0f;
    Frame(0xFF000000, {q});
    EXPECT_EQ(0xFF808080u, Pixel(4, 8));
    EXPECT_EQ(0xFFFFFFFFu, Pixel(12, 8));
    // Shifted by half its width, the grey half moves under the right half of the quad.
    q.offsetU = 0.5f;
    // Pixel 12 has its centre at 12.5 / 16 = 0.78 across the quad. The offset takes it to 1.28,
    // which wraps to 0.28 and falls in the grey half.
    Frame(0xFF000000, {q});
    EXPECT_EQ(0xFF808080u, Pixel(12, 8));
    hge->Texture_Free(tex);
    hge->Texture_Free(tex2);
}

TEST_F(GlFixture, RenderTargetKeepsTheTopRowOnTop)
{
    HTARGET target = hge->Target_Create(16, 16, false);
    ASSERT_NE(0u, target);
    ASSERT_TRUE(hge->Gfx_BeginScene(target));
    hge->Gfx_Clear(0xFF0000FF);
    // Red covers only the top 4 of the 16 rows, so the content is not symmetrical. GL counts rows
    // from the bottom, and a target shown upside down would have red in rows 12 to 15, where blue
    // is expected.
    hgeQuad top = Quad(0, 0, 16, 4, 0xFFFF0000, 0, BLEND_DEFAULT);
    hge->Gfx_RenderQuad(&top);
    hge->Gfx_EndScene();
    Frame(0xFF000000, {Quad(0, 0, 16, 16, 0xFFFFFFFF, hge->Target_GetTexture(target), BLEND_DEFAULT)});
    EXPECT_EQ(0xFFFF0000u, Pixel(8, 1));
    EXPECT_EQ(0xFF0000FFu, Pixel(8, 12));
    hge->Target_Free(target);
}

TEST_F(GlFixture, LoadsImagesByContentAndRefusesOthers)
{
    test::TempDir dir;
    // A PNG under a .jpg name.
    const unsigned char rgba[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
    // The last argument is the row stride in bytes: three pixels of four bytes make 12.
    ASSERT_TRUE(stbi_write_png(dir.file("pic.jpg").c_str(), 3, 1, 4, rgba, 12));
    HTEXTURE t = hge->Texture_Load(dir.file("pic.jpg").c_str());
    ASSERT_NE(0u, t);
    // The width of 3 is not a power of two. The true argument asks for the size of the image
    // itself, and the drawing below relies on it to put one texel on each pixel.
    EXPECT_EQ(3, hge->Texture_GetWidth(t, true));
    EXPECT_EQ(1, hge->Texture_GetHeight(t, true));
    Frame(0xFF000000, {Quad(0, 0, 3, 1, 0xFFFFFFFF, t, BLEND_DEFAULT)});
    EXPECT_EQ(0xFFFF0000u, Pixel(0, 0));
    EXPECT_EQ(0xFF00FF00u, Pixel(1, 0));
    EXPECT_EQ(0xFF0000FFu, Pixel(2, 0));
    hge->Texture_Free(t);

    const char junk[] = "DDS not really an image";
    // Given a size, Texture_Load reads from memory instead of treating the pointer as a file name.
    // The data starts like a DDS file, so a matching signature alone must not be enough for it to
    // be accepted.
    EXPECT_EQ(0u, hge->Texture_Load(junk, sizeof junk));
    EXPECT_STREQ("Can't create texture", hge->System_GetErrorMessage());
    // A file that can't be read gives a different message from data that can't be decoded, and
    // this one includes the path.
    EXPECT_EQ(0u, hge->Texture_Load(dir.file("missing.png").c_str()));
    EXPECT_EQ("Can't load resource: " + dir.file("missing.png"), hge->System_GetErrorMessage());
}

TEST_F(GlFixture, SnapshotIsABitmapOfTheScreenUnderTheFirstFreeName)
{
    test::TempDir dir;
    // Sends the snapshot into the temporary folder. With shot000 and shot002 present, the first
    // free name is shot001, in the gap and not after the highest number.
    hge->System_SetStateString(HGE_APPPATH, dir.path().c_str());
    dir.write("shot000.bmp", "x");
    dir.write("shot002.bmp", "keep");
    HTEXTURE tex = MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    Frame(0xFF000000, {Quad(0, 0, 32, 32, 0xFFFFFFFF, tex, BLEND_DEFAULT)});
    hge->System_Snapshot();
    EXPECT_EQ("keep", dir.read("shot002.bmp")) << "an existing shot is never overwritten";
    int w = 0, h = 0, n = 0;
    unsigned char* img = stbi_load(dir.file("shot001.bmp").c_str(), &w, &h, &n, 3);
    ASSERT_NE(nullptr, img);
    EXPECT_EQ(kSize, w);
    EXPECT_EQ(kSize, h);
    // Packs three bytes in red, green, blue order, as stb_image returns them, into 0xRRGGBB. Rows
    // are w * 3 bytes long with no padding.
    auto at = [&](int x, int y) {
        const unsigned char* p = img + (y * w + x) * 3;
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    };
    // Each texel covers 16 by 16 pixels. Four different colours, one in each quarter, expose a
    // picture that is flipped on either axis or has red and blue exchanged; the last point lies
    // outside the quad and shows the clear colour.
    EXPECT_EQ(0xFF0000u, at(4, 4));
    EXPECT_EQ(0x00FF00u, at(20, 4));
    EXPECT_EQ(0x0000FFu, at(4, 20));
    EXPECT_EQ(0xFFFFFFu, at(20, 20));
    EXPECT_EQ(0x000000u, at(40, 40));
    stbi_image_free(img);
    hge->Texture_Free(tex);
}

TEST_F(GlFixture, DrawingGoesOnAcrossFullScreenAndBack)
{
    HTEXTURE tex = MakeTexture(1, 1, {0xFF00FFFF});
    // The texture is made once, before either switch, so it has to remain usable through both.
    // Pixels are still addressed in the 64 by 64 design size, whatever size the full-screen window
    // has.
    for (bool windowed : {false, true}) {
        hge->System_SetStateBool(HGE_WINDOWED, windowed);
        EXPECT_EQ(windowed, hge->System_GetStateBool(HGE_WINDOWED));
        EXPECT_EQ(kSize, hge->System_GetStateInt(HGE_SCREENWIDTH)) << "the screen keeps its design size";
        Frame(0xFF000000, {Quad(4, 4, 12, 12, 0xFFFFFFFF, tex, BLEND_DEFAULT)});
        EXPECT_EQ(0xFF00FFFFu, Pixel(8, 8)) << "windowed " << windowed;
        EXPECT_EQ(0xFF000000u, Pixel(20, 20));
    }
    hge->Texture_Free(tex);
}

TEST_F(GlFixture, TextureOutlivingTheDeviceIsFreedSafely)
{
    HTEXTURE tex = MakeTexture(1, 1, {0xFFFFFFFF});
    Frame(0xFF000000, {Quad(0, 0, 4, 4, 0xFFFFFFFF, tex, BLEND_DEFAULT)});
    // TearDown still calls Release afterwards, so this also runs a release that follows an
    // explicit shutdown.
    hge->System_Shutdown();
    hge->Texture_Free(tex);  // no context any more: only the copy goes
    EXPECT_EQ(nullptr, hge->System_GetStateHwnd(HGE_HWND));
}

// Does not use the fixture because the depth buffer has to be requested before the system is
// initiated, and the fixture has already done that by the time a test body runs.
TEST(GlDepth, TransparentTexelsWriteNoDepth)
{
    HGE_Impl* hge = static_cast<HGE_Impl*>(hgeCreate());
    hge->System_SetStateBool(HGE_WINDOWED, true);
    hge->System_SetStateBool(HGE_USESOUND, false);
    hge->System_SetStateBool(HGE_ZBUFFER, true);
    hge->System_SetStateBool(HGE_TEXTUREFILTER, false);
    hge->System_SetStateInt(HGE_SCREENWIDTH, 32);
    hge->System_SetStateInt(HGE_SCREENHEIGHT, 32);
    if (!hge->System_Initiate()) {
        hge->Release();
        GTEST_SKIP() << "no GL window here";
    }
    hge->DebugKeepFrames(true);
    // Left texel transparent, right texel opaque, drawn near with depth writes; then
    // a red quad behind it.
    HTEXTURE tex = hge->Texture_Create(2, 1);
    uint32_t* p = hge->Texture_Lock(tex, false);
    p[0] = 0x00FFFFFF;
    p[1] = 0xFF00FF00;
    hge->Texture_Unlock(tex);
    auto quad = [](float z, uint32_t col, HTEXTURE t, int blend) {
        hgeQuad q;
        hgeQuadInit(q);
        q.tex = t;
        q.blend = blend;
        const float xs[4] = {0, 16, 16, 0}, ys[4] = {0, 0, 16, 16}, us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i)
            q.v[i] = hgeVertex{xs[i], ys[i], z, col, us[i], vs[i], 0, 0};
        return q;
    };
    ASSERT_TRUE(hge->Gfx_BeginScene());
    hge->Gfx_Clear(0xFF000000);
    // The nearer quad, with the smaller z, is drawn first, so the far one can appear only where no
    // depth was written. If the transparent texel did write depth, the left half would show the
    // black clear colour instead of red.
    hgeQuad front = quad(0.1f, 0xFFFFFFFF, tex, BLEND_DEFAULT_Z);
    hgeQuad back = quad(0.5f, 0xFFFF0000, 0, BLEND_DEFAULT_Z);
    hge->Gfx_RenderQuad(&front);
    hge->Gfx_RenderQuad(&back);
    hge->Gfx_EndScene();
    std::vector<uint32_t> px;
    // One row of 16 pixels through the middle of both quads: indexes 0 to 7 lie under the
    // transparent texel and 8 to 15 under the opaque one.
    ASSERT_TRUE(hge->DebugReadScreen(0, 8, 16, 1, px));
    EXPECT_EQ(0xFFFF0000u, px[2]) << "behind a transparent texel the far quad shows";
    EXPECT_EQ(0xFF00FF00u, px[12]) << "the opaque texel keeps the far quad out";
    hge->Texture_Free(tex);
    hge->Release();
}

TEST(GlHeadless, MessageBoxesAreLoggedNotShown)
{
    HGE_Impl* hge = static_cast<HGE_Impl*>(hgeCreate());
    test::LogCapture cap(1);
    // Fatal on purpose: with a display that is not headless, the next call could wait for someone
    // to press a button.
    ASSERT_TRUE(hge->Display()->IsHeadless());
    hge->Display()->MessageBox("Title", "No sound card found", true);  // would block if shown
    EXPECT_TRUE(cap.contains("No sound card found"));
    hge->Release();
}

TEST(GlStartUp, ClassicStartUpWritesItsLogAndShutDownEndsIt)
{
    test::TempDir dir;
    HGE_Impl* hge = static_cast<HGE_Impl*>(hgeCreate());
    // The log file is named before the system is initiated, so that the start-up lines go into it.
    hge->System_SetStateString(HGE_LOGFILE, dir.file("hge.log").c_str());
    hge->System_SetStateBool(HGE_WINDOWED, true);
    hge->System_SetStateBool(HGE_USESOUND, false);
    hge->System_SetStateInt(HGE_SCREENWIDTH, 40);
    hge->System_SetStateInt(HGE_SCREENHEIGHT, 30);
    if (!hge->System_Initiate()) {
        hge->Release();
        GTEST_SKIP() << "no GL window here";
    }
    hge->DebugKeepFrames(true);
    EXPECT_NE(nullptr, hge->System_GetStateHwnd(HGE_HWND));
    // Release is called without a separate shutdown, and the closing lines are still expected, so
    // it has to shut the system down itself. The log is read only after this, when those lines
    // have been written.
    hge->Release();
    std::string log = dir.read("hge.log");
    // Each text is searched for on its own: the test shows that all of them are present, not in
    // which order. The mode line carries the 40 by 30 size set above.
    for (const char* line : {"HGE Started..", "Application: HGE", "OS: ", "Memory: ", "Mode: 40 x 30 x X8R8G8B8",
                             "Init done.", "Finishing..", "The End."})
        EXPECT_NE(std::string::npos, log.find(line)) << line << " in\n" << log;
}
