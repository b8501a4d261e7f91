// Meshes and the cloth drawn through the real system layer under the offscreen driver.
#include "foundation/AutoreleasePool.h"
#include "foundation/Pointer.h"
#include "game/physics/DistortionMesh.h"
#include "game/physics/PhysCloth.h"
#include "render/RenderContext.h"
#include "render/Sprite.h"
#include "render/Texture.h"

#include "support/GlScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kSize = 128;

class PhysicsGl : public test::GlSceneTest {
protected:
    PhysicsGl() : GlSceneTest(kSize) {}

    // A 32 x 32 picture: red on its left half, green on its right half.
    pr::Animation* halves()
    {
        return ph::Autorelease(test::PaintedAnimation(32, 32, [](int x, int) { return x < 16 ? 0xFFFF0000u : 0xFF00FF00u; }));
    }
};

TEST_F(PhysicsGl, MovedGridPointsBendThePicture)
{
    ph::AutoreleasePool pool;
    pr::Animation* picture = halves();
    picture->SetHotSpot(0, 0);
    auto* mesh = new gf::DistortionMesh(picture, 3, 3);
    root->Add(mesh);
    mesh->Release();
    mesh->SetXY(40, 40);  // the picture covers 40..72; the colours meet at x 56
    frame();
    EXPECT_EQ(pixel(52, 56), 0xFF0000u);
    EXPECT_EQ(pixel(60, 56), 0x00FF00u);
    EXPECT_EQ(pixel(90, 56), 0x000000u);

    // The middle column moved 12 pixels right: the red half stretches with it.
    for (int r = 0; r < 3; ++r)
        mesh->setDisplacement(r, 1, 12, 0);
    frame();
    EXPECT_EQ(pixel(60, 56), 0xFF0000u);
    EXPECT_EQ(pixel(66, 56), 0xFF0000u);
    EXPECT_EQ(pixel(70, 56), 0x00FF00u);
}

TEST_F(PhysicsGl, HangingClothShowsItsPictureWhereItHangs)
{
    ph::AutoreleasePool pool;
    pr::Animation* picture = halves();  // hot spot at its centre, as pictures by name have
    auto* cloth = new gf::PhysCloth(picture, 3, 3, 1.0f, 0.1f, 0.0f, 0.7f, 1.0f, true);
    root->Add(cloth);
    cloth->Release();
    cloth->SetXY(30, 30);  // the bodies span 30..62
    for (int i = 0; i < 30; ++i) {
        ph::AutoreleasePool step;
        cloth->update(1.0f / 60.0f);
    }
    frame();
    EXPECT_EQ(pixel(34, 34), 0xFF0000u);
    EXPECT_EQ(pixel(58, 34), 0x00FF00u);
    EXPECT_EQ(pixel(20, 20), 0x000000u);
    // The hit area is rebuilt by the update after the frame that placed the cloth.
    cloth->update(1.0f / 60.0f);
    EXPECT_TRUE(cloth->HitTest(ph::Vector<float>(46, 46)));
    EXPECT_FALSE(cloth->HitTest(ph::Vector<float>(20, 20)));
}

}  // namespace
