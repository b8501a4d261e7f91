// The batcher, blend words, clipping, the view and textures against a recording backend.
#include "FakePlatform.h"
#include "system/DisplayModes.h"
#include "support/LogCapture.h"
#include "system/TextureService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

using test::FakeSystem;

namespace {

// Builds a 10 by 10 opaque white square with its corner at the origin. The corners run (0,0),
// (10,0), (10,10), (0,10), and both sets of texture coordinates go from 0 to 1 in step with them.
// hgeQuadInit fills the fields that are not assigned here, such as the second stage's offsets and
// scales.
hgeQuad Quad(HTEXTURE tex, int blend, HTEXTURE tex2 = 0)
{
    hgeQuad q;
    hgeQuadInit(q);
    q.blend = blend;
    q.tex = tex;
    q.tex2 = tex2;
    const float xs[4] = {0, 10, 10, 0}, ys[4] = {0, 0, 10, 10};
    for (int i = 0; i < 4; ++i) {
        q.v[i] = hgeVertex{xs[i], ys[i], 0.5f, 0xFFFFFFFF, xs[i] / 10, ys[i] / 10, xs[i] / 10, ys[i] / 10};
    }
    return q;
}

// Filters the backend's recorded calls by prefix and keeps their order, so a test can check one
// kind of call and ignore the rest. A call shorter than the prefix simply does not match.
std::vector<std::string> Matching(const std::vector<std::string>& calls, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0)
            out.push_back(c);
    return out;
}

// Gives each test a started system, two 16x16 textures and an open scene. TearDown ends the scene,
// so a test that ends it to force the last draw opens it again before it returns.
struct BatchFixture : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(sys.Start());
        tex = sys.hge->Texture_Create(16, 16);
        tex2 = sys.hge->Texture_Create(16, 16);
        ASSERT_TRUE(sys.hge->Gfx_BeginScene());
        // Take returns the recorded calls and empties the record, so what setup did does not show
        // up in a test's expectations.
        sys.backend->Take();
    }
    void TearDown() override
    {
        sys.hge->Gfx_EndScene();
        sys.hge->Texture_Free(tex);
        sys.hge->Texture_Free(tex2);
    }
    HGE_Impl* h() { return sys.hge; }
    FakeSystem sys;
    HTEXTURE tex = 0, tex2 = 0;
};

}  // namespace

// A run holds up to 1000 quads. The 1001st begins a second run, the quad with a second texture
// ends that one, and the other blend word ends the next. EndScene draws what is left, which gives
// 1000, 1, 1 and 1.
TEST_F(BatchFixture, RunsBreakAtTheLimitAndOnTextureOrBlendChanges)
{
    hgeQuad q = Quad(tex, BLEND_DEFAULT);
    for (int i = 0; i < 1001; ++i)
        h()->Gfx_RenderQuad(&q);
    hgeQuad other = Quad(tex, BLEND_DEFAULT, tex2);
    h()->Gfx_RenderQuad(&other);
    hgeQuad additive = Quad(tex, BLEND_COLORMUL | BLEND_ALPHAADD, tex2);
    h()->Gfx_RenderQuad(&additive);
    h()->Gfx_EndScene();
    auto draws = Matching(sys.backend->Take(), "draw");
    EXPECT_EQ((std::vector<std::string>{"draw quads 1000", "draw quads 1", "draw quads 1", "draw quads 1"}), draws);
    ASSERT_TRUE(h()->Gfx_BeginScene());
}

TEST_F(BatchFixture, FirstWordSetsEverythingAndLaterWordsOnlyWhatChanged)
{
    hgeQuad q = Quad(tex, BLEND_DEFAULT);
    h()->Gfx_RenderQuad(&q);
    auto calls = sys.backend->Take();
    // The whole record is compared, not just the blend calls: the quad is still queued, so neither
    // a draw nor a texture bind may appear yet.
    EXPECT_EQ((std::vector<std::string>{"blend 5 6", "zwrite 0", "add 0"}), calls);
    q.blend = BLEND_COLORADD | BLEND_ALPHABLEND;
    h()->Gfx_RenderQuad(&q);
    calls = sys.backend->Take();
    // The quad before is drawn first, then only the colour operation changes.
    EXPECT_EQ((std::vector<std::string>{"draw quads 1"}), Matching(calls, "draw"));
    EXPECT_EQ((std::vector<std::string>{"add 1"}), Matching(calls, "add"));
    EXPECT_TRUE(Matching(calls, "blend").empty());
    EXPECT_TRUE(Matching(calls, "zwrite").empty());
}

// An explicit word carries one bit per factor. The fixed cases show the layout: 0x20 selects
// source 2 and 0x100 source 5, while 0x8000 selects destination 2 and 0x80000 destination 6.
// Without any factor bit the pair is 5 6, and with two source bits, as in 0x30, factor 1 wins over
// 2.
TEST_F(BatchFixture, ExplicitFactorWordsDecodeEachFactorBit)
{
    struct Case {
        int word, src, dst;
    };
    std::vector<Case> cases = {{BLEND_EXPLICIT, 5, 6}, {BLEND_EXPLICIT | 0x20 | 0x8000, 2, 2},
                               {BLEND_EXPLICIT | 0x100 | 0x80000, 5, 6}, {BLEND_EXPLICIT | 0x30, 1, 6}};
    // Walks the ten factors, first as source with the destination left at its default 6, then as
    // destination with the source fixed at ONE, which is 2. The two default factors are skipped
    // because the fixed cases already cover them.
    for (int n = 1; n <= 10; ++n) {
        if (n != HGEBLEND_SRCALPHA)
            cases.push_back({BLEND_EXPLICIT | BLEND_SRC(n), n, 6});
        if (n != HGEBLEND_INVSRCALPHA)
            cases.push_back({BLEND_EXPLICIT | BLEND_DST(n) | BLEND_SRC(HGEBLEND_ONE), 2, n});
    }
    // Between cases a classic word puts the factors back to 5 6.
    for (const Case& c : cases) {
        hgeQuad q = Quad(tex, c.word);
        h()->Gfx_RenderQuad(&q);
        auto blends = Matching(sys.backend->Take(), "blend");
        std::string want = "blend " + std::to_string(c.src) + " " + std::to_string(c.dst);
        // A case that asks for 5 6 may find that pair already in force and send nothing, so both
        // an empty list and a repeated setting pass. Any other pair must be sent exactly once.
        if (c.src == 5 && c.dst == 6)
            EXPECT_TRUE(blends.empty() || blends.back() == want) << std::hex << c.word;
        else
            EXPECT_EQ((std::vector<std::string>{want}), blends) << std::hex << c.word;
        hgeQuad back = Quad(tex, BLEND_DEFAULT);
        h()->Gfx_RenderQuad(&back);
        sys.backend->Take();
    }
}

// Both words have the alpha-blend bit, so comparing that bit alone would see no change and leave
// factors 2 2 in force. The classic word has to send 5 6 again.
TEST_F(BatchFixture, ClassicWordAfterAnExplicitOneRestoresItsFactors)
{
    hgeQuad q = Quad(tex, BLEND_DEFAULT);
    h()->Gfx_RenderQuad(&q);
    // An explicit word whose alpha-blend bit is set but whose factors are ONE, ONE.
    hgeQuad x = Quad(tex, BLEND_EXPLICIT | BLEND_ALPHABLEND | 0x20 | 0x8000);
    h()->Gfx_RenderQuad(&x);
    sys.backend->Take();
    h()->Gfx_RenderQuad(&q);
    auto blends = Matching(sys.backend->Take(), "blend");
    EXPECT_EQ((std::vector<std::string>{"blend 5 6"}), blends);
}

// A line has no texture, so it must not inherit what the quad before it bound. The two equal lines
// share one run, which EndScene draws.
TEST_F(BatchFixture, LineAfterASecondTextureUnbindsBothStagesAndUsesTheDefaultBlend)
{
    hgeQuad q = Quad(tex, BLEND_COLORADD | BLEND_ALPHABLEND, tex2);
    h()->Gfx_RenderQuad(&q);
    h()->Gfx_RenderLine(0, 0, 10, 10, 0xFF00FF00);
    h()->Gfx_RenderLine(0, 0, 10, 10, 0xFF00FF00);
    h()->Gfx_EndScene();
    auto calls = sys.backend->Take();
    auto draws = Matching(calls, "draw");
    EXPECT_EQ((std::vector<std::string>{"draw quads 1", "draw lines 2"}), draws);
    auto it = std::find(calls.begin(), calls.end(), "draw quads 1");
    // Only calls after the quad's draw count here. The quad's own setup may contain similar calls,
    // and those would prove nothing about the lines.
    std::vector<std::string> after(it + 1, calls.end());
    EXPECT_NE(after.end(), std::find(after.begin(), after.end(), "tex 0 0"));
    EXPECT_NE(after.end(), std::find(after.begin(), after.end(), "tex 1 0"));
    EXPECT_NE(after.end(), std::find(after.begin(), after.end(), "add 0"));
    // The backend's drawn list holds the vertices of the latest draw, so index 0 is the first
    // line's start point and not a corner of the quad.
    EXPECT_EQ(0xFF00FF00u, sys.backend->drawn[0].col);
    ASSERT_TRUE(h()->Gfx_BeginScene());
}

// The change of primitive ends the quad's run, and the two equal triples then share one. A triple
// names no second texture, so the last call for stage 1 must unbind it.
TEST_F(BatchFixture, TriplesCompareTextureAndBlendOnlyAndDropTheSecondStage)
{
    hgeQuad q = Quad(tex, BLEND_DEFAULT, tex2);
    h()->Gfx_RenderQuad(&q);
    hgeTriple t{};
    t.tex = tex;
    t.blend = BLEND_DEFAULT;
    h()->Gfx_RenderTriple(&t);
    h()->Gfx_RenderTriple(&t);
    h()->Gfx_EndScene();
    auto calls = sys.backend->Take();
    EXPECT_EQ((std::vector<std::string>{"draw quads 1", "draw triples 2"}), Matching(calls, "draw"));
    EXPECT_EQ("tex 1 0", Matching(calls, "tex 1").back());
    ASSERT_TRUE(h()->Gfx_BeginScene());
}

// The three maxima are what fits into 4000 vertices: 2000 lines of 2, 1333 triples of 3 (3999
// vertices) and 1000 quads of 4. An unknown primitive type gives a null pointer and a maximum of
// 0.
TEST_F(BatchFixture, StartBatchGivesTheMaximumAndFinishBatchClampsTheCount)
{
    struct Case {
        int type, max;
    };
    for (Case c : {Case{HGEPRIM_LINES, 2000}, {HGEPRIM_TRIPLES, 1333}, {HGEPRIM_QUADS, 1000}, {0, 0}, {5, 0}}) {
        // Starts at -1 so that a maximum left unwritten is told apart from a real 0.
        int max = -1;
        hgeVertex* v = h()->Gfx_StartBatch(c.type, tex, 0, BLEND_DEFAULT, &max);
        EXPECT_EQ(c.max, max) << c.type;
        EXPECT_EQ(c.max != 0, v != nullptr);
    }
    int max = 0;
    ASSERT_NE(nullptr, h()->Gfx_StartBatch(HGEPRIM_QUADS, tex, 0, BLEND_DEFAULT, &max));
    // The count of 5000 is cut to the 1000 quads a batch can hold. The batches started in the loop
    // above were never finished, and they leave no draw of their own in the record.
    h()->Gfx_FinishBatch(5000);
    h()->Gfx_EndScene();
    EXPECT_EQ((std::vector<std::string>{"draw quads 1000"}), Matching(sys.backend->Take(), "draw"));
    EXPECT_EQ(nullptr, h()->Gfx_StartBatch(HGEPRIM_QUADS, tex, 0, BLEND_DEFAULT, &max)) << "no scene is open";
    EXPECT_EQ(0, max);
    ASSERT_TRUE(h()->Gfx_BeginScene());
}

// The second coordinates are divided by the quad's scale and then reduced by its offset. With
// scaleU 2 and offsetU 0.25 a coordinate of 1 becomes 0.25 and 0 becomes -0.25; offsetV -0.5 moves
// 0 to 0.5.
TEST_F(BatchFixture, SecondTextureCoordinatesFollowEachQuadsOwnOffsetAndScale)
{
    hgeQuad a = Quad(tex, BLEND_DEFAULT, tex2);
    hgeQuad b = a;
    b.offsetU = 0.25f;
    b.offsetV = -0.5f;
    b.scaleU = 2.0f;
    hgeQuad degenerate = a;
    for (hgeVertex& v : degenerate.v)
        v.tx2 = v.ty2 = 0;  // zero spans: the scale falls back to 1
    h()->Gfx_RenderQuad(&a);
    h()->Gfx_RenderQuad(&b);
    h()->Gfx_RenderQuad(&degenerate);
    h()->Gfx_EndScene();
    // Different offsets and scales do not break a run, since they are worked into the vertices.
    // The one draw holds 12 of them: 0 to 3 from a, 4 to 7 from b, 8 to 11 from the degenerate
    // quad.
    EXPECT_EQ((std::vector<std::string>{"draw quads 3"}), Matching(sys.backend->Take(), "draw"));
    const auto& d = sys.backend->drawn;
    ASSERT_EQ(12u, d.size());
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(a.v[i].tx2, d[i].tx2);
        EXPECT_FLOAT_EQ(a.v[i].tx2 * 0.5f - 0.25f, d[4 + i].tx2);
        EXPECT_FLOAT_EQ(a.v[i].ty2 + 0.5f, d[4 + i].ty2);
        EXPECT_TRUE(std::isfinite(d[8 + i].tx2) && std::isfinite(d[8 + i].ty2));
    }
    ASSERT_TRUE(h()->Gfx_BeginScene());
}

// Gfx_RenderQuadAt must give the same backend calls, vertices and white mark as Gfx_RenderQuad on
// a copy with its corners and colour changed by hand. Each case is drawn both ways and the results
// are compared.
TEST_F(BatchFixture, PlacedQuadsDrawAsTheQuadWithItsCornersAndColourReplaced)
{
    // Four x, y pairs, in the order of the quad's corners. No two x values and no two y values are
    // equal, so a swapped or skipped corner shows.
    const float xy[8] = {3, 4, 30, 5, 31, 40, 2, 41};
    const hgeQuad plain = Quad(tex, BLEND_DEFAULT);
    const hgeQuad otherTexture = Quad(tex2, BLEND_DEFAULT);
    const hgeQuad additive = Quad(tex, BLEND_COLORADD | BLEND_ALPHAADD);
    hgeQuad twoTextures = Quad(tex, BLEND_DEFAULT, tex2);
    twoTextures.offsetU = 0.25f;
    twoTextures.scaleU = 2.0f;
    const HTEXTURE elsewhere = h()->Texture_Create(8, 8);
    // Uses a texture and a blend word that none of the cases use, so the first quad of a case
    // always has state to change.
    const hgeQuad reset = Quad(elsewhere, BLEND_DEFAULT_Z);
    // A texture is uploaded when it is first drawn. Without this round, the road that runs first
    // would record uploads that the second lacks, and the call lists would differ.
    for (const hgeQuad* q : {&plain, &otherTexture, static_cast<const hgeQuad*>(&twoTextures), &reset})
        h()->Gfx_RenderQuad(q);  // the textures' first uploads, out of the way
    struct Case {
        const char* name;
        std::vector<hgeQuad> run;
        uint32_t colour;
    };
    for (const Case& c : {Case{"one run", {plain, plain}, 0x80C0FFEE}, Case{"white", {plain, plain}, 0xFFFFFFFF},
                          Case{"texture change", {plain, otherTexture}, 0x80C0FFEE},
                          Case{"blend change", {plain, additive}, 0x80C0FFEE},
                          Case{"second texture", {plain, twoTextures}, 0x80C0FFEE},
                          Case{"after a second texture", {twoTextures, plain}, 0x80C0FFEE}}) {
        // Both roads start from the same device state.
        const auto drawRun = [&](bool placed) {
            h()->Gfx_RenderQuad(&reset);
            // Setting the clipping draws the queued reset quad now, so that the Take after it
            // removes that draw from the case's record.
            h()->Gfx_SetClipping();
            sys.backend->Take();
            for (const hgeQuad& q : c.run) {
                if (placed) {
                    h()->Gfx_RenderQuadAt(&q, xy, c.colour);
                    continue;
                }
                hgeQuad moved = q;
                for (int i = 0; i < 4; ++i) {
                    moved.v[i].x = xy[2 * i];
                    moved.v[i].y = xy[2 * i + 1];
                    moved.v[i].col = c.colour;
                }
                h()->Gfx_RenderQuad(&moved);
            }
            h()->Gfx_SetClipping();  // flushes
            return std::make_tuple(sys.backend->Take(), sys.backend->drawn, sys.backend->whiteVertices);
        };
        const auto [placedCalls, placedVertices, placedWhite] = drawRun(true);
        const auto [calls, vertices, white] = drawRun(false);
        EXPECT_EQ(calls, placedCalls) << c.name;
        EXPECT_EQ(white, placedWhite) << c.name;
        ASSERT_EQ(vertices.size(), placedVertices.size()) << c.name;
        // Compares bytes rather than values within a tolerance, so the second texture coordinates
        // must come out of the same arithmetic on both roads too.
        EXPECT_EQ(0, std::memcmp(vertices.data(), placedVertices.data(), vertices.size() * sizeof(hgeVertex)))
            << c.name;
    }
    h()->Texture_Free(elsewhere);
}

// The mark covers a whole run. One vertex that is a single bit short of white clears it, and the
// white quad queued after the tinted one does not bring it back.
TEST_F(BatchFixture, RunsOfOpaqueWhiteVerticesAreMarkedForTheDevice)
{
    hgeQuad white = Quad(tex, BLEND_DEFAULT);
    hgeQuad tinted = white;
    tinted.v[2].col = 0xFFFFFFFE;
    struct Case {
        std::vector<const hgeQuad*> run;
        bool white;
    };
    for (const Case& c : {Case{{&white, &white}, true}, Case{{&white, &tinted, &white}, false}}) {
        for (const hgeQuad* q : c.run)
            h()->Gfx_RenderQuad(q);
        h()->Gfx_SetClipping();  // flushes
        EXPECT_EQ(c.white, sys.backend->whiteVertices) << c.run.size();
    }
    int max = 0;
    hgeVertex* v = h()->Gfx_StartBatch(HGEPRIM_QUADS, tex, 0, BLEND_DEFAULT, &max);
    ASSERT_NE(nullptr, v);
    // These vertices are all opaque white, so the false expected below comes from how they were
    // handed over and not from their colours.
    std::copy(white.v, white.v + 4, v);
    h()->Gfx_FinishBatch(1);
    h()->Gfx_SetClipping();
    EXPECT_FALSE(sys.backend->whiteVertices) << "colours written by the caller are not looked at";
}

// The screen is 800 by 600. A left edge of -10 moves to 0 and takes 10 off the width of 100,
// leaving 90; from (700, 500) only 100 by 100 remains. A zero size selects the whole screen.
TEST_F(BatchFixture, ClippingClampsToTheScreen)
{
    h()->Gfx_SetClipping(-10, 20, 100, 50);
    h()->Gfx_SetClipping(700, 500, 200, 200);
    h()->Gfx_SetClipping(0, 0, 0, 0);
    EXPECT_EQ((std::vector<std::string>{"viewport 0 20 90 50", "viewport 700 500 100 100", "viewport 0 0 800 600"}),
              Matching(sys.backend->Take(), "viewport"));
}

TEST_F(BatchFixture, ViewTransformScalesAboutTheOriginAndVscaleZeroResets)
{
    h()->Gfx_SetTransform(0, 0, 0, 0, 0, 2, 2);
    // Points at the backend's own matrix, so the checks after each later Gfx_SetTransform read the
    // newest one.
    const float* m = sys.backend->view;
    // Points are rows multiplied by the matrix, with the translation in elements 12 and 13.
    // Doubling takes (100, 50) to (200, 100).
    EXPECT_FLOAT_EQ(200, 100 * m[0] + 50 * m[4] + m[12]);
    EXPECT_FLOAT_EQ(100, 100 * m[1] + 50 * m[5] + m[13]);
    h()->Gfx_SetTransform(400, 300, 10, 0, 1.5707964f, 1, 1);
    // A quarter turn about (400, 300), then 10 to the right: (500, 300) goes to (410, 200).
    EXPECT_NEAR(410, 500 * m[0] + 300 * m[4] + m[12], 1e-3);
    EXPECT_NEAR(200, 500 * m[1] + 300 * m[5] + m[13], 1e-3);
    // With a vertical scale of 0 the other arguments are ignored and the view becomes the
    // identity.
    h()->Gfx_SetTransform(5, 6, 7, 8, 9, 10, 0);
    hgeMatrix id = hgeMatrix::Identity();
    EXPECT_TRUE(std::equal(m, m + 16, id.m));
}

// The queued quad still needs the texture, so freeing has to draw before it deletes. The new
// texture may get the same handle; if the batcher still remembered the old one, it would skip the
// bind.
TEST_F(BatchFixture, FreeingTheCurrentTextureDrawsFirstAndForgetsIt)
{
    HTEXTURE t = h()->Texture_Create(8, 8);
    hgeQuad q = Quad(t, BLEND_DEFAULT);
    h()->Gfx_RenderQuad(&q);
    h()->Texture_Free(t);
    auto calls = sys.backend->Take();
    EXPECT_EQ((std::vector<std::string>{"draw quads 1"}), Matching(calls, "draw"));
    EXPECT_EQ(1u, Matching(calls, "delete").size());
    HTEXTURE again = h()->Texture_Create(8, 8);
    hgeQuad r = Quad(again, BLEND_DEFAULT);
    h()->Gfx_RenderQuad(&r);
    h()->Gfx_EndScene();
    calls = sys.backend->Take();
    EXPECT_EQ(1u, Matching(calls, "create 8x8").size()) << "the new texture is made and bound, whatever its address";
    EXPECT_EQ(1u, Matching(calls, "tex 0 ").size());
    h()->Texture_Free(again);
    ASSERT_TRUE(h()->Gfx_BeginScene());
}

TEST_F(BatchFixture, SecondBeginSceneFails)
{
    EXPECT_FALSE(h()->Gfx_BeginScene());
    EXPECT_STREQ("Gfx_BeginScene: Scene is already being rendered", h()->System_GetErrorMessage());
}

// Quads, lines and triples sent while no scene is open must not be queued either, or the second
// EndScene or the next scene would draw them.
TEST_F(BatchFixture, DrawingWithoutASceneDoesNothing)
{
    h()->Gfx_EndScene();
    sys.backend->Take();
    hgeQuad q = Quad(tex, BLEND_DEFAULT);
    h()->Gfx_RenderQuad(&q);
    h()->Gfx_RenderLine(0, 0, 1, 1);
    hgeTriple t{};
    h()->Gfx_RenderTriple(&t);
    h()->Gfx_EndScene();
    EXPECT_TRUE(Matching(sys.backend->Take(), "draw").empty());
    ASSERT_TRUE(h()->Gfx_BeginScene());
}

// Switching to full screen resets the device, which loses its blend settings. The same word, which
// would otherwise send nothing, must therefore send all three again.
TEST_F(BatchFixture, AResetSetsEveryBlendSettingAgain)
{
    hgeQuad q = Quad(tex, BLEND_DEFAULT);
    h()->Gfx_RenderQuad(&q);
    h()->Gfx_EndScene();
    h()->System_SetStateBool(HGE_WINDOWED, false);
    ASSERT_TRUE(h()->Gfx_BeginScene());
    sys.backend->Take();
    h()->Gfx_RenderQuad(&q);
    EXPECT_EQ((std::vector<std::string>{"blend 5 6", "zwrite 0", "add 0"}), sys.backend->Take());
}

// The sampler settings apply to the queued quad as well, so it has to be drawn before the first
// change reaches the device. The filter change then keeps the clamp that was set before it.
TEST_F(BatchFixture, FilterAndClampChangesDrawFirst)
{
    hgeQuad q = Quad(tex, BLEND_DEFAULT);
    h()->Gfx_RenderQuad(&q);
    h()->System_SetStateBool(HGE_TEXTURECLAMP, true);
    h()->System_SetStateBool(HGE_TEXTUREFILTER, false);
    auto calls = sys.backend->Take();
    auto draw = std::find(calls.begin(), calls.end(), "draw quads 1");
    auto clamp = std::find(calls.begin(), calls.end(), "sampler linear clamp");
    ASSERT_NE(calls.end(), draw);
    ASSERT_NE(calls.end(), clamp);
    EXPECT_LT(draw - calls.begin(), clamp - calls.begin());
    EXPECT_EQ("sampler point clamp", calls.back());
}

TEST(Textures, LockGivesRowsWidthApartAndUploadsWhatChanged)
{
    FakeSystem sys;
    ASSERT_TRUE(sys.Start());
    HGE* h = sys.hge;
    HTEXTURE t = h->Texture_Create(20, 10);
    EXPECT_EQ(20, h->Texture_GetWidth(t));
    EXPECT_EQ(10, h->Texture_GetHeight(t));
    EXPECT_EQ(0, h->Texture_GetWidth(t, true)) << "made, not loaded: no image size";
    uint32_t* base = h->Texture_Lock(t, true);
    ASSERT_NE(nullptr, base);
    h->Texture_Unlock(t);
    uint32_t* p = h->Texture_Lock(t, false, 2, 3, 4, 5);
    // A locked rectangle points into the texture's full copy, so rows stay 20 pixels apart
    // although the rectangle is 4 wide. Column 2 of row 3 is pixel 62, and p[20] is pixel 82 in
    // row 4.
    ASSERT_EQ(base + 3 * 20 + 2, p);
    p[0] = 0xFF112233;
    p[20] = 0xFF445566;  // the next row
    h->Texture_Unlock(t);
    EXPECT_EQ(0xFF445566u, h->Texture_Lock(t, true)[4 * 20 + 2]);
    h->Texture_Unlock(t);

    struct Bad {
        int l, tp, w, h;
    };
    // Each rectangle leaves the 20x10 texture in one way: it starts left of it, ends at column 21,
    // ends at row 11, or is 21 wide.
    for (Bad b : {Bad{-1, 0, 2, 2}, {19, 0, 2, 2}, {0, 9, 2, 2}, {0, 0, 21, 10}}) {
        EXPECT_EQ(nullptr, h->Texture_Lock(t, true, b.l, b.tp, b.w, b.h));
        EXPECT_STREQ("Can't lock texture", h->System_GetErrorMessage());
    }
    sys.backend->Take();
    ASSERT_TRUE(h->Gfx_BeginScene());
    hgeQuad q = Quad(t, BLEND_DEFAULT);
    h->Gfx_RenderQuad(&q);
    h->Gfx_EndScene();
    auto uploads = Matching(sys.backend->Take(), "upload");
    ASSERT_EQ(1u, uploads.size());
    // The first upload sends the whole picture, even though only a part was locked for writing.
    EXPECT_NE(std::string::npos, uploads[0].find("0 0 20x10 pitch 20")) << uploads[0];
    // Nothing is written here, yet the rectangle is uploaded at the next draw: a lock for writing
    // counts as a change.
    p = h->Texture_Lock(t, false, 2, 3, 4, 5);
    h->Texture_Unlock(t);
    ASSERT_TRUE(h->Gfx_BeginScene());
    h->Gfx_RenderQuad(&q);
    h->Gfx_EndScene();
    uploads = Matching(sys.backend->Take(), "upload");
    ASSERT_EQ(1u, uploads.size());
    EXPECT_NE(std::string::npos, uploads[0].find(" 2 3 4x5 pitch 20")) << uploads[0];
    h->Texture_Free(t);
}

TEST(Textures, LoadedTexturesNeedNoDeviceAndGoWithTheSystem)
{
    // A 1x1 BMP: loaded by content, kept listed, freed by the last Release (the
    // sanitizer build sees a leak otherwise).
    const unsigned char bmp[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                                 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0x30, 0x20, 0x10, 0};
    FakeSystem sys;
    HTEXTURE t = sys.hge->Texture_Load(reinterpret_cast<const char*>(bmp), sizeof bmp);
    ASSERT_NE(0u, t);
    EXPECT_EQ(1, sys.hge->Texture_GetWidth(t, true));
    uint32_t* p = sys.hge->Texture_Lock(t);
    ASSERT_NE(nullptr, p);
    // The file stores blue, green, red as 0x30, 0x20, 0x10. The pixel comes out with red highest
    // and with full alpha, which a 24-bit file does not carry.
    EXPECT_EQ(0xFF102030u, *p);
    sys.hge->Texture_Unlock(t);
}

TEST(Textures, SizesBeyondTheDeviceOrTheBudgetAreRefused)
{
    // A 24-bit BMP header whose width is patched per case; its pixels never matter.
    auto bmp = [](int w, int h) {
        std::vector<unsigned char> b = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0, 0, 0, 0, 0x30, 0x20, 0x10, 0};
        // Width and height are little-endian at offsets 18 and 22. A width of 16385, for instance,
        // becomes the bytes 1, 64, 0, 0.
        for (int i = 0; i < 4; ++i) {
            b[18 + i] = static_cast<unsigned char>(w >> (8 * i));
            b[22 + i] = static_cast<unsigned char>(h >> (8 * i));
        }
        return b;
    };
    struct Case {
        int deviceSide, w, h;
        const char* refusal;  // null: made
    };
    // A device side of 0 leaves a limit of 16384. The budget is inclusive: 4096 x 4096 is exactly
    // 16777216 pixels and is made, while 4097 x 4096 is 4096 pixels over.
    const Case cases[] = {
        {64, 64, 64, nullptr},
        {64, 65, 1, "65 x 1 pixels exceed the largest texture side, 64"},
        {0, 16385, 1, "16385 x 1 pixels exceed the largest texture side, 16384"},
        {0, 4096, 4096, nullptr},
        {0, 4097, 4096, "4097 x 4096 pixels exceed the picture budget of 16777216 pixels"},
        {0, 0, 5, "0 x 5 pixels is no picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " on " + std::to_string(c.deviceSide));
        FakeSystem sys;
        sys.backend->maxTextureSize = c.deviceSide;
        ASSERT_TRUE(sys.Start());
        HTEXTURE made = sys.hge->Texture_Create(c.w, c.h);
        EXPECT_EQ(made != 0, c.refusal == nullptr);
        sys.hge->Texture_Free(made);
        if (c.w == 0 || !c.refusal)
            continue;  // the decoder's own refusal, or a picture that would be decoded
        // The file has data for a single pixel only, so the refusal has to come from the size in
        // its header.
        std::vector<unsigned char> file = bmp(c.w, c.h);
        test::LogCapture log(0);
        HTEXTURE loaded = sys.hge->Texture_Load(reinterpret_cast<const char*>(file.data()),
                                                static_cast<uint32_t>(file.size()));
        EXPECT_EQ(loaded, 0u);
        EXPECT_EQ(log.count(std::string("Picture in memory not loaded: ") + c.refusal), 1) << log.joined();
    }
}

// Unlike a bad rectangle, which sets "Can't lock texture", locking a target's texture returns null
// and leaves the error message empty.
TEST(Textures, TargetTexturesDoNotLockAndSetNoError)
{
    FakeSystem sys;
    ASSERT_TRUE(sys.Start());
    HTARGET target = sys.hge->Target_Create(32, 32, false);
    ASSERT_NE(0u, target);
    HTEXTURE t = sys.hge->Target_GetTexture(target);
    ASSERT_NE(0u, t);
    EXPECT_EQ(0u, sys.hge->Target_GetTexture(0));
    EXPECT_EQ(nullptr, sys.hge->Texture_Lock(t));
    EXPECT_STREQ("", sys.hge->System_GetErrorMessage());
    sys.hge->Target_Free(target);
    sys.hge->Target_Free(target);  // not listed any more: ignored
}

TEST(Textures, AfterTheDeviceIsGoneOnlyTheCopyIsFreed)
{
    HTEXTURE survivor = 0;
    std::vector<std::string> calls;
    {
        FakeSystem sys;
        ASSERT_TRUE(sys.Start());
        survivor = sys.hge->Texture_Create(4, 4);
        ASSERT_TRUE(sys.hge->Gfx_BeginScene());
        // Drawing gives the texture an object on the device, so there is something that a later
        // free could wrongly try to delete.
        hgeQuad q = Quad(survivor, BLEND_DEFAULT);
        sys.hge->Gfx_RenderQuad(&q);
        sys.hge->Gfx_EndScene();
        sys.hge->System_Shutdown();
        // Drops the calls made by the shutdown itself; what is recorded from here on comes from
        // Free alone.
        sys.backend->Take();
        TextureService::Instance().Free(reinterpret_cast<GfxTexture*>(survivor));
        calls = sys.backend->Take();
    }
    EXPECT_TRUE(Matching(calls, "delete").empty());
    EXPECT_EQ(nullptr, TextureService::Instance().Backend());
}

TEST(DisplayModeChoice, ExactThenNearest)
{
    using M = DisplayModeEntry;
    struct Case {
        std::vector<M> modes;
        int w, h, bpp;
        int format, outW, outH;
    };
    // At equal size the colour depth decides. A size that exists only in the wrong depth gives an
    // unknown format with the requested size, as does an empty list. When 1280x720 is missing,
    // 1280x800 is taken over 1024x768 and 1920x1080.
    const Case cases[] = {
        {{{1280, 720, HGEFMT_X8R8G8B8}}, 1280, 720, 32, HGEFMT_X8R8G8B8, 1280, 720},
        {{{1280, 720, HGEFMT_R5G6B5}, {1280, 720, HGEFMT_X8R8G8B8}}, 1280, 720, 32, HGEFMT_X8R8G8B8, 1280, 720},
        {{{1280, 720, HGEFMT_X8R8G8B8}}, 1280, 720, 16, HGEFMT_UNKNOWN, 1280, 720},
        {{{1280, 720, HGEFMT_X8R8G8B8}, {1280, 720, HGEFMT_R5G6B5}}, 1280, 720, 16, HGEFMT_R5G6B5, 1280, 720},
        {{{1024, 768, HGEFMT_X8R8G8B8}, {1280, 800, HGEFMT_X8R8G8B8}, {1920, 1080, HGEFMT_X8R8G8B8}},
         1280, 720, 32, HGEFMT_X8R8G8B8, 1280, 800},
        {{{1920, 1080, HGEFMT_X8R8G8B8}}, 1280, 720, 32, HGEFMT_X8R8G8B8, 1920, 1080},
        {{}, 1280, 720, 32, HGEFMT_UNKNOWN, 1280, 720},
    };
    for (const Case& c : cases) {
        ModeChoice r = ChooseFullScreenMode(c.modes, c.w, c.h, c.bpp);
        EXPECT_EQ(c.format, r.format);
        EXPECT_EQ(c.outW, r.width);
        EXPECT_EQ(c.outH, r.height);
    }
    EXPECT_EQ(32, FormatBpp(HGEFMT_A8R8G8B8));
    EXPECT_EQ(16, FormatBpp(HGEFMT_X1R5G5B5));
    EXPECT_STREQ("UNKNOWN", FormatName(12345));
    EXPECT_STREQ("X8R8G8B8", FormatName(HGEFMT_X8R8G8B8));
}

// The mode search fails and sets the message in both runs, but only a full-screen start depends on
// its result, so Start succeeds exactly when windowed.
TEST(DisplayModeChoice, SixteenBitsFailFullScreenButNotWindowed)
{
    for (bool windowed : {false, true}) {
        FakeSystem sys;
        sys.hge->System_SetStateInt(HGE_SCREENBPP, 16);
        EXPECT_EQ(windowed, sys.Start(windowed));
        EXPECT_STREQ("Can't find appropriate full screen video mode", sys.hge->System_GetErrorMessage());
    }
}
