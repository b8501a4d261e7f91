// A nested scene drawn through the real system layer under the offscreen driver.
#include "foundation/AutoreleasePool.h"
#include "foundation/Pointer.h"
#include "render/RenderContext.h"
#include "render/Sprite.h"
#include "render/Texture.h"
#include "scene/SpriteElement.h"

#include "support/GlScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kSize = 96;

class SceneGl : public test::GlSceneTest {
protected:
    SceneGl() : GlSceneTest(kSize) {}

    // A w x h picture of one colour (0xAARRGGBB).
    pr::Animation* picture(int w, int h, uint32_t argb)
    {
        return ph::Autorelease(test::PaintedAnimation(w, h, [argb](int, int) { return argb; }));
    }

    wf::SpriteElement* sprite(wf::CompositeObject* parent, pr::Animation* animation, float x, float y)
    {
        auto* s = new wf::SpriteElement;
        s->SetAnimation(animation);
        s->SetXY(x, y);
        parent->Add(s);
        s->Release();
        return s;
    }
};

TEST_F(SceneGl, NestedSpritesDrawInZOrderWithTheirTransformsAndOpacity)
{
    ph::AutoreleasePool pool;
    // Red 16 x 16 at (40, 40), doubled: 24..56.
    wf::SpriteElement* red = sprite(root.get(), picture(16, 16, 0xFFFF0000), 40, 40);
    red->SetScale(2.0f);
    // Green 24 x 24 behind it, centred on the red one's hot spot: 16..64 on the screen.
    wf::SpriteElement* green = sprite(red, picture(24, 24, 0xFF00FF00), 8, 8);
    green->SetZ(-1);
    // Blue 16 x 16 in front, at the red one's corner, halved: 48..64.
    wf::SpriteElement* blue = sprite(red, picture(16, 16, 0xFF0000FF), 16, 16);
    blue->SetScale(0.5f);
    // White at half opacity, and a hidden one that must not show.
    wf::SpriteElement* grey = sprite(root.get(), picture(8, 8, 0xFFFFFFFF), 84, 12);
    grey->SetOpacity(0.5f);
    sprite(root.get(), picture(8, 8, 0xFFFFFFFF), 84, 84)->Hide();

    frame();
    struct Probe {
        int x, y;
        uint32_t rgb;
    };
    const Probe probes[] = {
        {18, 18, 0x00FF00}, {30, 30, 0xFF0000}, {60, 60, 0x0000FF}, {52, 30, 0xFF0000},
        {62, 20, 0x00FF00}, {70, 70, 0x000000}, {84, 84, 0x000000}, {5, 90, 0x000000},
    };
    for (const auto& p : probes)
        EXPECT_EQ(pixel(p.x, p.y), p.rgb) << p.x << "," << p.y;
    const uint32_t g = pixel(84, 12);
    EXPECT_NEAR(static_cast<int>(g & 0xFF), 127, 2);

    // Moving and turning the parent carries the children in the next frame.
    red->SetXY(50, 40);
    red->SetAngle(3.14159265f);  // half a turn: blue now sits at the top left
    frame();
    EXPECT_EQ(pixel(36, 26), 0x0000FFu);
    EXPECT_EQ(pixel(60, 50), 0xFF0000u);
    EXPECT_EQ(pixel(70, 60), 0x00FF00u);
}

}  // namespace
