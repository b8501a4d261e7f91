#pragma once
// Scene trees drawn into a GlWindow; header-only, so that only the suites that
// draw scenes link the scene library.
#include "foundation/AutoreleasePool.h"
#include "foundation/Pointer.h"
#include "render/RenderContext.h"
#include "render/Sprite.h"
#include "render/Texture.h"
#include "scene/Element.h"
#include "support/GlWindow.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace test {

// One frame of the tree; what the frame autoreleases goes with its pool.
inline void DrawFrame(pr::RenderContext& context, wf::Element& root)
{
    ph::AutoreleasePool pool;
    ASSERT_TRUE(context.BeginFrame());
    root.renderTree(context.GetFrameNumber());
    context.EndFrame();
}

// A one-frame w x h animation on a texture painted texel by texel with
// colour(x, y) as 0xAARRGGBB; the caller owns it, and it keeps its texture.
template <class Colour>
pr::Animation* PaintedAnimation(int w, int h, Colour colour)
{
    auto* texture = new pr::DX9Texture(w, h);
    auto* p = reinterpret_cast<uint32_t*>(texture->Lock(pr::IntRect(), pr::LOCK_WRITE));
    EXPECT_NE(p, nullptr);
    if (p) {
        // B,G,R,A bytes in memory are one 0xAARRGGBB word here.
        for (int y = 0; y < texture->GetHeight(); ++y)
            for (int x = 0; x < texture->GetWidth(); ++x)
                p[y * texture->GetWidth() + x] = colour(x, y);
        texture->Unlock();
    }
    auto* animation = new pr::Animation(texture, 1, 0, 0, 0, static_cast<float>(w), static_cast<float>(h));
    texture->Release();
    return animation;
}

// A fixture drawing a scene into a square window: the window, a render
// context and an empty root element, the test skipped where there is no GL
// window. Owns all three.
class GlSceneTest : public ::testing::Test {
protected:
    explicit GlSceneTest(int size) : size_(size) {}

    void SetUp() override
    {
        if (!window.Open(size_, size_))
            GTEST_SKIP() << "no GL window here: " << window.error();
        context = new pr::RenderContext;
        root = new wf::Element;
        root->Release();
    }
    void TearDown() override
    {
        root.reset();
        delete context;
        context = nullptr;
    }

    void frame() { DrawFrame(*context, *root); }
    // The screen pixel's colour, 0xRRGGBB.
    uint32_t pixel(int x, int y) { return window.Rgb(x, y); }

    GlWindow window;
    pr::RenderContext* context = nullptr;
    ph::Pointer<wf::Element> root;

private:
    int size_;
};

}  // namespace test
