/*
 * Tests a cloth made of a grid of Box2D bodies joined by links, hung from its top row and drawn
 * through a distortion mesh, and the noise that drives its wind. ClothScene puts a cloth into an
 * application and advances it in the order update, cloth transform, mesh transform, so that
 * bodies, mesh and mouse positions can be compared on the screen. Some tests let the world step,
 * while others freeze it to look at the step lengths, drag targets or wind velocities alone. Input
 * that could trip an assertion inside Box2D is first tried in a child process.
 */
#include "game/physics/PhysCloth.h"

#include "PhysicsTestSupport.h"
#include "foundation/AutoreleasePool.h"
#include "support/EndsInChild.h"
#include "support/LogCapture.h"
#include "support/RecordingSystem.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using gf::PhysCloth;
using physics_test::MouseApp;
using physics_test::Picture;
using P = ph::Vector<float>;

// The defaults describe a 3 x 3 cloth with rigid links and a welded top row, so a test sets only
// the values it is about.
struct ClothParams {
    int columns = 3, rows = 3;
    float density = 1.0f, damping = 0.1f, spring = 0.0f, ratio = 0.7f, factor = 1.0f;
    bool weld = true;
};

// Steps through the world, or only records the steps when told to.
class TestCloth : public physics_test::RecordingSteps<PhysCloth> {
public:
    TestCloth(pr::Animation* a, const ClothParams& p)
        : RecordingSteps(a, p.columns, p.rows, p.density, p.damping, p.spring, p.ratio, p.factor, p.weld)
    {
    }
};

// The recording system and the application are declared first because members are constructed in
// that order and the cloth needs both. The cloth is a raw pointer: once the constructor has
// released its own reference, the application's tree keeps it alive.
struct ClothScene {
    test::RecordingSystemScope system;
    MouseApp app;
    Picture picture;
    TestCloth* cloth;
    int32_t frame = 0;

    explicit ClothScene(const ClothParams& p = ClothParams(), int w = 200, int h = 100) : picture(w, h)
    {
        cloth = new TestCloth(picture.get(), p);
        app.Add(cloth);
        cloth->Release();
        cloth->SetXY(300, 200);
        transform();
    }
    // Brings the transforms up to date by hand, since no test here renders the tree. It must
    // follow every change of position before screen() or a mouse press relies on it, as both work
    // through the cloth's transform. A refused cloth may have no mesh.
    void transform()
    {
        ph::AutoreleasePool pool;
        ++frame;
        cloth->UpdateTransform(frame);
        if (cloth->GetMesh())
            cloth->GetMesh()->UpdateTransform(frame);
    }
    // Each frame gets its own pool, so temporary objects do not pile up over a long run. The
    // transform comes after the update so that it covers the positions the step has just produced.
    void run(int frames, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < frames; ++i) {
            ph::AutoreleasePool pool;
            cloth->update(dt);
            transform();
        }
    }
    // Bodies are stored row by row: with 3 columns, row 2 and column 1 is index 2 * 3 + 1 = 7. The
    // indices are not checked.
    b2Body* body(int r, int c) const { return cloth->GetBodies()[r * cloth->GetColumns() + c]; }
    // A body's place on the screen, pixels.
    P screen(int r, int c) const
    {
        // One metre in the world is 100 pixels in the cloth's own space. With the cloth at (300,
        // 200), a body at (1, 0.5) appears at (400, 250).
        const b2Vec2 p = body(r, c)->GetPosition();
        return cloth->GetGlobalTransform().applyToPoint(P(p.x * 100, p.y * 100));
    }
    // Presses the button one pixel right of and below the body, so the cloth has to search for the
    // nearest one. The result alone does not prove a grab, because the handler also returns true
    // when it refuses; check the dragged body or the mouse joint as well.
    bool grab(int r, int c)
    {
        const P s = screen(r, c);
        app.SetMouse(s.x + 1, s.y + 1);
        ph::AutoreleasePool pool;
        return cloth->OnMouseLeftDown(wf::InputEvent());
    }
};

int countJoints(b2World* world, b2JointType type)
{
    int n = 0;
    for (b2Joint* j = world->GetJointList(); j; j = j->GetNext())
        n += j->GetType() == type ? 1 : 0;
    return n;
}

TEST(PhysCloth, BuildsTheGridItsLinksAndTopJoints)
{
    struct Case {
        bool weld;
        b2JointType top;
    };
    for (const Case& c : {Case{true, e_weldJoint}, Case{false, e_wheelJoint}}) {
        SCOPED_TRACE(c.weld ? "welded top row" : "sliding top row");
        ClothParams p;
        p.weld = c.weld;
        ClothScene s(p);  // 3 x 3 on 200 x 100: cells of 100 x 50
        ASSERT_NE(s.cloth->GetWorld(), nullptr);
        ASSERT_EQ(s.cloth->GetBodies().size(), 9u);
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) {
                const b2Vec2 at = s.body(r, k)->GetPosition();
                // Cells of 100 x 50 pixels become spacings of 1.0 and 0.5 metres, with body (0, 0)
                // at the world's origin.
                EXPECT_FLOAT_EQ(at.x, k * 1.0f);
                EXPECT_FLOAT_EQ(at.y, r * 0.5f);
                EXPECT_EQ(s.body(r, k)->GetType(), b2_dynamicBody);
            }
        }
        EXPECT_EQ(s.cloth->GetWorld()->GetBodyCount(), 9 + 4);  // anchor bar, floor, two walls
        // Links run only along rows and columns: 3 rows of 2 across and 2 rows of 3 down give 6 +
        // 6 = 12. With the 3 top joints that makes the 15 below.
        EXPECT_EQ(countJoints(s.cloth->GetWorld(), e_distanceJoint), 12);
        EXPECT_EQ(countJoints(s.cloth->GetWorld(), c.top), 3);
        EXPECT_EQ(s.cloth->GetWorld()->GetJointCount(), 15);
        EXPECT_EQ(s.cloth->GetTopJointCount(), 3u);
        EXPECT_FALSE(s.cloth->GetWorld()->GetAllowSleeping());
        EXPECT_FLOAT_EQ(s.cloth->GetWorld()->GetGravity().y, 10.0f);
        EXPECT_TRUE(s.cloth->GetMesh()->GetIgnoresMouse());
        EXPECT_EQ(s.cloth->GetMesh()->GetZ(), 1);
    }
}

TEST(PhysCloth, LinksAreRodsWithoutASpringAndSpringsWithOne)
{
    for (float spring : {0.0f, 4.0f}) {
        SCOPED_TRACE(spring);
        ClothParams p;
        p.spring = spring;
        p.factor = 1.2f;
        ClothScene s(p);
        for (b2Joint* j = s.cloth->GetWorld()->GetJointList(); j; j = j->GetNext()) {
            if (j->GetType() != e_distanceJoint)
                continue;
            auto* d = static_cast<b2DistanceJoint*>(j);
            // Nothing has stepped yet, so the bodies of one column share exactly the same x and a
            // plain comparison tells the two kinds of link apart.
            const bool vertical = d->GetBodyA()->GetPosition().x == d->GetBodyB()->GetPosition().x;
            // The factor lengthens only the vertical links: 0.5 m * 1.2 = 0.6 m, while a link
            // across keeps its 1.0 m.
            EXPECT_NEAR(d->GetLength(), vertical ? 0.6f : 1.0f, 1e-6);
            // A spring needs room on both sides of its rest length. With both limits equal to the
            // length, Box2D solves the joint as a rigid rod.
            if (spring > 0) {
                EXPECT_GT(d->GetStiffness(), 0.0f);
                EXPECT_GT(d->GetDamping(), 0.0f);
                EXPECT_LT(d->GetMinLength(), d->GetLength());
                EXPECT_GT(d->GetMaxLength(), d->GetLength());
            } else {
                EXPECT_FLOAT_EQ(d->GetMinLength(), d->GetLength());
                EXPECT_FLOAT_EQ(d->GetMaxLength(), d->GetLength());
            }
        }
    }
}

TEST(PhysCloth, LongFramesStepInTwoThirdSecondSteps)
{
    ClothScene s;
    // A frozen cloth records the step lengths without moving the world, which leaves the splitting
    // of the frame as the only thing measured.
    s.cloth->frozen = true;
    s.cloth->update(1.5f);
    ASSERT_EQ(s.cloth->steps.size(), 3u);
    EXPECT_FLOAT_EQ(s.cloth->steps[0], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(s.cloth->steps[1], 2.0f / 3.0f);
    // The remainder gets a step of its own: 1.5 - 2/3 - 2/3 = 1/6. The steps therefore add up to
    // the whole frame.
    EXPECT_NEAR(s.cloth->steps[2], 1.0f / 6.0f, 1e-6);
    s.cloth->steps.clear();
    s.cloth->update(0.016f);
    ASSERT_EQ(s.cloth->steps.size(), 1u);
    EXPECT_FLOAT_EQ(s.cloth->steps[0], 0.016f);
    s.cloth->steps.clear();
    // A frame time that is not a number must not reach the solver, where it would spread to every
    // position. It becomes a single step of zero length.
    s.cloth->update(std::nanf(""));
    ASSERT_EQ(s.cloth->steps.size(), 1u);
    EXPECT_FLOAT_EQ(s.cloth->steps[0], 0.0f);
}

TEST(PhysCloth, HangingClothStaysWholeAndTheMeshFollowsIt)
{
    struct Case {
        const char* what;
        bool weld;
        float spring;
        float density;
    };
    const Case cases[] = {
        {"welded rods", true, 0.0f, 1.0f},
        {"sliding rods", false, 0.0f, 1.0f},
        {"welded springs", true, 6.0f, 1.0f},
        {"weightless fixtures weigh a kilogram", true, 6.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClothParams p;
        p.columns = 4;
        p.rows = 5;
        p.weld = c.weld;
        p.spring = c.spring;
        p.density = c.density;
        ClothScene s(p, 150, 120);  // cells of 50 x 30
        if (c.density == 0.0f) {
            EXPECT_FLOAT_EQ(s.body(2, 2)->GetMass(), 1.0f);
        }
        const float restY = s.body(2, 2)->GetPosition().y;
        // 120 frames of 1/60 s let the cloth settle for two seconds before its shape is judged.
        s.run(120);
        if (c.spring > 0) {
            // The margin of 0.005 m is half a pixel, enough to tell real sagging from rounding.
            EXPECT_GT(s.body(2, 2)->GetPosition().y, restY + 0.005f);  // the springs sag
        }
        for (int r = 0; r < 5; ++r) {
            for (int k = 0; k < 4; ++k) {
                const b2Vec2 at = s.body(r, k)->GetPosition();
                ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y));
                // Mesh points and bodies share the same row and column numbers, so each point must
                // be drawn on its own body, whatever shape the cloth has taken.
                const P drawn = s.cloth->GetMesh()->GetScreenPosition(r, k);
                const P expected = s.screen(r, k);
                EXPECT_NEAR(drawn.x, expected.x, 1e-3);
                EXPECT_NEAR(drawn.y, expected.y, 1e-3);
                EXPECT_TRUE(s.cloth->HitTest(expected));
            }
        }
        // The top row is held on its row; the links keep their rest lengths
        // (springs within a few pixels).
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(s.body(0, k)->GetPosition().y, 0.0f, 0.01f) << "top body " << k;
        // Rods may be off by 0.01 m, which is one pixel, and springs by 0.08 m, which is eight.
        // The rest length of 0.30 m is the 30-pixel cell height at factor 1.
        const float tolerance = c.spring > 0 ? 0.08f : 0.01f;
        for (int r = 0; r + 1 < 5; ++r) {
            const float length = (s.body(r + 1, 1)->GetPosition() - s.body(r, 1)->GetPosition()).Length();
            EXPECT_NEAR(length, 0.30f, tolerance) << "rows " << r << "-" << r + 1;
        }
        // The far corner itself still counts as a hit; one pixel beyond an edge does not.
        const ph::Rect& b = s.cloth->GetBounds();
        EXPECT_FALSE(s.cloth->HitTest(P(b.minX() - 1, b.minY())));
        EXPECT_FALSE(s.cloth->HitTest(P(b.maxX(), b.maxY() + 1)));
        EXPECT_TRUE(s.cloth->HitTest(P(b.maxX(), b.maxY())));
    }
}

TEST(PhysCloth, PictureIsDrawnWhereTheBodiesAreWhateverItsHotSpot)
{
    ClothScene s;
    // A picture made by name has its hot spot at its centre.
    Picture centred(200, 100);
    // The cloth must ignore this offset. If it were subtracted when drawing, the last corner would
    // land at (140, 110) instead of (240, 160).
    centred.animation->SetHotSpot(100, 50);
    // This second cloth is held by a pointer of its own as well as by the application, and it has
    // to be updated and transformed here because the scene's helpers only serve the first one.
    ph::Pointer<TestCloth> cloth(new TestCloth(centred.get(), ClothParams()));
    cloth->Release();
    s.app.Add(cloth.get());
    cloth->SetXY(40, 60);
    cloth->update(0.0f);
    cloth->UpdateTransform(++s.frame);
    cloth->GetMesh()->UpdateTransform(s.frame);
    const P drawn = cloth->GetMesh()->GetScreenPosition(2, 2);
    EXPECT_NEAR(drawn.x, 40 + 200, 1e-3);
    EXPECT_NEAR(drawn.y, 60 + 100, 1e-3);
}

TEST(PhysCloth, DraggingPullsTheNearestBodyUntilTheButtonIsReleased)
{
    ClothParams p;
    p.rows = 4;
    p.spring = 3.0f;
    ClothScene s(p, 200, 150);  // cells of 100 x 50
    s.run(10);
    ASSERT_TRUE(s.grab(2, 1));
    EXPECT_EQ(s.cloth->GetDraggedBody(), 2 * 3 + 1);
    ASSERT_NE(s.cloth->GetMouseJoint(), nullptr);
    // The 2.4 mouse joint pulls only with a stiffness (frequency 5 Hz, ratio 0.7).
    EXPECT_GT(s.cloth->GetMouseJoint()->GetStiffness(), 0.0f);
    EXPECT_GT(s.cloth->GetMouseJoint()->GetDamping(), 0.0f);
    // The limit grows with the weight of the whole cloth: 30 times the mass of one body times its
    // 4 * 3 = 12 bodies.
    EXPECT_FLOAT_EQ(s.cloth->GetMouseJoint()->GetMaxForce(),
                    30.0f * s.body(2, 1)->GetMass() * 4 * 3);
    EXPECT_TRUE(s.app.IsTrackingMouse());
    // The grabbed body is in row 2, so the joints that hold the top row must be untouched.
    EXPECT_EQ(s.cloth->GetTopJointCount(), 3u);

    const P start = s.screen(2, 1);
    s.app.SetMouse(start.x + 60, start.y - 30);
    s.run(90);
    const P now = s.screen(2, 1);
    // The mouse went 60 pixels right and 30 up. The body has to cover only part of that, because
    // links and gravity pull against the mouse.
    EXPECT_GT(now.x, start.x + 30);
    EXPECT_LT(now.y, start.y - 10);
    EXPECT_TRUE(std::isfinite(now.x) && std::isfinite(now.y));

    // Ending the application's tracking is what ends the drag: the cloth answers by removing its
    // mouse joint and forgetting the body.
    s.app.StopMouseTracking();
    EXPECT_EQ(s.cloth->GetDraggedBody(), -1);
    EXPECT_EQ(s.cloth->GetMouseJoint(), nullptr);
    // 4 rows of 2 links across make 8, 3 rows of 3 down make 9, and 3 joints hold the top, so 20
    // joints remain and the mouse joint is gone.
    EXPECT_EQ(s.cloth->GetWorld()->GetJointCount(), 8 + 9 + 3);  // links and top joints
}

TEST(PhysCloth, TargetIsKeptWithinAMetreOfBodiesAboveRowTen)
{
    struct Case {
        int row;
        bool clamped;
    };
    for (const Case& c : {Case{3, true}, Case{12, false}}) {
        SCOPED_TRACE(c.row);
        ClothParams p;
        p.columns = 2;
        p.rows = 14;
        ClothScene s(p, 100, 650);  // cells of 100 x 50
        // The body must stay where it is, since the target is measured from its position after the
        // update.
        s.cloth->frozen = true;
        ASSERT_TRUE(s.grab(c.row, 0));
        ASSERT_EQ(s.cloth->GetDraggedBody(), c.row * 2);
        const P at = s.screen(c.row, 0);
        s.app.SetMouse(at.x + 400, at.y + 300);  // 5 m away
        s.cloth->update(0.0f);
        const b2Vec2 target = s.cloth->GetMouseJoint()->GetTarget();
        const b2Vec2 body = s.body(c.row, 0)->GetPosition();
        // The mouse is (4, 3) m from the body, a distance of 5. Cut to one metre with the
        // direction kept, that is (0.8, 0.6). In row 12 the full offset of (4, 3) goes through.
        if (c.clamped) {
            EXPECT_NEAR((target - body).Length(), 1.0f, 1e-5);
            EXPECT_NEAR(target.x - body.x, 0.8f, 1e-5);
        } else {
            EXPECT_NEAR(target.x, body.x + 4.0f, 1e-4);
            EXPECT_NEAR(target.y, body.y + 3.0f, 1e-4);
        }
        s.app.StopMouseTracking();
    }
}

TEST(PhysCloth, GrabbedTopBodyLosesItsHoldForGoodAndFalls)
{
    ClothParams p;
    p.spring = 2.0f;
    ClothScene s(p);
    s.run(5);
    ASSERT_TRUE(s.grab(0, 0));
    EXPECT_EQ(s.cloth->GetDraggedBody(), 0);
    // Grabbing a top body removes the joint that held it, and releasing the button does not bring
    // it back.
    EXPECT_FALSE(s.cloth->HasTopJoint(0));
    EXPECT_TRUE(s.cloth->HasTopJoint(1));
    EXPECT_EQ(s.cloth->GetTopJointCount(), 2u);
    s.app.StopMouseTracking();
    const float before = s.body(0, 0)->GetPosition().y;
    s.run(60);
    // After a second without its joint the corner must have dropped more than 0.05 m, or 5 pixels,
    // while its neighbour stays within 0.01 m of the top.
    EXPECT_GT(s.body(0, 0)->GetPosition().y, before + 0.05f);
    EXPECT_NEAR(s.body(0, 1)->GetPosition().y, 0.0f, 0.01f);
    // Grabbing it again finds no joint to remove.
    ASSERT_TRUE(s.grab(0, 0));
    EXPECT_EQ(s.cloth->GetTopJointCount(), 2u);
    s.app.StopMouseTracking();
}

TEST(PhysCloth, SecondGrabWhileAJointExistsLeavesOneJoint)
{
    ClothScene s;
    ASSERT_TRUE(s.grab(2, 2));
    // The button-up went somewhere else: the application forgets the tracking.
    s.app.StopMouseTracking();
    ASSERT_TRUE(s.grab(1, 1));
    ASSERT_TRUE(s.grab(2, 0));  // refused while the application tracks the first
    // The refused press also returned true, so the dragged body has to show who won: 1 * 3 + 1 = 4
    // is still the body of the second grab.
    EXPECT_EQ(s.cloth->GetDraggedBody(), 4);
    EXPECT_EQ(countJoints(s.cloth->GetWorld(), e_mouseJoint), 1);
    s.app.StopMouseTracking();
    EXPECT_EQ(countJoints(s.cloth->GetWorld(), e_mouseJoint), 0);
}

TEST(PhysCloth, DestroyedMidDragEndsTheTracking)
{
    ClothScene s;
    ASSERT_TRUE(s.grab(1, 1));
    ASSERT_TRUE(s.app.IsTrackingMouse());
    {
        // The tree's reference goes when this pool ends, and the cloth may go with it. From then
        // on s.cloth must not be used, so the checks below ask only the application.
        ph::AutoreleasePool pool;
        s.cloth->Destroy();
    }
    EXPECT_FALSE(s.app.IsTrackingMouse());
    EXPECT_EQ(s.app.GetChildAt(0), nullptr);
}

TEST(PhysCloth, WindAddsTheNoiseAlongItsDirection)
{
    struct Case {
        const char* what;
        float x, y;
        P direction;
    };
    const Case cases[] = {
        {"zero direction stays zero", 0, 0, P(0, 0)},
        {"normalised", 3, 4, P(0.6f, 0.8f)},
        {"leftwards", -2, 0, P(-1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClothScene s;
        // Without real steps, gravity and links add nothing to the velocities, so what is read
        // below comes from the wind alone.
        s.cloth->frozen = true;
        s.cloth->applyWind(c.x, c.y, 2.0f, 50.0f, 1.5f);
        EXPECT_TRUE(s.cloth->IsWindOn());
        EXPECT_NEAR(s.cloth->GetWindDirection().x, c.direction.x, 1e-6);
        EXPECT_NEAR(s.cloth->GetWindDirection().y, c.direction.y, 1e-6);
        const float dt = 0.1f;
        s.cloth->update(dt);
        const float time = dt * 2.0f;
        for (int r = 0; r < 3; ++r) {
            // Wind time advances by dt * speed = 0.2, and each row samples a little further along
            // that stretch: row 0 at 0.2, row 1 at about 0.267, row 2 at about 0.333. All bodies
            // of a row get the same gust.
            const double x = time + r / 3.0 * dt * 2.0;
            // Three octaves weighted 0.5, 0.25 and 0.125 stay within 0.875 of zero, so after
            // adding 0.5 the value lies between -0.375 and 1.375. The wind mostly blows along its
            // direction but can briefly turn back.
            const float n = static_cast<float>(gf::OctaveNoise1D(x, 1.5f, 0.5, 3) + 0.5);
            for (int k = 0; k < 3; ++k) {
                const b2Vec2 v = s.body(r, k)->GetLinearVelocity();
                // A strength of 50 is scaled by 0.01, so a noise value of 1 adds a speed of 0.5
                // along the unit direction. For (3, 4) that is 0.3 and 0.4.
                EXPECT_NEAR(v.x, n * 50.0f * 0.01f * c.direction.x, 1e-5) << r << "," << k;
                EXPECT_NEAR(v.y, n * 50.0f * 0.01f * c.direction.y, 1e-5) << r << "," << k;
            }
        }
        s.cloth->cancelWind();
        EXPECT_FALSE(s.cloth->IsWindOn());
        EXPECT_EQ(s.cloth->GetWindDirection(), P(0, 0));
        // Cancelling stops further pushes but does not take back the velocity already given.
        const b2Vec2 before = s.body(1, 1)->GetLinearVelocity();
        s.cloth->update(dt);
        EXPECT_EQ(s.body(1, 1)->GetLinearVelocity(), before);
    }
}

// The hash written out independently, in 64-bit arithmetic masked to 32 bits.
double referenceNoise(int64_t n)
{
    // Callers pass k - 1 and k + 1 in 64 bits, so at the ends of the range the neighbour wraps
    // here: INT_MAX + 1 becomes INT_MIN.
    const int64_t n32 = static_cast<int32_t>(static_cast<uint32_t>(n & 0xFFFFFFFF));
    // A division that rounds down, the same as an arithmetic shift right by 13 bits. Plain
    // division would round towards zero: -1 must give -1, and -8193 must give -2.
    const int64_t shifted = n32 >= 0 ? n32 / 8192 : -((-n32 + 8191) / 8192);
    const uint64_t m = static_cast<uint32_t>(n32 ^ shifted);
    // m is below 2^32, so its square still fits in 64 bits. Reducing it before the next factor
    // keeps that product in range too.
    const uint64_t inner = (m * m % 4294967296u * 60493u + 19990303u) % 4294967296u;
    // Adding 2^32 before the subtraction keeps the unsigned value from going below zero. The mask
    // binds last and keeps 31 bits, so the result runs from 1 down to just above -1.
    const uint64_t h = ((inner * m) % 4294967296u + 4294967296u - 771171059u) % 4294967296u & 0x7FFFFFFF;
    return 1.0 - h / 1073741824.0;
}

TEST(ClothNoise, SmoothedNoiseIsTheSameEveryTimeAndWithinOne)
{
    // The extremes make a neighbour wrap around, and the values near multiples of 8192 exercise
    // the rounding of the shift for both signs.
    for (int64_t k : {int64_t(-1), int64_t(0), int64_t(1), int64_t(1000), int64_t(-123457), int64_t(INT_MAX),
                      int64_t(INT_MIN), int64_t(8191), int64_t(-8193)}) {
        SCOPED_TRACE(k);
        const double v = gf::SmoothedNoise1D(static_cast<int32_t>(k));
        EXPECT_EQ(v, gf::SmoothedNoise1D(static_cast<int32_t>(k)));
        EXPECT_GE(v, -1.0);
        EXPECT_LE(v, 1.0);
        const double expected =
            referenceNoise(k - 1) * 0.25 + referenceNoise(k) * 0.5 + referenceNoise(k + 1) * 0.25;
        EXPECT_DOUBLE_EQ(v, expected);
    }
}

TEST(ClothNoise, OctavesSumPersistenceWeightedInterpolations)
{
    // Without a positive number of octaves there is nothing to sum, and the result is exactly
    // zero.
    EXPECT_EQ(gf::OctaveNoise1D(3.7, 2.0, 0.5, 0), 0.0);
    EXPECT_EQ(gf::OctaveNoise1D(3.7, 2.0, 0.5, -2), 0.0);
    // One octave at x f = 7: t = 0, k = 7.
    EXPECT_DOUBLE_EQ(gf::OctaveNoise1D(3.5, 2.0, 0.5, 1), 0.5 * gf::SmoothedNoise1D(7));
    // Halfway between cells.
    EXPECT_DOUBLE_EQ(gf::OctaveNoise1D(2.25, 2.0, 0.5, 1),
                     0.5 * (0.5 * gf::SmoothedNoise1D(4) + 0.5 * gf::SmoothedNoise1D(5)));
    // The first octave looks at 1.25 * 2 = 2.5, halfway between cells 2 and 3, with weight 0.5.
    // The second doubles the frequency to reach 5, exactly on a cell, with weight 0.25.
    const double two = gf::OctaveNoise1D(1.25, 2.0, 0.5, 2);
    const double expected = 0.5 * (0.5 * gf::SmoothedNoise1D(2) + 0.5 * gf::SmoothedNoise1D(3)) +
                            0.25 * gf::SmoothedNoise1D(5);
    EXPECT_DOUBLE_EQ(two, expected);
    // The scaled position is far outside the range of a 32-bit cell number, yet the sum must stay
    // finite.
    EXPECT_TRUE(std::isfinite(gf::OctaveNoise1D(1e30, 3.0, 0.5, 3)));
}

ClothParams grid(int columns, int rows)
{
    ClothParams p;
    p.columns = columns;
    p.rows = rows;
    return p;
}

ClothParams settings(float density, float damping, float spring, float ratio, float factor)
{
    ClothParams p;
    p.density = density;
    p.damping = damping;
    p.spring = spring;
    p.ratio = ratio;
    p.factor = factor;
    return p;
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

TEST(PhysCloth, ClothThatCannotHangIsRefusedAndStaysStill)
{
    struct Case {
        const char* what;
        ClothParams params;
        bool picture;
        const char* reason;
    };
    const Case cases[] = {
        {"one row", grid(3, 1), true, "cannot hang"},
        {"no columns", grid(0, 3), true, "cannot hang"},
        {"negative", grid(-2, -2), true, "cannot hang"},
        {"no picture", grid(3, 3), false, "cannot hang"},
        // More bodies than a frame can run: the largest grid the mesh takes
        // once grew past 3 GB.
        {"one body too many", grid(33, 32), true, "a grid of 33 x 32 is 1056 bodies, more than the 1024"},
        {"the mesh's largest grid", grid(256, 256), true, "is 65536 bodies, more than the 1024 a cloth may have"},
        // Numbers Box2D asserts on, or that make its forces overflow.
        {"NaN density", settings(kNaN, 0.1f, 0, 0.7f, 1), true, "density is nan"},
        {"negative density", settings(-1, 0.1f, 0, 0.7f, 1), true, "density is -1"},
        {"negative damping", settings(1, -0.1f, 0, 0.7f, 1), true, "linear damping is -0.1"},
        {"infinite spring", settings(1, 0.1f, kInf, 0.7f, 1), true, "spring frequency is inf"},
        {"negative ratio", settings(1, 0.1f, 8, -0.3f, 1), true, "damping ratio is -0.3"},
        {"absurd factor", settings(1, 0.1f, 0, 0.7f, 1e30f), true, "vertical length factor is 1e+30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole scene is built inside the lambda, so every run of it starts afresh and an
        // abort cannot leave half a scene behind in the test itself.
        auto attempt = [&] {
            test::LogCapture cap(0);
            test::RecordingSystemScope system;
            MouseApp app;
            Picture picture(64, 64);
            ph::Pointer<TestCloth> cloth(new TestCloth(c.picture ? picture.get() : nullptr, c.params));
            cloth->Release();
            EXPECT_TRUE(cap.contains("PhysCloth: ") && cap.contains(c.reason)) << cap.joined();
            // Without a world the cloth remains a harmless element: it updates without stepping,
            // is never hit, lets a press go by without tracking the mouse, and accepts a call for
            // wind.
            EXPECT_EQ(cloth->GetWorld(), nullptr);
            EXPECT_TRUE(cloth->update(0.1f));
            EXPECT_TRUE(cloth->steps.empty());
            EXPECT_FALSE(cloth->HitTest(P(0, 0)));
            EXPECT_TRUE(cloth->OnMouseLeftDown(wf::InputEvent()));
            EXPECT_FALSE(app.IsTrackingMouse());
            cloth->applyWind(1, 0, 1, 1, 1);
            EXPECT_TRUE(cloth->update(0.1f));
        };
        // An abort inside Box2D ends only the child.
        EXPECT_EQ(test::InChildThenHere(attempt), "");
    }
}

// The largest cloth accepted, its bodies crowded on a small picture (every
// body's bounds meet every other's), with the demo's settings: its heap stays
// within a few MiB through its first frames, the dearest ones.
TEST(PhysCloth, LargestAcceptedClothRunsInBoundedMemory)
{
    ClothParams p = settings(1.0f, 0.5f, 8.0f, 0.3f, 1.0f);
    // The limit of 1024 bodies gives a square of 32 x 32. The assertion below fails if the limit
    // ever stops being a perfect square, since the cloth would then no longer be the largest.
    p.columns = p.rows = static_cast<int>(std::sqrt(double(gf::physics::kMaxClothBodies)));
    ASSERT_EQ(p.columns * p.rows, gf::physics::kMaxClothBodies);
    const auto heap = [] {
        // Large blocks are mapped separately and do not appear in uordblks, so both figures are
        // needed to count the heap in use.
        const struct mallinfo2 m = mallinfo2();
        return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
    };
    // Taken before the scene exists, so the bodies, joints and mesh count towards the bound as
    // well as the frames.
    const double before = heap();
    ClothScene scene(p, 16, 16);
    ASSERT_NE(scene.cloth->GetWorld(), nullptr);
    double peak = 0.0;
    for (int i = 0; i < 10; ++i) {
        scene.run(1);
        peak = std::max(peak, heap() - before);
    }
    EXPECT_EQ(scene.cloth->steps.size(), 10u);
    EXPECT_LT(peak, 32.0);
}

TEST(PhysCloth, AbsurdWindIsIgnored)
{
    const struct {
        float x, y, speed, strength, frequency;
        const char* reason;
    } cases[] = {
        {kNaN, 1, 1, 1, 1, "x is nan"},
        {0, 1, kInf, 1, 1, "speed is inf"},
        {0, 1, 1, 1e30f, 1, "strength is 1e+30"},
        {0, 1, 1, 1, -kInf, "frequency is -inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        ClothScene s;
        test::LogCapture cap(0);
        s.cloth->applyWind(c.x, c.y, c.speed, c.strength, c.frequency);
        // One unusable number refuses the whole call, so no half-set wind is left behind.
        EXPECT_FALSE(s.cloth->IsWindOn());
        EXPECT_TRUE(cap.contains("applyWind refused: " + std::string(c.reason))) << cap.joined();
        s.run(3);
        EXPECT_TRUE(std::isfinite(s.body(2, 2)->GetPosition().y));
    }
}

// The element's transform is the script's: a mouse it maps to no point grabs
// nothing (Box2D asserts on a NaN target), one it maps absurdly far pulls
// towards the edge of the world.
TEST(PhysCloth, AMouseTheTransformMapsNowhereGrabsNothing)
{
    struct Case {
        const char* what;
        P position;
        bool grabbed;
    };
    const Case cases[] = {
        {"NaN position", P(kNaN, 0), false},
        {"far away", P(0, -1e30f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto attempt = [&] {
            ClothScene s;
            s.cloth->frozen = true;
            s.cloth->SetXY(c.position.x, c.position.y);
            // The mouse is mapped through the transform, not the position, so the new position has
            // no effect until this runs.
            s.transform();
            s.app.SetMouse(300, 200);
            ph::AutoreleasePool pool;
            EXPECT_TRUE(s.cloth->OnMouseLeftDown(wf::InputEvent()));
            // The handler returns true in both cases; only the mouse joint shows whether something
            // was grabbed.
            EXPECT_EQ(s.cloth->GetMouseJoint() != nullptr, c.grabbed);
            if (b2MouseJoint* joint = s.cloth->GetMouseJoint()) {
                EXPECT_TRUE(joint->GetTarget().IsValid());
                // The second case puts the mouse about 1e28 metres away, which has to be cut to a
                // finite distance that Box2D can work with.
                EXPECT_LE(std::fabs(joint->GetTarget().y), 1e4f);
            }
            s.cloth->update(0.1f);
            s.app.StopMouseTracking();
        };
        EXPECT_EQ(test::InChildThenHere(attempt), "");
    }
    // A drag that is under way when the element goes nowhere keeps its last target.
    ClothScene s;
    s.cloth->frozen = true;
    ASSERT_TRUE(s.grab(2, 1));
    s.cloth->update(0.0f);
    const b2Vec2 before = s.cloth->GetMouseJoint()->GetTarget();
    s.cloth->SetXY(kNaN, 0);
    s.transform();
    // The child tries the update first, in case Box2D asserts. Its changes are lost with it, so
    // the same update is repeated here to examine the target.
    ASSERT_EQ(test::EndsInChild([&] { s.cloth->update(0.1f); }), "");
    s.cloth->update(0.1f);
    EXPECT_EQ(s.cloth->GetMouseJoint()->GetTarget(), before);
    s.app.StopMouseTracking();
}

}  // namespace
