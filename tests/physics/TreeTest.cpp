/*
 * Drives the hanging leaves of a tree by calling update() directly, then reads back the Box2D
 * bodies and the sprites that follow them. Sprites are placed in pixels and bodies at a hundredth
 * of that, so the expected values keep crossing a factor of 100. Each test sets up a TreeEnv
 * before its tree, because addLeaf() loads pictures that must already be on disk. The tree under
 * test logs its world steps and can skip them, which separates what update() does itself from what
 * Box2D does. Wind draws on the shared ph::crtRandom(), so tests whose outcome depends on it seed
 * it first.
 */
#include "game/physics/PhysTree.h"

#include "PhysicsTestSupport.h"
#include "foundation/AutoreleasePool.h"
#include "foundation/Random.h"
#include "render/ResourceCache.h"
#include "render/Sprite.h"
#include "support/EndsInChild.h"
#include "support/LogCapture.h"
#include "support/RenderFixtures.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using gf::PhysTree;
using P = ph::Vector<float>;

// Steps through the world, or only records the steps when told to.
using TestTree = physics_test::RecordingSteps<PhysTree>;

// Leaf pictures in a temporary application folder, loaded through the cache.
struct TreeEnv {
    // Members are destroyed in reverse order, so the pool goes first, while the cache and the
    // render environment still stand.
    test::RenderEnv env;
    pr::ResourceCache cache;
    ph::AutoreleasePool pool;
    TreeEnv()
    {
        test::WritePng(env.Path("leaf.png"), 40, 20, [](int, int) { return 0xFF30A030u; });
        test::WritePng(env.Path("small.png"), 10, 30, [](int, int) { return 0xFF30A030u; });
        test::WritePng(env.Path("bark.png"), 64, 64, [](int, int) { return 0xFF604020u; });
    }
};

// Takes the first edge of the joint list, so it relies on the pin's joint being the leaf's only
// one. Null means the body has no joint.
b2Body* pinOf(b2Body* leaf)
{
    b2JointEdge* edge = leaf->GetJointList();
    return edge ? edge->other : nullptr;
}

// The largest corner of a box fixture: its half size.
b2Vec2 halfSize(const b2Fixture* fixture)
{
    // The cast is unchecked: the fixture must hold a polygon.
    const auto* box = static_cast<const b2PolygonShape*>(fixture->GetShape());
    b2Vec2 most(0, 0);
    // b2Max works on x and y separately. For a box centred on the body's origin the result is half
    // its width and height: a 40 x 20 leaf gives (0.20, 0.10).
    for (int i = 0; i < box->m_count; ++i)
        most = b2Max(most, box->m_vertices[i]);
    return most;
}

TEST(PhysTree, LeafHangsFromItsAnchorOnAPin)
{
    TreeEnv e;
    ph::Pointer<TestTree> tree(new TestTree(P(0, 10), P(0, 0)));
    // The holder has its own reference, so the one from new is given back here.
    tree->Release();
    // The anchor counts in pixels from the picture's top-left corner, while the position is its
    // centre: 40 x 20 around (100, 50) starts at (80, 40), so anchor (20, 0) lands on (100, 40).
    tree->addLeaf("leaf.png", P(100, 50), P(20, 0));
    ASSERT_EQ(tree->GetLeaves().size(), 1u);
    ASSERT_EQ(tree->GetLeafBodies().size(), 1u);
    wf::SpriteElement* leaf = tree->GetLeaves()[0].get();
    EXPECT_EQ(leaf->GetZ(), 2);
    EXPECT_EQ(leaf->GetPosition(), P(100, 50));
    EXPECT_EQ(leaf->Parent(), tree.get());
    EXPECT_FLOAT_EQ(leaf->GetAnimation()->GetWidth(), 40);

    b2Body* body = tree->GetLeafBodies()[0];
    EXPECT_EQ(body->GetType(), b2_dynamicBody);
    EXPECT_FLOAT_EQ(body->GetPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(body->GetPosition().y, 0.5f);
    EXPECT_FLOAT_EQ(body->GetLinearDamping(), 0.5f);
    const b2Fixture* fixture = body->GetFixtureList();
    ASSERT_NE(fixture, nullptr);
    // Density follows the picture's area in pixels: 800 / 0.0001 = 8,000,000.
    EXPECT_FLOAT_EQ(fixture->GetDensity(), 40.0f * 20.0f / 0.0001f);
    // Box2D never lets fixtures of the same negative group collide, so leaves sharing this group
    // swing through each other.
    EXPECT_EQ(fixture->GetFilterData().groupIndex, -1);
    EXPECT_NEAR(halfSize(fixture).x, 0.20f, 1e-6);
    EXPECT_NEAR(halfSize(fixture).y, 0.10f, 1e-6);

    // The middle of the top edge: (100, 40).
    b2Body* pin = pinOf(body);
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->GetType(), b2_staticBody);
    EXPECT_FLOAT_EQ(pin->GetPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(pin->GetPosition().y, 0.4f);
    ASSERT_EQ(body->GetJointList()->joint->GetType(), e_revoluteJoint);
    EXPECT_FLOAT_EQ(body->GetJointList()->joint->GetAnchorA().y, 0.4f);
    EXPECT_EQ(tree->GetWorld()->GetBodyCount(), 2);
    // Box2D stops simulating a sleeping body until something wakes it; with sleeping off, a leaf
    // at rest stays in the simulation.
    EXPECT_FALSE(tree->GetWorld()->GetAllowSleeping());
}

TEST(PhysTree, MissingPictureMakesAOnePixelLeaf)
{
    TreeEnv e;
    ph::Pointer<TestTree> tree(new TestTree(P(0, 10), P(3, 0)));
    tree->Release();
    tree->addLeaf("nowhere.png", P(10, 10), P(0, 0));
    ASSERT_EQ(tree->GetLeafBodies().size(), 1u);
    // One pixel is 0.01 in the world, so half of it is 0.005. The size must not be zero, or the
    // box would have no area.
    EXPECT_NEAR(halfSize(tree->GetLeafBodies()[0]->GetFixtureList()).x, 0.005f, 1e-6);
    EXPECT_NEAR(halfSize(tree->GetLeafBodies()[0]->GetFixtureList()).y, 0.005f, 1e-6);
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(tree->update(1.0f / 60.0f));
    EXPECT_TRUE(std::isfinite(tree->GetLeaves()[0]->GetX()));
}

TEST(PhysTree, LeavesSwingOnTheirPinsAndTheSpritesFollow)
{
    TreeEnv e;
    ph::Pointer<TestTree> tree(new TestTree(P(0, 10), P(6, 2)));
    tree->Release();
    // A fixed seed makes the wind's kicks, and so the whole swing, the same on each run.
    ph::crtRandom().Seed(7);
    tree->addLeaf("leaf.png", P(100, 50), P(20, 0));
    tree->addLeaf("small.png", P(200, 80), P(0, 0));  // hung by its top-left corner
    // Anchor minus half the picture, divided by 100: (20 - 20, 0 - 10) gives (0, -0.10) for the
    // first leaf, (0 - 5, 0 - 15) gives (-0.05, -0.15) for the second.
    const b2Vec2 anchors[2] = {b2Vec2(0.0f, -0.10f), b2Vec2(-0.05f, -0.15f)};  // in each leaf's frame
    for (int frame = 0; frame < 180; ++frame) {
        ASSERT_TRUE(tree->update(1.0f / 60.0f));
        for (size_t i = 0; i < 2; ++i) {
            b2Body* body = tree->GetLeafBodies()[i];
            const b2Vec2 p = body->GetPosition();
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(body->GetAngle()));
            const wf::SpriteElement* leaf = tree->GetLeaves()[i].get();
            // Exact equality holds only if the sprite is placed after the world step; placed
            // before it, the sprite would trail the body by a frame.
            EXPECT_EQ(leaf->GetPosition(), P(p.x * 100.0f, p.y * 100.0f));
            EXPECT_EQ(leaf->GetAngle(), body->GetAngle());
            // The pin holds: the leaf's anchor point stays on it.
            const b2Vec2 held = body->GetWorldPoint(anchors[i]);
            const b2Vec2 pin = pinOf(body)->GetPosition();
            // The joint solver is iterative and leaves a small error; 0.01 allows one pixel of it.
            EXPECT_NEAR(held.x, pin.x, 0.01f) << "leaf " << i << " frame " << frame;
            EXPECT_NEAR(held.y, pin.y, 0.01f) << "leaf " << i << " frame " << frame;
        }
    }
    // The second leaf, hung by a corner, has swung round under gravity.
    EXPECT_GT(std::fabs(tree->GetLeafBodies()[1]->GetAngle()), 0.2f);
}

TEST(PhysTree, WindKicksAreNeverNegativeAndNeedAWholeUnit)
{
    struct Case {
        const char* what;
        P wind;
        int mx, my;  // the moduli of the kicks, 0 for none
    };
    // Each modulus is the wind's size with sign and fraction dropped: 3.7 gives 3, -9.2 gives 9
    // and 0.5 gives 0. A modulus of 3 makes kicks of 0, 1 or 2, times dt.
    const Case cases[] = {
        {"rightward", P(5, 0), 5, 0},
        {"leftward wind kicks rightward too", P(-5, 0), 5, 0},
        {"below one unit gives none", P(0.5f, 0), 0, 0},
        {"both axes", P(3.7f, -9.2f), 3, 9},
        {"no wind", P(0, 0), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TreeEnv e;
        ph::Pointer<TestTree> tree(new TestTree(P(0, 0), c.wind));
        tree->Release();
        // With the world not stepped, gravity, damping and the pins cannot change the velocities,
        // so they hold the sum of the kicks alone.
        tree->frozen = true;
        tree->addLeaf("leaf.png", P(100, 50), P(20, 0));
        tree->addLeaf("leaf.png", P(300, 50), P(20, 0));
        ph::crtRandom().Seed(1234);
        // A second generator with the same seed replays the draws, so the loop below must ask in
        // the same order as update(): leaf by leaf, x before y.
        ph::Random expected(1234);
        b2Vec2 v[2] = {b2Vec2(0, 0), b2Vec2(0, 0)};
        for (int frame = 0; frame < 5; ++frame) {
            const float dt = 0.1f;
            ASSERT_TRUE(tree->update(dt));
            for (int i = 0; i < 2; ++i) {
                // An axis without kicks must not draw either, or the two sequences would drift
                // apart; the test also avoids a division by zero.
                if (c.mx)
                    v[i].x += static_cast<float>(expected.Next() % c.mx) * dt;
                if (c.my)
                    v[i].y += static_cast<float>(expected.Next() % c.my) * dt;
                const b2Vec2 got = tree->GetLeafBodies()[i]->GetLinearVelocity();
                EXPECT_FLOAT_EQ(got.x, v[i].x);
                EXPECT_FLOAT_EQ(got.y, v[i].y);
                EXPECT_GE(got.x, 0.0f);
                EXPECT_GE(got.y, 0.0f);
            }
        }
        EXPECT_EQ(tree->steps.size(), 5u);
        EXPECT_EQ(ph::crtRandom().Next(), expected.Next());  // no draws beyond the kicks
    }
}

TEST(PhysTree, BackgroundSitsBehindTheLeaves)
{
    TreeEnv e;
    // The tree comes back owned by the pool, so there is no Release() here, unlike for trees made
    // with new.
    PhysTree* tree = gf::createPhysTree("bark.png", P(0, 10), P(0, 0));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetCount(), 1);  // the pool's
    tree->addLeaf("leaf.png", P(30, 30), P(20, 0));
    ASSERT_EQ(tree->GetChildCount(), 2u);
    // Sorting puts the higher Z first: the leaf at 2 comes before the background at 1.
    tree->SortChildren();
    auto* front = static_cast<wf::SpriteElement*>(tree->GetChildAt(0));
    auto* back = static_cast<wf::SpriteElement*>(tree->GetChildAt(1));
    EXPECT_EQ(front, tree->GetLeaves()[0].get());
    EXPECT_EQ(back->GetZ(), 1);
    EXPECT_EQ(back->GetPosition(), P(0, 0));
    EXPECT_FLOAT_EQ(back->GetAnimation()->GetWidth(), 64);
    EXPECT_EQ(tree->GetWorld()->GetBodyCount(), 2);  // the background has no body

    PhysTree* bare = gf::createPhysTree(P(1, 2), P(3, 4));
    EXPECT_EQ(bare->GetChildCount(), 0u);
    EXPECT_EQ(bare->GetGravity(), P(1, 2));
    EXPECT_EQ(bare->GetWind(), P(3, 4));
    // Gravity reaches the world as given, without the division by 100 that positions get.
    EXPECT_FLOAT_EQ(bare->GetWorld()->GetGravity().y, 2.0f);
}

TEST(PhysTree, DeadTreeStopsAndBadFrameTimesDoNotStep)
{
    TreeEnv e;
    ph::Pointer<TestTree> tree(new TestTree(P(0, 10), P(0, 0)));
    tree->Release();
    tree->addLeaf("leaf.png", P(100, 50), P(20, 0));
    // Comparisons with NaN are false, so a check for negative times alone would let this one
    // through.
    tree->update(std::nanf(""));
    tree->update(-1.0f);
    ASSERT_EQ(tree->steps.size(), 2u);
    // A bad time still reaches StepWorld(), but as 0, so the leaf stays at y 0.5 in spite of
    // gravity.
    EXPECT_EQ(tree->steps[0], 0.0f);
    EXPECT_EQ(tree->steps[1], 0.0f);
    EXPECT_FLOAT_EQ(tree->GetLeafBodies()[0]->GetPosition().y, 0.5f);
    tree->Destroy();
    EXPECT_FALSE(tree->update(0.1f));
    // Still two steps: update() on a destroyed tree answers false without touching the world.
    EXPECT_EQ(tree->steps.size(), 2u);
}

// Box2D ends the process on a NaN gravity or body position: such a tree has no
// world (its leaves hang still) and such a leaf is not added; both are logged.
TEST(PhysTree, AbsurdForcesAndPointsAreRefused)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        P gravity, wind, position, anchor;
        const char* reason;
        bool world;
    };
    // The first three rows spoil the tree itself and leave it without a world; the last two spoil
    // only the leaf, and the world remains.
    const Case cases[] = {
        {P(nan, 10), P(0, 0), P(100, 50), P(0, 0), "gravity x is nan", false},
        {P(0, 1e30f), P(0, 0), P(100, 50), P(0, 0), "gravity y is 1e+30", false},
        {P(0, 10), P(-inf, 0), P(100, 50), P(0, 0), "wind x is -inf", false},
        {P(0, 10), P(0, 0), P(nan, 50), P(0, 0), "addLeaf refused: position x is nan", true},
        {P(0, 10), P(0, 0), P(100, 50), P(0, 2e6f), "addLeaf refused: anchor y is 2e+06", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        auto attempt = [&] {
            // Opened before the tree is built, so that a refusal logged during construction is
            // caught as well.
            test::LogCapture cap(0);
            TreeEnv e;
            ph::Pointer<TestTree> tree(new TestTree(c.gravity, c.wind));
            tree->Release();
            tree->addLeaf("leaf.png", c.position, c.anchor);
            // A missing world does not end the tree: update() still answers true.
            EXPECT_TRUE(tree->update(0.1f));
            EXPECT_TRUE(cap.contains("PhysTree: " + std::string(c.reason))) << cap.joined();
            EXPECT_EQ(tree->GetWorld() != nullptr, c.world);
            // No body in either case, so it is the sprite count below that tells a refused leaf
            // from one that hangs still.
            EXPECT_EQ(tree->GetLeafBodies().size(), 0u);
            EXPECT_EQ(tree->GetLeaves().size(), c.world ? 0u : 1u);  // without a world a leaf hangs still
        };
        EXPECT_EQ(test::InChildThenHere(attempt), "");
    }
}

}  // namespace
