/*
 * Writes small images into a temporary root, loads them by name and compares the texels read
 * through Lock with the known colours. The load tests establish which file wins for a name, and
 * the merge tests how a second image supplies the alpha. Others cover failed loads with their log
 * lines, the cache that remembers such failures, lock rectangles and alpha hits, and renderer
 * registration. The last one traces the colour conversion of a video row by hand. Textures are
 * released before the environment they came from goes away.
 */
#include "render/Texture.h"

#include "render/ResourceCache.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace test;

namespace {

// A flat colour per file, so the loaded texture tells which file won.
const uint32_t kPng = 0xFF0000FF, kJpg = 0xFF00FF00, kRgbJpg = 0xFFFF0000, kJpeg = 0xFF808080, kAlpha = 0xFF400000;

// Writes PNG data whatever the ending of the path, so the .jpg names in the tests below give their
// colours back exactly, without JPEG loss.
void Flat(const std::string& path, uint32_t colour, int w = 4, int h = 4)
{
    WritePng(path, w, h, [colour](int, int) { return colour; });
}

// Reads one texel through a 1 x 1 lock and puts the B, G, R, A bytes together as 0xAARRGGBB, the
// form in which the colours are written.
uint32_t Texel(pr::Texture& tex, int x, int y)
{
    pr::IntRect r;
    r.x = x;
    r.y = y;
    r.width = r.height = 1;
    const uint8_t* p = tex.Lock(r, pr::LOCK_READONLY);
    // A refused lock returns a value that differs from every flat colour above, so a comparison
    // with one of them fails instead of passing by chance.
    if (!p)
        return 0xDEADBEEF;
    uint32_t c = (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    // The bytes are read before this, since the pointer holds only while the texture is locked.
    tex.Unlock();
    return c;
}

struct ProbeCase {
    const char* label;
    std::vector<std::pair<const char*, uint32_t>> files;  // path under the root, colour
    const char* asked;
    uint32_t expected;  // 0: no texture
};

}  // namespace

TEST(TextureLoad, ProbesEndingsAndTheLastExistingWins)
{
    // The two .rgb.jpg names differ by how they are reached: found by probing, the red byte of the
    // alpha image becomes the alpha, so 0xFFFF0000 with red 0x40 gives 0x40FF0000; asked for by
    // the full name, the image stays as it is.
    const std::vector<ProbeCase> cases = {
        {"png and jpeg: jpeg", {{"d/a.png", kPng}, {"d/a.jpeg", kJpeg}}, "d/a", kJpeg},
        {"png and rgb.jpg with alpha: merged rgb.jpg",
         {{"d/a.png", kPng}, {"d/a.rgb.jpg", kRgbJpg}, {"d/a.alpha.jpg", kAlpha}}, "d/a", (kRgbJpg & 0xFFFFFF) | 0x40000000},
        {"rgb.jpg without its alpha image: unchanged", {{"d/a.rgb.jpg", kRgbJpg}}, "d/a", kRgbJpg},
        {"jpg and rgb.jpg: rgb.jpg", {{"d/a.jpg", kJpg}, {"d/a.rgb.jpg", kRgbJpg}}, "d/a", kRgbJpg},
        {"missing .png, present .jpg: the .jpg", {{"d/a.jpg", kJpg}}, "d/a.png", kJpg},
        {"the name itself exists: no probing", {{"d/a.png", kPng}, {"d/a.jpeg", kJpeg}}, "d/a.png", kPng},
        {"rgb.jpg by its full name: no merge", {{"d/a.rgb.jpg", kRgbJpg}, {"d/a.alpha.jpg", kAlpha}}, "d/a.rgb.jpg",
         kRgbJpg},
        {"backslashes", {{"d/a.jpg", kJpg}}, "d\\a", kJpg},
        {"other letter case on disk", {{"d/A.PNG", kPng}}, "D/a.png", kPng},
        {"nothing present", {}, "d/a", 0},
        {"no directory part: never probed", {{"a.png", kPng}}, "a", 0},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new root for each case, or files of an earlier case would take part in the probing.
        RenderEnv env;
        env.MakeDir("d");
        for (const auto& f : c.files)
            Flat(env.Path(f.first), f.second);
        pr::Texture* tex = pr::LoadTexture(c.asked, "");
        if (!c.expected) {
            EXPECT_EQ(tex, nullptr);
            continue;
        }
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(Texel(*tex, 1, 1), c.expected);
        tex->Release();
    }
}

TEST(TextureLoad, DirectoryNamedLikeTheTextureIsNoFile)
{
    RenderEnv env;
    env.MakeDir("d");
    // This directory has exactly the name asked for. A check for mere existence would take it as
    // the texture and never try the .png ending.
    env.MakeDir("d/button");
    Flat(env.Path("d/button.png"), kPng);
    pr::Texture* tex = pr::LoadTexture("d/button", "");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(Texel(*tex, 0, 0), kPng);
    tex->Release();
}

TEST(TextureLoad, ExplicitAlphaPathIsUsed)
{
    RenderEnv env;
    env.MakeDir("d");
    Flat(env.Path("d/a.rgb.jpg"), kRgbJpg);
    Flat(env.Path("d/mask.png"), 0xFF7F0000);
    // The second argument names the alpha image, here with a backslash. There is no d/a.alpha.jpg,
    // so an alpha of 0x7F can only come from the red byte of the mask.
    pr::Texture* tex = pr::LoadTexture("d/a", "d\\mask.png");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(Texel(*tex, 2, 2) >> 24, 0x7Fu);
    tex->Release();
}

TEST(TextureMerge, NearestTexelWithExactIntegerMapping)
{
    struct Case {
        int wc, hc, wa, ha;
    };
    // Power-of-two halves, and odd sizes where float accumulation misplaces columns.
    for (Case c : {Case{8, 8, 4, 4}, Case{100, 60, 50, 30}, Case{100, 60, 33, 17}, Case{640, 2, 640, 2},
                   Case{300, 3, 150, 3}}) {
        SCOPED_TRACE(std::to_string(c.wc) + "x" + std::to_string(c.hc) + " <- " + std::to_string(c.wa) + "x" +
                     std::to_string(c.ha));
        RenderEnv env;
        env.MakeDir("d");
        Flat(env.Path("d/m.rgb.jpg"), 0xFF123456, c.wc, c.hc);
        // Red of the alpha image encodes its texel position.
        WritePng(env.Path("d/m.alpha.jpg"), c.wa, c.ha,
                 [](int x, int y) { return 0xFF000000u | (uint32_t((x * 7 + y * 13) & 0xFF) << 16) | 0x0000FFu; });
        pr::Texture* tex = pr::LoadTexture("d/m", "");
        ASSERT_NE(tex, nullptr);
        const uint8_t* p = tex->Lock(pr::IntRect(), pr::LOCK_READONLY);
        ASSERT_NE(p, nullptr);
        // Counting gives one failure line for a case instead of up to 6000, the number of texels
        // in a 100 x 60 image.
        int wrong = 0;
        for (int y = 0; y < c.hc; ++y)
            for (int x = 0; x < c.wc; ++x) {
                const uint8_t* px = p + (static_cast<size_t>(y) * c.wc + x) * 4;
                // Multiplying before dividing keeps the mapping exact and inside the alpha image:
                // for width 100 on 33, the last column is 99 * 33 / 100 = 32.
                int ax = x * c.wa / c.wc, ay = y * c.ha / c.hc;
                // The alpha must be the red byte at that position. Blue and alpha are 0xFF
                // throughout the alpha image, so taking either of those instead would show. The
                // colour 0x123456 has to remain, lying in memory as 0x56, 0x34, 0x12.
                if (px[3] != ((ax * 7 + ay * 13) & 0xFF) || px[0] != 0x56 || px[1] != 0x34 || px[2] != 0x12)
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0);
        tex->Unlock();
        tex->Release();
    }
}

TEST(TextureMerge, HalfSizeAlphaCoversTwoByTwoBlocks)
{
    RenderEnv env;
    env.MakeDir("d");
    Flat(env.Path("d/m.rgb.jpg"), 0xFFFFFFFF, 6, 4);
    // The six alpha texels hold 10 to 15, each a different value. The image texel (5, 3) belongs
    // to the alpha texel (2, 1) and gets 10 + 2 + 3 = 15.
    WritePng(env.Path("d/m.alpha.jpg"), 3, 2, [](int x, int y) { return 0xFF000000u | (uint32_t(10 + x + 3 * y) << 16); });
    pr::Texture* tex = pr::LoadTexture("d/m", "");
    ASSERT_NE(tex, nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(Texel(*tex, x, y) >> 24, uint32_t(10 + x / 2 + 3 * (y / 2))) << x << "," << y;
    tex->Release();
}

TEST(TextureMerge, RealJpegPair)
{
    RenderEnv env;
    env.MakeDir("d");
    // Flat 16 x 16 blocks survive JPEG coding within a few levels.
    WriteJpg(env.Path("d/j.rgb.jpg"), 32, 32, [](int x, int y) { return ((x / 16 + y / 16) % 2) ? 0xFF3060C0u : 0xFFC06030u; });
    WriteJpg(env.Path("d/j.alpha.jpg"), 32, 32, [](int x, int) { return x < 16 ? 0xFF202020u : 0xFFE0E0E0u; });
    pr::Texture* tex = pr::LoadTexture("d/j", "");
    ASSERT_NE(tex, nullptr);
    // Both points lie well inside their 16 x 16 blocks, away from the edges where JPEG coding
    // mixes neighbours. The first is in the 0xC06030 block with alpha 0x20, the second has alpha
    // 0xE0.
    uint32_t a = Texel(*tex, 4, 4), b = Texel(*tex, 20, 4);
    EXPECT_NEAR(int(a >> 24), 0x20, 3);
    EXPECT_NEAR(int(b >> 24), 0xE0, 3);
    EXPECT_NEAR(int((a >> 16) & 0xFF), 0xC0, 3);
    EXPECT_NEAR(int(a & 0xFF), 0x30, 3);
    tex->Release();
}

TEST(Texture, SizesOrderAndAlphaOfDecodedFiles)
{
    RenderEnv env;
    // 100 x 60 NPOT, opaque colour 0x112233 with B,G,R,A memory order.
    WritePng(env.Path("npot.png"), 100, 60, [](int, int) { return 0xFF112233u; });
    WriteJpg(env.Path("photo.jpg"), 16, 8, [](int, int) { return 0xFF808080u; });
    pr::Texture* png = pr::LoadTexture("npot.png", "");
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->GetImageWidth(), 100);
    EXPECT_EQ(png->GetImageHeight(), 60);
    // The surface keeps the image's own size and isn't rounded up to 128 x 64.
    EXPECT_EQ(png->GetWidth(), 100);
    EXPECT_EQ(png->GetHeight(), 60);
    const uint8_t* p = png->Lock(pr::IntRect(), pr::LOCK_READONLY);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0x33);
    EXPECT_EQ(p[1], 0x22);
    EXPECT_EQ(p[2], 0x11);
    EXPECT_EQ(p[3], 0xFF);
    png->Unlock();
    EXPECT_NE(png->GetHandle(), 0u);
    // The handle is the native texture pointer held as an integer.
    EXPECT_EQ(reinterpret_cast<void*>(png->GetHandle()), png->GetNativeTexture());
    png->Release();

    pr::Texture* jpg = pr::LoadTexture("photo.jpg", "");
    ASSERT_NE(jpg, nullptr);
    // JPEG has no alpha channel, so the loader has to fill in full opacity.
    EXPECT_EQ(Texel(*jpg, 3, 3) >> 24, 0xFFu);
    jpg->Release();
}

TEST(Texture, UnloadableFiles)
{
    RenderEnv env;
    env.dir.write("bad.png", "not an image");
    env.dir.write("empty.png", "");
    std::string cut;
    WritePng(env.Path("whole.png"), 8, 8, [](int, int) { return 0xFF00FF00u; });
    cut = env.dir.read("whole.png");
    // Without its last 30 bytes the file still begins like a PNG: the type is recognised and the
    // failure comes later, in decoding.
    env.dir.write("cut.png", cut.substr(0, cut.size() - 30));
    struct Case {
        const char* name;
        const char* error;  // the error line
        int cantCreate;     // the "Can't create texture." lines
    };
    // An empty file is turned away before a texture is attempted, hence no "Can't create texture."
    // line. For the cut file only the start of the error line is compared, not the reason after
    // it.
    for (const Case c : {Case{"bad.png", "Picture bad.png not loaded: unknown image type", 1},
                         Case{"cut.png", "Picture cut.png not loaded: ", 1},
                         Case{"empty.png", "Picture empty.png not loaded: the file is empty", 0}}) {
        SCOPED_TRACE(c.name);
        LogCapture cap(2);
        EXPECT_EQ(pr::LoadTexture(c.name, ""), nullptr);
        EXPECT_EQ(cap.count("Can't create texture."), c.cantCreate);
        ASSERT_EQ(cap.count(c.error), 1) << cap.joined();
        for (const LogCapture::Line& line : cap.lines()) {
            // Only the error line has to be at level 0; other captured lines may have another
            // level.
            if (line.text.find(c.error) != std::string::npos) {
                EXPECT_EQ(line.level, 0);
            }
        }
    }
}

// A picture that will not open follows the file layer's rule: one error line
// with the name and the reason, written once for a name however often it is
// asked for (a sprite made every frame asks every frame), until the file
// changes or the cache is dropped.
TEST(TextureCache, AFailedPictureIsOneErrorLineWithItsReasonOnceAName)
{
    RenderEnv env;
    env.MakeDir("data");
    env.MakeDir("data/folder.png");
    env.dir.write("data/broken.png", "not an image");
    pr::ResourceCache cache;
    // The line repeats the name just as it was asked for, with its backslash and letter case, so
    // the second entry is reported on its own although the first is also a missing file.
    const struct {
        const char* name;
        const char* line;
    } cases[] = {
        {"data/missing.png", "Picture data/missing.png not loaded: file not found"},
        {"DATA\\Missing", "Picture DATA\\Missing not loaded: file not found"},
        {"data/folder.png", "Picture data/folder.png not loaded: not a regular file"},
        {"data/broken.png", "Picture data/broken.png not loaded: unknown image type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture cap(1);
        // Fifty requests stand for fifty frames; a failure that wasn't remembered would write
        // fifty lines.
        for (int frame = 0; frame < 50; ++frame)
            EXPECT_EQ(cache.GetTexture(c.name), nullptr);
        ASSERT_EQ(cap.lines().size(), 1u) << cap.joined();
        EXPECT_EQ(cap.lines()[0].level, 0);
        EXPECT_EQ(cap.lines()[0].text, c.line);
    }
    {
        // Dropping the cache asks again, and says again.
        LogCapture cap(1);
        // This must drop the remembered failures together with the textures, or the next request
        // would stay silent.
        cache.ClearTextures();
        EXPECT_EQ(cache.GetTexture("data/missing.png"), nullptr);
        EXPECT_EQ(cap.count("Picture data/missing.png not loaded: file not found"), 1) << cap.joined();
    }
    // A file mended meanwhile loads at the next request.
    WritePng(env.Path("data/broken.png"), 2, 2, [](int, int) { return 0xFFFFFFFFu; });
    // One file is changed and the other appears for the first time. Neither remembered failure may
    // outlast that, and the cache isn't cleared in between.
    WritePng(env.Path("data/missing.png"), 2, 2, [](int, int) { return 0xFFFFFFFFu; });
    LogCapture cap(1);
    EXPECT_NE(cache.GetTexture("data/broken.png"), nullptr);
    EXPECT_NE(cache.GetTexture("data/missing.png"), nullptr);
    EXPECT_EQ(cap.count("not loaded"), 0) << cap.joined();
}

TEST(Texture, LockRectanglesAndTestAlpha)
{
    RenderEnv env;
    // alpha = x * 4, column 5 fully transparent
    WritePng(env.Path("a.png"), 64, 32, [](int x, int) { return x == 5 ? 0u : (uint32_t(x * 4) << 24) | 0xFFFFFFu; });
    pr::Texture* tex = pr::LoadTexture("a.png", "");
    ASSERT_NE(tex, nullptr);

    struct Case {
        int x, y;
        uint32_t threshold;
        bool hit;
    };
    // The threshold is inclusive: column 1 has alpha 4, which hits at 4 and misses at 5. Column 63
    // has 63 * 4 = 252. Points outside the 64 x 32 image miss; they neither wrap nor clamp to the
    // edge.
    for (Case c : {Case{5, 3, 1, false}, Case{0, 0, 1, false}, Case{1, 0, 1, true}, Case{1, 0, 4, true},
                   Case{1, 0, 5, false}, Case{63, 31, 252, true}, Case{64, 0, 1, false}, Case{0, 32, 1, false},
                   Case{-1, 0, 1, false}, Case{10, -3, 1, false}}) {
        pr::IntPoint p;
        p.x = c.x;
        p.y = c.y;
        EXPECT_EQ(tex->TestAlpha(p, c.threshold), c.hit) << c.x << "," << c.y << " >= " << c.threshold;
    }

    // A zero-sized rectangle locks everything; one reaching outside is refused.
    pr::IntRect whole;
    EXPECT_NE(tex->Lock(whole, pr::LOCK_READONLY), nullptr);
    tex->Unlock();
    pr::IntRect outside;
    outside.x = 60;
    outside.width = 10;
    outside.height = 1;
    // Columns 60 to 69 pass the width of 64. A refused lock is not followed by Unlock, and the
    // texture must still accept the next Lock.
    EXPECT_EQ(tex->Lock(outside, pr::LOCK_READONLY), nullptr);
    pr::IntRect inner;
    inner.x = 3;
    inner.y = 2;
    inner.width = 2;
    inner.height = 2;
    // The pointer starts at the rectangle's own corner, so offset 3 is the alpha of (3, 2), 3 * 4
    // = 12. One row down and one texel right is (4, 3), with alpha 4 * 4 = 16.
    const uint8_t* first = tex->Lock(inner, pr::LOCK_READONLY);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first[3], 12);               // (3, 2)
    EXPECT_EQ(first[64 * 4 + 4 + 3], 16);  // (4, 3): rows are surface width * 4 apart
    tex->Unlock();
    tex->Release();
}

TEST(Renderer, WhiteTexturesAndRegistration)
{
    RenderEnv env;
    pr::Renderer* renderer = pr::Renderer::Instance();
    ASSERT_NE(renderer, nullptr);
    pr::Texture* white = renderer->CreateWhiteTexture(5, 3);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->GetImageWidth(), 5);
    EXPECT_EQ(white->GetWidth(), 5);
    const uint8_t* p = white->Lock(pr::IntRect(), pr::LOCK_READONLY);
    ASSERT_NE(p, nullptr);
    // 15 texels of four bytes each, alpha included.
    for (int i = 0; i < 5 * 3 * 4; ++i)
        ASSERT_EQ(p[i], 0xFF) << i;
    white->Unlock();
    white->Release();
    // A zero width gives no texture instead of an empty one.
    EXPECT_EQ(renderer->CreateTexture(0, 4), nullptr);

    LogCapture cap(2);
    {
        pr::DX9Renderer* second = new pr::DX9Renderer;
        // The newest renderer becomes the instance. When it goes, the instance is null and does
        // not return to the earlier renderer, although only one was destroyed.
        EXPECT_EQ(pr::Renderer::Instance(), second);
        second->Release();
    }
    EXPECT_EQ(cap.count("renderer destroyed."), 1);
    EXPECT_EQ(pr::Renderer::Instance(), nullptr);
}

TEST(Texture, UploadYuvConvertsRowsAndKeepsAlpha)
{
    RenderEnv env;
    pr::Texture* tex = pr::Renderer::Instance() ? pr::Renderer::Instance()->CreateTexture(3, 1) : nullptr;
    ASSERT_NE(tex, nullptr);
    uint8_t* p = tex->Lock(pr::IntRect(), pr::LOCK_WRITE);
    // A mark in the alpha bytes, which the upload must leave alone.
    for (int i = 0; i < 3; ++i)
        p[i * 4 + 3] = 0x5A;
    tex->Unlock();
    // Bytes per pixel: V, U, Y, unused.
    const uint8_t frame[] = {128, 128, 16, 0, 128, 128, 235, 0, 240, 90, 81, 0};
    tex->UploadYUV(frame);
    // The pointer from the first lock ended with its Unlock, so the converted row is read through
    // a new one.
    p = tex->Lock(pr::IntRect(), pr::LOCK_READONLY);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[4], 255);
    EXPECT_EQ(p[5], 255);
    EXPECT_EQ(p[6], 255);
    // (81, 90, 240): y 65, u -38, v 112 -> R (19370 + 45808 + 128) >> 8 = 255 clamped,
    // G (19370 + 3800 - 23296 + 128) >> 8 = 0, B (19370 - 19608 + 128) >> 8 = -1 -> 0
    EXPECT_EQ(p[8], 0);
    EXPECT_EQ(p[9], 0);
    EXPECT_EQ(p[10], 255);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p[i * 4 + 3], 0x5A);
    tex->Unlock();
    tex->Release();
}
