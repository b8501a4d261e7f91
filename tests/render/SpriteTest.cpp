/*
 * Checks the quads that sprites, filled rectangles and animations hand to the recording system, or
 * hold themselves: corners, colours, blend, depth and texture coordinates. Sprite tests set the
 * state, draw, and read the recorded quad back. Animation tests play and update with chosen time
 * steps, then read the frame shown or the cell it selects in the texture. Each test builds its
 * render environment first, directly or inside Strip, so that it outlives the objects using it.
 */
#include "render/Sprite.h"

#include "render/ResourceCache.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace test;

namespace {

// Expected positions in vertex order: top left, top right, bottom right, bottom left for a quad
// that is neither mirrored nor turned.
struct Corners {
    float x[4], y[4];
};

// The default tolerance leaves room for float rounding in the rotated cases.
void ExpectCorners(const hgeQuad& q, const Corners& want, float tolerance = 1e-4f)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(q.v[i].x, want.x[i], tolerance) << "vertex " << i;
        EXPECT_NEAR(q.v[i].y, want.y[i], tolerance) << "vertex " << i;
    }
}

// A 64 x 32 texture whose left half is opaque and right half transparent.
pr::Texture* HalfTexture(RenderEnv& env)
{
    WritePng(env.Path("half.png"), 64, 32, [](int x, int) { return x < 32 ? 0xFF00FF00u : 0x0000FF00u; });
    return pr::LoadTexture("half.png", "");
}

}  // namespace

TEST(Sprite, CornersForEachPlacement)
{
    RenderEnv env;
    pr::Sprite s(nullptr, 0, 0, 32, 16);
    s.SetHotSpot(16, 8);
    const float c = std::cos(1.0f), sn = std::sin(1.0f);
    // Turns an offset from the hot spot by one radian, then moves it to the drawing position. With
    // a 32 x 16 sprite and its hot spot at (16, 8), the four offsets are (±16, ±8).
    auto rot = [&](float tx, float ty, float x, float y) { return std::make_pair(tx * c - ty * sn + x, tx * sn + ty * c + y); };
    auto r0 = rot(-16, -8, 100, 50), r1 = rot(16, -8, 100, 50), r2 = rot(16, 8, 100, 50), r3 = rot(-16, 8, 100, 50);

    struct Case {
        const char* label;
        std::function<void()> draw;
        Corners want;
    };
    // Each corner is the position plus the scaled offset from the hot spot: at scale 2 the left
    // edge is 100 - 16 * 2 = 68 and the top edge 50 - 8 * 2 = 34. Mirroring swaps the vertices and
    // keeps the covered area. In the quarter turn the first offset (-16, -8) lands on (8, -16).
    const std::vector<Case> cases = {
        {"Render about the hot spot", [&] { s.Render(100, 50); }, {{84, 116, 116, 84}, {42, 42, 58, 58}}},
        {"scale 2, vertical 0 takes the horizontal", [&] { s.RenderTransformed(100, 50, 0, 2, 0); },
         {{68, 132, 132, 68}, {34, 34, 66, 66}}},
        {"separate scales", [&] { s.RenderTransformed(100, 50, 0, 1, 3); }, {{84, 116, 116, 84}, {26, 26, 74, 74}}},
        {"negative horizontal scale mirrors", [&] { s.RenderTransformed(100, 50, 0, -1, 1); },
         {{116, 84, 84, 116}, {42, 42, 58, 58}}},
        {"negative vertical scale mirrors", [&] { s.RenderTransformed(100, 50, 0, 1, -1); },
         {{84, 116, 116, 84}, {58, 58, 42, 42}}},
        {"rotation about the hot spot", [&] { s.RenderTransformed(100, 50, 1.0f, 1, 1); },
         {{r0.first, r1.first, r2.first, r3.first}, {r0.second, r1.second, r2.second, r3.second}}},
        {"quarter turn maps (tx, ty) to (-ty + x, tx + y)", [&] { s.RenderTransformed(0, 0, float(M_PI / 2), 1, 1); },
         {{8, 8, -8, -8}, {-16, 16, 16, -16}}},
        {"stretched ignores the hot spot", [&] { s.RenderStretched(1, 2, 30, 40); }, {{1, 30, 30, 1}, {2, 2, 40, 40}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        env.system->quads.clear();
        k.draw();
        ASSERT_EQ(env.system->quads.size(), 1u);
        ExpectCorners(env.system->quads[0], k.want);
        EXPECT_EQ(env.system->quads[0].blend, BLEND_DEFAULT);
        EXPECT_FLOAT_EQ(env.system->quads[0].v[0].z, 0.5f);
    }
}

TEST(Sprite, AlphaVariantsScaleClampAndRestore)
{
    RenderEnv env;
    pr::Sprite s(nullptr, 0, 0, 10, 10);
    s.SetColor(0xFF336699);
    struct Case {
        float factor;
        uint32_t drawn;
    };
    // The factor is clamped to 0..1 before it scales the alpha byte, and the fraction is dropped:
    // 255 * 0.5 = 127.5 gives 0x7F. A NaN factor counts as 0.
    for (Case c : {Case{0.5f, 0x7F336699}, Case{1.0f, 0xFF336699}, Case{0.0f, 0x00336699}, Case{1.5f, 0xFF336699},
                   Case{-0.5f, 0x00336699}, Case{std::numeric_limits<float>::quiet_NaN(), 0x00336699}}) {
        env.system->quads.clear();
        s.RenderWithAlpha(5, 5, c.factor);
        s.RenderStretchedWithAlpha(0, 0, 5, 5, c.factor);
        ASSERT_EQ(env.system->quads.size(), 2u);
        for (const hgeQuad& q : env.system->quads)
            for (const hgeVertex& v : q.v)
                EXPECT_EQ(v.col, c.drawn) << "factor " << c.factor;
        // The factor applies to the one draw only; the sprite's own colours must come back, or
        // repeated fading would add up.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(s.GetColor(i), 0xFF336699u);
    }
}

TEST(Sprite, BlendColourZAndCopyQuad)
{
    RenderEnv env;
    pr::Sprite s(nullptr, 0, 0, 20, 10);
    s.SetBlendMode(BLEND_COLORADD | BLEND_ALPHABLEND | BLEND_ZWRITE);
    s.SetColor(0x80FF0000);
    // An index changes one vertex and leaves the others with the colour set for all four.
    s.SetColor(0x8000FF00, 2);
    s.SetZ(0.25f);
    s.Render(0, 0);
    const hgeQuad& q = env.system->quads.at(0);
    EXPECT_EQ(q.blend, 7);
    EXPECT_EQ(q.v[0].col, 0x80FF0000u);
    EXPECT_EQ(q.v[2].col, 0x8000FF00u);
    EXPECT_FLOAT_EQ(q.v[3].z, 0.25f);
    EXPECT_EQ(q.tex, 0u);

    hgeQuad copy;
    // The copy still has the corners of the last Render at (0, 0), so the 20 x 10 size can be read
    // directly as coordinates.
    s.CopyQuad(&copy);
    EXPECT_FLOAT_EQ(copy.v[1].x, 20);
    EXPECT_FLOAT_EQ(copy.v[2].x, 20);
    EXPECT_FLOAT_EQ(copy.v[2].y, 10);
    EXPECT_FLOAT_EQ(copy.v[3].y, 10);
    EXPECT_FLOAT_EQ(copy.v[0].x, 0);
    EXPECT_EQ(copy.blend, 7);
}

TEST(Sprite, TextureCoordinatesFollowTheRectangleAndTheTexture)
{
    RenderEnv env;
    pr::Texture* tex = HalfTexture(env);
    ASSERT_NE(tex, nullptr);
    pr::Sprite s(tex, 16, 8, 32, 16);
    const hgeQuad& q = s.GetQuad();
    EXPECT_EQ(q.tex, tex->GetHandle());
    // Pixels divided by the texture size: 16 / 64 and 8 / 32 for the top left, (16 + 32) / 64 and
    // (8 + 16) / 32 for the bottom right.
    EXPECT_FLOAT_EQ(q.v[0].tx, 0.25f);
    EXPECT_FLOAT_EQ(q.v[0].ty, 0.25f);
    EXPECT_FLOAT_EQ(q.v[2].tx, 0.75f);
    EXPECT_FLOAT_EQ(q.v[2].ty, 0.75f);

    // A texture twice as large keeps the rectangle on the same pixels.
    pr::Texture* big = pr::Renderer::Instance()->CreateTexture(128, 64);
    // The coordinates have to be worked out again for the new size: 16 / 128 = 0.125 on the left
    // and (8 + 16) / 64 = 0.375 at the bottom.
    s.SetTexture(big);
    EXPECT_FLOAT_EQ(s.GetQuad().v[0].tx, 0.125f);
    EXPECT_FLOAT_EQ(s.GetQuad().v[2].ty, 0.375f);
    EXPECT_EQ(s.GetQuad().tex, big->GetHandle());
    big->Release();
    tex->Release();
}

TEST(Sprite, TestAlphaReadsTheTexelUnderThePoint)
{
    RenderEnv env;
    pr::Texture* tex = HalfTexture(env);
    ASSERT_NE(tex, nullptr);
    pr::Sprite s(tex, 16, 0, 32, 32);  // covers x 16..47: opaque up to 31
    s.SetHotSpot(100, 100);            // plays no part
    struct Case {
        float x, y;
        bool hit;
    };
    // Points count from the sprite's top left corner. At 15.9 the texel is 16 + 15 = 31, the last
    // opaque one; at 16 it is 32, the first transparent one. The right and bottom edges, 32 here,
    // are already outside.
    for (Case c : {Case{0, 0, true}, Case{15.9f, 3, true}, Case{16, 3, false}, Case{32, 0, false}, Case{-0.1f, 0, false},
                   Case{0, 32, false}}) {
        EXPECT_EQ(s.TestAlpha(c.x, c.y), c.hit) << c.x << "," << c.y;
    }
    // Rectangles past the texture wrap; negative ones never hit, huge ones end.
    s.SetTextureRect(64 + 8, 0, 8, 8);
    EXPECT_TRUE(s.TestAlpha(1, 1));
    s.SetTextureRect(-40, 0, 8, 8);
    EXPECT_FALSE(s.TestAlpha(1, 1));
    s.SetTextureRect(3e9f, 0, 8, 8);
    // The result is left unchecked: a start column beyond the int range only has to return.
    s.TestAlpha(1, 1);

    pr::Sprite untextured(nullptr, 0, 0, 10, 10);
    EXPECT_FALSE(untextured.TestAlpha(1, 1));
    tex->Release();
}

TEST(RenderRect, OneUntexturedColourAddedQuad)
{
    RenderEnv env;
    int refs = env.system->refs;
    // The last two numbers are width and height, so the right edge is 10 + 30 = 40 and the bottom
    // edge 20 + 40 = 60.
    pr::RenderRect(ph::Rect(10, 20, 30, 40), 0x80102030);
    ASSERT_EQ(env.system->quads.size(), 1u);
    const hgeQuad& q = env.system->quads[0];
    ExpectCorners(q, {{10, 40, 40, 10}, {20, 20, 60, 60}});
    EXPECT_EQ(q.tex, 0u);
    EXPECT_EQ(q.blend, 3);
    for (const hgeVertex& v : q.v) {
        EXPECT_EQ(v.col, 0x80102030u);
        EXPECT_EQ(v.z, 0.0f);
    }
    EXPECT_EQ(env.system->refs, refs);
}

TEST(Sprite, HoldsOneSystemReference)
{
    RenderEnv env;
    int refs = env.system->refs;
    {
        pr::Sprite* s = new pr::Sprite(nullptr, 0, 0, 1, 1);
        EXPECT_EQ(env.system->refs, refs + 1);
        // This drops the only reference to the sprite, whose destruction must give the system
        // reference back.
        s->Release();
    }
    EXPECT_EQ(env.system->refs, refs);
}

// ---- animations ----

namespace {

// A 4-frame strip of 64 px frames, 256 wide, for mode stepping.
struct Strip {
    // Members are destroyed after the destructor body has run, so the texture is released while
    // the environment still exists.
    RenderEnv env;
    pr::Texture* tex = nullptr;
    Strip()
    {
        // The lowest byte holds the cell number, four cells to a row: the pixel (64, 64) gives 1 +
        // 4 * 1 = 5.
        WritePng(env.Path("strip.png"), 256, 128, [](int x, int y) { return 0xFF000000u | uint32_t(x / 64 + 4 * (y / 64)); });
        tex = pr::LoadTexture("strip.png", "");
    }
    ~Strip()
    {
        if (tex)
            tex->Release();
    }
};

// Returns the frame right after Play and after each update, so the list has updates + 1 entries.
// Whether the animation still runs goes out through the pointer.
std::vector<int> PlayAndStep(pr::Animation& a, int updates, float dt, bool* playing)
{
    std::vector<int> shown;
    a.Play();
    shown.push_back(a.GetFrame());
    for (int i = 0; i < updates; ++i) {
        a.Update(dt);
        shown.push_back(a.GetFrame());
    }
    *playing = a.IsPlaying();
    return shown;
}

}  // namespace

TEST(Animation, FrameSequencesPerMode)
{
    Strip strip;
    ASSERT_NE(strip.tex, nullptr);
    struct Case {
        int mode, frames, updates;
        std::vector<int> shown;
        bool playing;
    };
    // Odd modes start at the last frame. Modes 0 to 3 end and stay on their final frame, 4 to 7 go
    // on for ever. Modes 2, 3, 6 and 7 turn round at the ends without showing an end frame twice.
    // With a single frame there is nowhere to turn, and the frame must stay 0.
    const std::vector<Case> cases = {
        {0, 3, 4, {0, 1, 2, 2, 2}, false},
        {1, 3, 4, {2, 1, 0, 0, 0}, false},
        {2, 3, 6, {0, 1, 2, 1, 0, 0, 0}, false},
        {3, 3, 6, {2, 1, 0, 1, 2, 2, 2}, false},
        {4, 3, 5, {0, 1, 2, 0, 1, 2}, true},
        {5, 3, 5, {2, 1, 0, 2, 1, 0}, true},
        {6, 3, 7, {0, 1, 2, 1, 0, 1, 2, 1}, true},
        {7, 3, 7, {2, 1, 0, 1, 2, 1, 0, 1}, true},
        {6, 1, 3, {0, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", " + std::to_string(c.frames) + " frames");
        pr::Animation a(strip.tex, c.frames, 10.0f, 0, 0, 64, 64);
        a.SetMode(c.mode);
        bool playing = false;
        // At 10 frames a second an update of 0.1 s is one step. The call also fills in playing,
        // which the next line reads.
        EXPECT_EQ(PlayAndStep(a, c.updates, 0.1f, &playing), c.shown);
        EXPECT_EQ(playing, c.playing);
    }
}

TEST(Animation, SeveralFramesInOneUpdate)
{
    Strip strip;
    pr::Animation loop(strip.tex, 4, 10.0f, 0, 0, 64, 64);
    loop.Play();
    // 0.45 s holds four whole steps of 0.1 s: frames 1, 2, 3 and back to 0.
    loop.Update(0.45f);
    EXPECT_EQ(loop.GetFrame(), 0);
    EXPECT_TRUE(loop.IsPlaying());

    pr::Animation once(strip.tex, 4, 10.0f, 0, 0, 64, 64);
    once.SetMode(0);
    once.Play();
    // The same four steps without wrapping: three reach the last frame and the fourth ends the run
    // there.
    once.Update(0.45f);
    EXPECT_EQ(once.GetFrame(), 3);
    EXPECT_FALSE(once.IsPlaying());
}

TEST(Animation, GridCellsAndFrameWrapping)
{
    Strip strip;
    pr::Animation a(strip.tex, 8, 10.0f, 0, 0, 64, 64);
    // Four 64 px cells fit across 256 px, so frame 5 is 1 * 4 + 1.
    a.SetFrame(5);  // row 1, column 1
    const hgeQuad& q = a.GetQuad();
    EXPECT_FLOAT_EQ(q.v[0].tx, 64.0f / 256);
    EXPECT_FLOAT_EQ(q.v[0].ty, 64.0f / 128);
    EXPECT_FLOAT_EQ(q.v[2].tx, 128.0f / 256);
    EXPECT_FLOAT_EQ(q.v[2].ty, 128.0f / 128);

    pr::Animation four(strip.tex, 4, 10.0f, 0, 0, 64, 64);
    // Wrapping gives a remainder from 0 to 3 for negative numbers too: -5 = -2 * 4 + 3 shows 3.
    // INT32_MIN is a multiple of 4 and shows 0; INT32_MAX is one short of a multiple and shows 3.
    for (auto [asked, shown] : std::vector<std::pair<int, int>>{{-1, 3}, {4, 0}, {-5, 3}, {INT32_MIN, 0}, {INT32_MAX, 3}}) {
        four.SetFrame(asked);
        EXPECT_EQ(four.GetFrame(), shown) << asked;
    }

    // A cell wider than the image: every frame is the first cell.
    pr::Animation wide(strip.tex, 3, 10.0f, 0, 0, 300, 64);
    // No whole cell fits across the image (256 / 300 is 0), so the number of columns can't be used
    // as a divisor.
    wide.SetFrame(2);
    EXPECT_FLOAT_EQ(wide.GetQuad().v[0].tx, 0.0f);
    EXPECT_FLOAT_EQ(wide.GetQuad().v[0].ty, 0.0f);
}

TEST(Animation, RatesAndDefaults)
{
    Strip strip;
    pr::Animation a(strip.tex, 4, 0.0f, 0, 0, 64, 64);  // rate 0 keeps 1 s
    EXPECT_FLOAT_EQ(a.GetSpeed(), 1.0f);
    EXPECT_EQ(a.GetFrame(), 0);
    float hx, hy;
    // The hot spot starts at the middle of the 64 x 64 frame.
    a.GetHotSpot(&hx, &hy);
    EXPECT_FLOAT_EQ(hx, 32);
    EXPECT_FLOAT_EQ(hy, 32);
    a.Play();
    a.Update(1.0f);
    EXPECT_EQ(a.GetFrame(), 1);

    // All three rates are stored as 0, which stops the stepping without stopping the animation.
    // The frame stays at 1, where the update before the loop left it.
    for (float rate : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        a.SetSpeed(rate);
        a.Update(1000.0f);  // no steps, and no endless loop
        EXPECT_EQ(a.GetFrame(), 1);
        EXPECT_FLOAT_EQ(a.GetSpeed(), 0.0f);
    }
    a.SetSpeed(1e30f);  // steps far below the update: bounded work
    // A step of 1e-30 s is too small to change a float near 1, so taking off one step at a time
    // would never finish.
    a.Update(1.0f);
    EXPECT_TRUE(a.IsPlaying());

    a.SetFrames(0);
    EXPECT_EQ(a.GetFrames(), 1);
    a.Stop();
    // Choosing a mode does not start a stopped animation; Resume does.
    a.SetMode(4);
    EXPECT_FALSE(a.IsPlaying());
    a.Resume();
    EXPECT_TRUE(a.IsPlaying());
}

TEST(Animation, ByNameThroughTheCache)
{
    RenderEnv env;
    // Declared after the environment, so the cache is destroyed first.
    pr::ResourceCache cache;
    WritePng(env.Path("pic.png"), 40, 20, [](int, int) { return 0xFFFFFFFFu; });
    struct Case {
        const char* name;
        float w, h, hx, hy;
        bool textured;
    };
    // With a picture, the single frame is the whole image and the hot spot its middle. Without
    // one, the size falls back to 1 x 1 and the hot spot to the corner.
    for (Case c : {Case{"pic.png", 40, 20, 20, 10, true}, Case{"missing.png", 1, 1, 0, 0, false}}) {
        SCOPED_TRACE(c.name);
        pr::Animation a(c.name);
        EXPECT_EQ(a.GetTexture() != nullptr, c.textured);
        EXPECT_FLOAT_EQ(a.GetWidth(), c.w);
        EXPECT_FLOAT_EQ(a.GetHeight(), c.h);
        float hx, hy;
        a.GetHotSpot(&hx, &hy);
        EXPECT_FLOAT_EQ(hx, c.hx);
        EXPECT_FLOAT_EQ(hy, c.hy);
        // No frame has been chosen yet: -1 lies outside the valid range, which here is just 0.
        EXPECT_EQ(a.GetFrame(), -1);
        EXPECT_EQ(a.GetFrames(), 1);
        EXPECT_EQ(a.GetMode(), 4);
        EXPECT_FALSE(a.IsPlaying());
        EXPECT_FLOAT_EQ(a.GetSpeed(), 1.0f);
    }
}
