// Decoded movie frames on the screen: the real system layer and renderer under
// the offscreen driver, the manager's workers decoding the fixture movies.
#include "MovieTestSupport.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/FileSystem.h"
#include "foundation/Pointer.h"
#include "render/RenderContext.h"
#include "render/Sprite.h"
#include "render/Texture.h"
#include "video/src/TheoraVideoManager.h"

#include "support/GlScene.h"
#include "support/GlWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// At 96 pixels a 64 x 48 movie centred at 48, 48 leaves a margin of 16 pixels at the sides and 24
// above and below, which the tests probe for background.
constexpr int kSize = 96;

// The comma expression makes the call run during static initialisation, before any test creates a
// manager; the bool is only there to carry it.
const bool kQuietLibrary = (TheoraVideoManager::setLogFunction(&videotest::LibraryLog::discard), true);

class MovieGl : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!window.Open(kSize, kSize))
            GTEST_SKIP() << "no GL window here: " << window.error();
        savedRoot = ph::FileSystem::instance()->root();
        ph::FileSystem::instance()->setRoot(VIDEO_FIXTURE_DIR);
        renderer = new pr::DX9Renderer;
        context = new pr::RenderContext;
        manager = new TheoraVideoManager(2);
        root = new wf::Element;
        root->Release();
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after SetUp has skipped; the root was not saved then, so
        // nothing may be restored.
        if (!window.hge())
            return;
        // The elements go first: a movie's clip belongs to the manager, so both must still exist
        // when the movie lets go of it.
        root.reset();
        delete manager;
        delete context;
        renderer->Release();
        ph::FileSystem::instance()->setRoot(savedRoot);
    }

    wf::MovieElement* addMovie(float x, float y)
    {
        auto* movie = new wf::MovieElement;
        movie->SetXY(x, y);
        root->Add(movie);
        // The root's reference keeps the element alive, so the returned pointer is borrowed and
        // good until the root is reset.
        movie->Release();
        return movie;
    }

    // A sprite of one colour (0xAARRGGBB) behind everything else.
    void backdrop(uint32_t argb)
    {
        auto* animation = test::PaintedAnimation(kSize, kSize, [argb](int, int) { return argb; });
        auto* sprite = new wf::SpriteElement;
        sprite->SetAnimation(animation);
        animation->Release();
        sprite->SetXY(kSize / 2, kSize / 2);
        sprite->SetZ(-1);
        root->Add(sprite);
        sprite->Release();
    }

    void frame() { test::DrawFrame(*context, *root); }
    uint32_t pixel(int x, int y) { return window.Rgb(x, y); }
    static bool isGrey(uint32_t rgb, int level, int tolerance)
    {
        // Each colour byte is compared as a signed int, so a value below the level gives a small
        // negative difference instead of wrapping. Level 175 with tolerance 6 accepts 169 to 181.
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((rgb >> shift) & 0xFF) - level) > tolerance)
                return false;
        return true;
    }

    test::GlWindow window;
    pr::Renderer* renderer = nullptr;
    pr::RenderContext* context = nullptr;
    TheoraVideoManager* manager = nullptr;
    ph::Pointer<wf::Element> root;
    ph::string savedRoot;
};

TEST_F(MovieGl, ShowsTheDecodedFrameWhereTheElementIs)
{
    wf::MovieElement* movie = addMovie(48, 48);  // 64 x 48 around its centre: 16..80, 24..72
    movie->PlayMovie("index.ogv", "", false);
    movie->Seek(2.0f);  // frame 50: luma 16 + 3 × 50, grey (166 − 16) × 255 / 219
    ASSERT_TRUE(movietest::settle(*movie));
    // A step of zero shows the sought frame without moving the clock on from 2.0 s.
    movie->update(0.0f);
    frame();
    const uint32_t inside = pixel(20, 30);
    EXPECT_TRUE(isGrey(inside, 175, 6)) << std::hex << inside;
    EXPECT_EQ(videotest::frameIndexFromGrey(static_cast<int>(inside & 0xFF)), 50);
    EXPECT_TRUE(isGrey(pixel(78, 30), 175, 6));
    EXPECT_EQ(pixel(10, 30), 0u);  // left of the movie
    EXPECT_EQ(pixel(20, 80), 0u);  // below it

    // The next due frame replaces it.
    ASSERT_TRUE(movietest::settle(*movie));
    // At 25 frames a second a frame lasts 0.04 s, so 2.041 s falls just inside frame 51, which
    // starts at 2.04 s.
    movie->update(0.041f);
    frame();
    EXPECT_EQ(videotest::frameIndexFromGrey(static_cast<int>(pixel(20, 30) & 0xFF)), 51);

    movie->StopMovie();
    frame();
    EXPECT_EQ(pixel(20, 30), 0u);
}

TEST_F(MovieGl, AlphaMoviesLetTheBackdropThroughWhereTheMaskIsDark)
{
    backdrop(0xFFFF0000);
    wf::MovieElement* movie = addMovie(48, 48);
    // No settle or update is needed before drawing, because PlayMovie waits for the first frame
    // and puts it in the texture.
    movie->PlayMovie("alpha.ogv", "", true);  // frame 0 is black; the mask's left half transparent
    frame();
    EXPECT_EQ(pixel(24, 40), 0xFF0000u);  // transparent: the red backdrop
    // The picture spans x 16 to 80, so its halves meet at 48: 24 samples the transparent side and
    // 72 the opaque one.
    const uint32_t opaque = pixel(72, 40);
    EXPECT_TRUE(isGrey(opaque, 0, 6)) << std::hex << opaque;
    EXPECT_EQ(pixel(8, 8), 0xFF0000u);  // outside the movie
}

}  // namespace
