/*
 * Checks one sprite under a root element: the quad it builds, where it is hit, its corners and
 * bounds, and what it shares with its animation. A fixture puts the sprite on the screen and runs
 * a frame; a test then changes something, runs another frame where positions must follow, and
 * compares with numbers worked out by hand. Hit tests are asked both of the sprite itself and
 * through a search from the root. The last test leaves the scene aside and looks at the addresses
 * that newly made sprites get.
 */
#include "foundation/AutoreleasePool.h"
#include "foundation/NodeHeap.h"
#include "foundation/Pointer.h"
#include "render/Sprite.h"
#include "render/Texture.h"
#include "scene/SpriteElement.h"
#include "scene/support/AlphaTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using ph::Vector;
using wf::SpriteElement;

constexpr float kPi = 3.14159265358979f;

using test::AlphaTexture;

// Root, texture and animation are held by smart pointers, so the Release() after each assignment
// gives up the creator's reference. The sprite is a plain pointer kept alive by the tree, so it
// must stay attached while a test uses it.
struct Fixture {
    ph::Pointer<wf::Element> root;
    ph::Pointer<AlphaTexture> texture;
    ph::Pointer<pr::Animation> animation;
    SpriteElement* sprite = nullptr;
    int32_t frame = 0;

    // A 100 x 50 frame with its hot spot at the centre, placed at (400, 300).
    explicit Fixture(int clearColumns = 0)
    {
        root = new wf::Element;
        root->Release();
        texture = new AlphaTexture(100, 50, clearColumns);
        texture->Release();
        animation = new pr::Animation(texture.get(), 1, 0, 0, 0, 100, 50);
        animation->Release();
        sprite = new SpriteElement;
        root->Add(sprite);
        sprite->Release();
        sprite->SetAnimation(animation.get());
        sprite->SetXY(400, 300);
        draw();
    }
    // Runs one frame's transform pass. The number rises on each call so that the pass counts as a
    // new frame, and the sprite gets the same number as the root. An element placed between the
    // two is not called here by name.
    void draw()
    {
        ph::AutoreleasePool pool;
        root->UpdateTransform(++frame);
        sprite->UpdateTransform(frame);
    }
};

TEST(SpriteElement, DrawnAlphaFollowsGlobalOpacityAndBlendColour)
{
    struct Case {
        float parentOpacity, opacity;
        bool blend;
        uint32_t blendColor;
        bool drawn;
        uint32_t colour;
    };
    // The cut lies between 0.009 and 0.01 of global opacity, the product along the parents: 0.1 *
    // 0.05 = 0.005 is not drawn. Alpha is truncated, so 0.01 * 255 = 2.55 gives 0x02. A blend
    // colour keeps its red and has its own alpha scaled, 0x80 * 0.5 = 0x40. NaN must count as not
    // drawn.
    const Case cases[] = {
        {1, 0.009f, false, 0, false, 0},
        {1, 0.01f, false, 0, true, 0x02FFFFFF},
        {1, 1, false, 0, true, 0xFFFFFFFF},
        {0.5f, 1, true, 0x80FF0000, true, 0x40FF0000},
        {0.1f, 0.05f, false, 0, false, 0},
        {1, NAN, false, 0, false, 0},
    };
    for (const auto& c : cases) {
        Fixture f;
        // No frame runs after these changes, so BuildQuad has to pick up the parent's new opacity
        // by itself.
        f.root->SetOpacity(c.parentOpacity);
        f.sprite->SetOpacity(c.opacity);
        if (c.blend)
            f.sprite->SetBlendColor(c.blendColor);
        hgeQuad q;
        ASSERT_EQ(f.sprite->BuildQuad(&q), c.drawn) << c.opacity;
        if (!c.drawn)
            continue;
        for (const auto& v : q.v)
            EXPECT_EQ(v.col, c.colour);
        // Corners 0 and 2 are opposite: the hot spot (50, 25) taken from (400, 300) gives (350,
        // 275), and adding the size gives (450, 325).
        EXPECT_FLOAT_EQ(q.v[0].x, 350);
        EXPECT_FLOAT_EQ(q.v[0].y, 275);
        EXPECT_FLOAT_EQ(q.v[2].x, 450);
        EXPECT_FLOAT_EQ(q.v[2].y, 325);
    }
}

TEST(SpriteElement, HitTestByBoundsAndAlpha)
{
    struct Case {
        const char* what;
        int clearColumns;
        float angle, scale;
        bool boundsOnly;
        Vector<float> point;
        bool hit;
    };
    // The unturned frame covers x 350 to 450, so x = 360 is column 10, clear when 30 columns are,
    // and 381 is column 31, opaque. Turned by 45 degrees, its box reaches (50 + 25) / 1.414 = 53
    // from the centre, so (452, 352) is in the box; along the frame's own length it is 73.5 away,
    // beyond the half width of 50.
    const Case cases[] = {
        {"inside", 0, 0, 1, false, {449.5f, 300}, true},
        {"past the last whole column", 0, 0, 1, false, {450.5f, 300}, false},
        {"left edge belongs", 0, 0, 1, false, {350, 275}, true},
        {"transparent texel", 30, 0, 1, false, {360, 300}, false},
        {"transparent texel, bounds only", 30, 0, 1, true, {360, 300}, true},
        {"opaque texel beside the clear ones", 30, 0, 1, false, {381, 300}, true},
        {"box of a turned frame, outside the frame", 0, kPi / 4, 1, false, {452, 352}, false},
        {"inside a turned frame", 0, kPi / 4, 1, false, {420, 320}, true},
        {"flat element", 0, 0, 0, false, {400, 300}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(c.clearColumns);
        f.sprite->SetAngle(c.angle);
        f.sprite->SetScale(c.scale);
        f.sprite->SetHitTestBoundsOnly(c.boundsOnly);
        f.draw();
        EXPECT_EQ(f.sprite->HitTest(c.point), c.hit);
        // Scale 0 leaves no inverse transform, and a division by it would show up here as an
        // infinity or NaN.
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(std::isfinite(f.sprite->GetCorners()[i].x) && std::isfinite(f.sprite->GetCorners()[i].y));
        wf::ElementHitTestPredicate pred(c.point);
        EXPECT_EQ(wf::FindElement(f.root.get(), pred) == f.sprite, c.hit);
    }
}

TEST(SpriteElement, ScreenBoundsOfTheFrame)
{
    Fixture f;
    const ph::Rect b = f.sprite->GetScreenBounds();
    EXPECT_EQ(b, ph::Rect(350, 275, 100, 50));
    f.sprite->SetAngle(kPi / 2);
    f.draw();
    const ph::Rect t = f.sprite->GetScreenBounds();
    // A quarter turn about (400, 300) swaps the sides: 400 - 25 = 375 and 300 - 50 = 250. The
    // tolerance is for the rounding of the sine and cosine.
    EXPECT_NEAR(t.origin.x, 375, 1e-3);
    EXPECT_NEAR(t.origin.y, 250, 1e-3);
    EXPECT_NEAR(t.size.x, 50, 1e-3);
    EXPECT_NEAR(t.size.y, 100, 1e-3);
}

TEST(SpriteElement, MovedParentMovesItsChildsHitTest)
{
    Fixture f;
    auto* parent = new wf::Element;
    f.root->Add(parent);
    parent->Release();
    {
        // The pool closes before the first frame, so references the move may leave in it are gone
        // by the time the sprite is looked up.
        ph::AutoreleasePool pool;
        parent->Add(f.sprite);  // the sprite alone holds it now
    }
    // The frame spans x 350 to 450 before the move and 550 to 650 after it, so each point is
    // inside exactly one of the two. The sprite's own position never changes; a stale parent
    // transform would fail the second step.
    const Vector<float> before(420, 300), after(620, 300);
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step ? "after the parent moved" : "before");
        if (step)
            parent->SetXY(200, 0);
        f.draw();
        wf::ElementHitTestPredicate atBefore(before), atAfter(after);
        EXPECT_EQ(wf::FindElement(f.root.get(), atBefore) == f.sprite, step == 0);
        EXPECT_EQ(wf::FindElement(f.root.get(), atAfter) == f.sprite, step == 1);
        EXPECT_EQ(f.sprite->GetScreenBounds(), ph::Rect(step ? 550.0f : 350.0f, 275, 100, 50));
    }
}

TEST(SpriteElement, NewAnimationOfAnotherSizeMovesTheCorners)
{
    Fixture f;
    ph::Pointer<pr::Animation> wide(new pr::Animation(f.texture.get(), 1, 0, 0, 0, 100, 50));
    wide->Release();
    wide->SetTextureRect(0, 0, 80, 50);
    wide->SetHotSpot(50, 25);  // the same hot spot as the old picture
    f.sprite->SetAnimation(wide.get());
    f.draw();
    // Corner 1 is the top right: 400 - 50 + 80 = 430. Position and hot spot are unchanged, so
    // corners kept from the old picture would still say 450.
    EXPECT_FLOAT_EQ(f.sprite->GetCorners()[1].x, 430);
    EXPECT_EQ(f.sprite->GetLocalBounds(), ph::Rect(0, 0, 80, 50));
}

// A sprite without a picture is hit nowhere and has no corners or bounds, whether
// it never had one or lost it; one that gets a picture again is placed anew.
TEST(SpriteElement, WithoutAnAnimationItIsHitNowhere)
{
    struct Case {
        const char* what;
        void (*change)(Fixture&);
    };
    const Case cases[] = {
        {"never had one",
         [](Fixture& f) {
             f.sprite->Destroy();
             f.sprite = new SpriteElement;
             f.root->Add(f.sprite);
             f.sprite->Release();
         }},
        {"lost it", [](Fixture& f) { f.sprite->SetAnimation(nullptr); }},
        {"lost it and moved to the origin",
         [](Fixture& f) {
             f.sprite->SetAnimation(nullptr);
             f.sprite->SetXY(0, 0);
             // The animation is already detached, so its own hot spot stays at the centre and the
             // bounds expected after it is put back still start at (350, 275).
             f.sprite->SetHotSpot(0, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        {
            ph::AutoreleasePool pool;
            c.change(f);
        }
        f.draw();
        // The points are one inside the old frame, the old hot spot, and the origin, where the
        // zeroed corners lie and an empty rectangle could wrongly count as hit.
        for (const Vector<float> point : {Vector<float>(420, 300), Vector<float>(400, 300), Vector<float>(0, 0)}) {
            EXPECT_FALSE(f.sprite->HitTest(point)) << point.x << "," << point.y;
            wf::ElementHitTestPredicate pred(point);
            EXPECT_EQ(wf::FindElement(f.root.get(), pred), nullptr) << point.x << "," << point.y;
        }
        EXPECT_EQ(f.sprite->GetScreenBounds(), ph::Rect(0, 0, 0, 0));
        EXPECT_EQ(f.sprite->GetLocalBounds(), ph::Rect(0, 0, 0, 0));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(f.sprite->GetCorners()[i], Vector<float>(0, 0)) << i;
        f.sprite->SetAnimation(f.animation.get());
        f.sprite->SetXY(400, 300);
        f.draw();
        EXPECT_EQ(f.sprite->GetScreenBounds(), ph::Rect(350, 275, 100, 50));
        EXPECT_TRUE(f.sprite->HitTest(Vector<float>(420, 300)));
    }
}

TEST(SpriteElement, HotSpotIsSharedWithTheAnimation)
{
    Fixture f;
    f.sprite->SetHotSpot(0, 0);
    // Starting from -1 shows that the getter really wrote the zeros.
    float hx = -1, hy = -1;
    f.animation->GetHotSpot(&hx, &hy);
    EXPECT_EQ(hx, 0);
    EXPECT_EQ(hy, 0);
    f.draw();
    EXPECT_EQ(f.sprite->GetScreenBounds(), ph::Rect(400, 300, 100, 50));
}

TEST(SpriteElement, BlendModeLivesInTheAnimation)
{
    ph::Pointer<SpriteElement> bare(new SpriteElement);
    bare->Release();
    EXPECT_EQ(bare->GetBlendMode(), -1);
    // Without an animation there is nowhere to keep the mode, so the set is dropped and the getter
    // goes on answering -1.
    bare->SetBlendMode(1);
    EXPECT_EQ(bare->GetBlendMode(), -1);
    hgeQuad q;
    EXPECT_FALSE(bare->BuildQuad(&q));
    Fixture f;
    f.sprite->SetBlendMode(BLEND_COLORADD);
    EXPECT_EQ(f.animation->GetBlendMode(), BLEND_COLORADD);
}

TEST(SpriteElement, InvisibleElementHoldsItsAnimation)
{
    Fixture f;
    ph::Pointer<AlphaTexture> strip(new AlphaTexture(400, 50, 0));
    strip->Release();
    // Four frames at 10 a second, so each update of 0.1 moves on by one.
    ph::Pointer<pr::Animation> anim(new pr::Animation(strip.get(), 4, 10, 0, 0, 100, 50));
    anim->Release();
    anim->Play();
    f.sprite->SetAnimation(anim.get());
    ph::AutoreleasePool pool;
    f.sprite->update(0.1f);
    EXPECT_EQ(anim->GetFrame(), 1);
    f.sprite->Hide();
    f.sprite->update(0.1f);
    f.sprite->update(0.1f);
    // The two hidden updates would have reached frame 3. Their time is not saved up either: after
    // Show() the next update gives frame 2.
    EXPECT_EQ(anim->GetFrame(), 1);
    f.sprite->Show();
    f.sprite->update(0.1f);
    EXPECT_EQ(anim->GetFrame(), 2);
}

}  // namespace

// A frame's passes walk every sprite: sprites made while the heap is full of
// holes of their size (what a graphics driver leaves after a few frames) still
// lie side by side, apart from those holes.
TEST(SpriteElementMemory, SpritesMadeAmongHolesOfTheirSizeLieSideBySide)
{
    if (!ph::NodesArePooled())
        GTEST_SKIP() << "the sanitizers' build takes nodes from the global heap";
    const size_t size = sizeof(wf::SpriteElement);
    std::vector<void*> blocks;
    for (int i = 0; i < 400; ++i)
        blocks.push_back(std::malloc(size));
    // Freeing every other block leaves 200 separate holes, more than the 100 sprites need, so
    // sprites taken from the global heap could land in them.
    for (size_t i = 0; i < blocks.size(); i += 2) {
        std::free(blocks[i]);
        blocks[i] = nullptr;
    }
    std::vector<wf::SpriteElement*> sprites;
    for (int i = 0; i < 100; ++i)
        sprites.push_back(new wf::SpriteElement);
    // The distance between neighbours is the size rounded up to a multiple of 16; a size of 200,
    // say, would give 208.
    const auto stride = static_cast<std::ptrdiff_t>((size + 15) / 16 * 16);
    int adjacent = 0;
    for (size_t i = 1; i < sprites.size(); ++i)
        adjacent += reinterpret_cast<char*>(sprites[i]) - reinterpret_cast<char*>(sprites[i - 1]) == stride;
    // A hundred sprites make 99 neighbouring pairs, so two breaks in the row are tolerated.
    EXPECT_GE(adjacent, 97) << "sprites went into the heap's holes";
    for (wf::SpriteElement* s : sprites)
        s->Release();
    // The blocks freed earlier were set to null, which free() ignores, so none is freed twice.
    for (void* b : blocks)
        std::free(b);
}
