/*
 * Checks the text form of polygons and the physics world built from it, with pixels on the
 * caller's side and metres on Box2D's, 100 pixels to the metre. The first tests feed text to the
 * parser, the splitter and two checkers, which answer with an empty string or a reason. The others
 * build a WorldScene, add bodies and let update turn frame time into fixed steps of 0.0166 s.
 * During a drag a mouse joint pulls the body, and its position goes to the recorder after each
 * step. The anchor body has to exist before a drag starts, because the joint ties the two
 * together.
 */
#include "app/physics/KestrunePhysWorld.h"
#include "app/physics/ShapeText.h"

#include "PhysicsTestSupport.h"
#include "foundation/AutoreleasePool.h"
#include "support/EndsInChild.h"
#include "support/LogCapture.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using physics_test::MouseApp;
using physics_test::PointRecorder;
using P = ph::Vector<float>;

// A rectangle of 100 x 50 pixels, so 1 x 0.5 m in the world. Its first corner is the body's
// origin, which makes body positions and corner positions easy to tell apart.
const char* const kRect = "0;0 100;0 100;50 0;50";

TEST(ShapeText, VertexTokensTable)
{
    struct Case {
        const char* text;
        std::vector<P> metres;
    };
    // Pixels become metres by a factor of 0.01. A number is read as far as it makes sense and the
    // rest is dropped: 0x10 gives 0, 2e gives 2, and a word or a lone dot gives 0. A token without
    // a semicolon serves as both x and y, so 5 becomes 0.05;0.05, while a third number, as in
    // 1;2;3, is ignored.
    const Case cases[] = {
        {kRect, {P(0, 0), P(1, 0), P(1, 0.5f), P(0, 0.5f)}},
        {"5", {P(0.05f, 0.05f)}},
        {"12;-4", {P(0.12f, -0.04f)}},
        {" \t1;2\n\r3;4\v\f ", {P(0.01f, 0.02f), P(0.03f, 0.04f)}},
        {"1;2;3", {P(0.01f, 0.02f)}},
        {"abc;2 7;xyz", {P(0, 0.02f), P(0.07f, 0)}},
        {"0x10;1e2", {P(0, 1)}},
        {"1.5e1;-.5 +3; ;4", {P(0.15f, -0.005f), P(0.03f, 0), P(0, 0.04f)}},
        {"2e;3e+ 4.;.", {P(0.02f, 0.03f), P(0.04f, 0)}},
        {"inf;nan", {P(0, 0)}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const shape::Polygon polygon = shape::ParsePolygon(c.text);
        // The loop below uses one index for both lists, so a difference in length has to end the
        // test here.
        ASSERT_EQ(polygon.vertices.size(), c.metres.size());
        for (size_t i = 0; i < c.metres.size(); ++i) {
            EXPECT_FLOAT_EQ(polygon.vertices[i].x, c.metres[i].x) << "vertex " << i;
            EXPECT_FLOAT_EQ(polygon.vertices[i].y, c.metres[i].y) << "vertex " << i;
        }
    }
}

// An empty piece still counts as a polygon, after a final bar as well as in empty text, so a||
// gives three pieces. The refusal counts expected of addBody further down rest on this.
TEST(ShapeText, PolygonsSplitAtEveryBar)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(shape::SplitPolygons("a"), V({"a"}));
    EXPECT_EQ(shape::SplitPolygons("a|b|b"), V({"a", "b", "b"}));
    EXPECT_EQ(shape::SplitPolygons("a||"), V({"a", "", ""}));
    EXPECT_EQ(shape::SplitPolygons(""), V({""}));
}

TEST(ShapeText, OnlyPolygonsBox2DTakesPass)
{
    struct Case {
        const char* text;
        const char* refusal;  // a fragment of the reason, or null when accepted
    };
    // Each refusal has its own wording, and the cases sit close to the limits: eight vertices pass
    // and nine do not, 1000000 pixels pass and 1000001 do not. Points 0.05 or 0.1 pixel apart are
    // 0.0005 or 0.001 m apart, closer than Box2D keeps as separate hull points. 1e999 overflows to
    // infinity and is caught as not finite, before any question of shape.
    const Case cases[] = {
        {kRect, nullptr},
        {"0;0 0;50 100;50 100;0", nullptr},  // the other winding
        {"0;0 40;0 40;40", nullptr},
        {"0;0 50;0 100;0 100;50 0;50", nullptr},  // a corner on an edge
        {"100;0 71;71 0;100 -71;71 -100;0 -71;-71 0;-100 71;-71", nullptr},  // eight
        {"100;0 77;64 17;98 -50;87 -94;34 -94;-34 -50;-87 17;-98 77;-64", "9 vertices"},
        {"0;0 10;0", "2 vertices"},
        {"", "0 vertices"},
        {"0;0 100;0 50;20 100;100 0;100", "not convex"},  // a dent
        {"0;0 100;100 100;0 0;100", "not convex"},          // crossing itself
        {"0;0 50;0 100;0", "zero area"},
        {"0;0 0.05;0 0;0.05", "coincide"},
        {"0;0 100;0 100;0.1 0;50", "coincide"},
        {"0;0 100;0 1e999;50", "finite"},
        {"0;0 1e30;0 1e30;1e30", "farther than 1000000 pixels"},  // finite, and Box2D's area overflows
        {"0;0 -1000001;0 0;10", "farther than"},
        {"0;0 1000000;0 0;-1000000", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string why = shape::CheckPolygon(shape::ParsePolygon(c.text));
        // An accepted polygon must give exactly an empty reason; a refused one is matched by a
        // fragment, so the rest of the wording may change.
        if (!c.refusal)
            EXPECT_EQ(why, "");
        else
            EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
    }
}

TEST(ShapeText, NumbersBeyondTheCoordinateBoundNameTheirPolygonAndVertex)
{
    struct Case {
        const char* text;
        const char* refusal;  // the start of the reason, or null when accepted
    };
    // Polygons and vertices are counted from 1, and empty polygons count too, which is why ||1e7
    // names polygon 3. The first bad number in reading order is the one reported. Values print
    // with six significant digits, so -1000001 shows as -1e+06, and 1e39 is beyond a float and
    // shows as inf.
    const Case cases[] = {
        {kRect, nullptr},
        {"0;0 1000000;0 0;-1000000|5", nullptr},
        {"0;0 1e30;0 1e30;1e30", "polygon 1, vertex 2: x is 1e+30"},
        {"0;0 10;0 0;10|0;0 10;0 0;1e39", "polygon 2, vertex 3: y is inf"},
        {"||1e7", "polygon 3, vertex 1: x is 1e+07"},  // a token without ";" is both numbers
        {"0;-1000001", "polygon 1, vertex 1: y is -1e+06"},
        {"nan;nan inf;-inf", nullptr},  // not numbers: read as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Takes the whole shape text with its bars, unlike CheckPolygon, which sees one parsed
        // polygon. It judges only the size of the numbers: the single point 5 passes here although
        // no fixture could be made of it.
        const std::string why = shape::CheckShapeNumbers(c.text);
        if (!c.refusal)
            EXPECT_EQ(why, "");
        else
            EXPECT_EQ(why.rfind(c.refusal, 0), 0u) << why;
    }
}

// Steps are counted; the world steps only when asked.
class TestWorld : public KestrunePhysWorld {
public:
    // Counts calls of StepWorld, so frozen steps are included.
    int steps = 0;
    // When set, Box2D does not move anything, but update still does its time keeping and its
    // reports. Tests of step counts use it to stay quick and exact.
    bool frozen = false;

protected:
    void StepWorld() override
    {
        ++steps;
        if (!frozen)
            KestrunePhysWorld::StepWorld();
    }
};

// A world wired to a recorder, with the mouse supplied by app. The app is declared first, so it is
// built before the world and destroyed after it.
struct WorldScene {
    MouseApp app;
    ph::Pointer<TestWorld> world;
    ph::Pointer<PointRecorder> reports;
    WorldScene()
    {
        world = new TestWorld;
        // A new object starts with one reference and the Pointer holds its own, so the creation
        // reference is given back here. Without this the world would outlive the scene.
        world->Release();
        reports = new PointRecorder;
        reports->Release();
        // From here on a drag leaves one point in reports per step; a test that needs another
        // callback replaces this one.
        world->setPositionUpdateCallback(reports.get());
    }
    // The default frame of 1/60 s is a little longer than the step of 0.0166 s, so a frame makes
    // one step and carries about 0.00007 s over. It would take some 249 frames for that to add up
    // to an extra step, more than any test here runs.
    void run(int frames, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < frames; ++i) {
            // One pool per frame, as in a running program, so that autoreleased objects go at the
            // end of their frame and do not pile up over the run.
            ph::AutoreleasePool pool;
            world->update(dt);
        }
    }
};

// The fixture must hold a polygon, since the cast is unchecked. Box2D builds its own hull and may
// start it at another corner, so the corners are sorted by x and then y to give a fixed order to
// compare with.
std::vector<b2Vec2> cornersOf(const b2Fixture* fixture)
{
    const auto* polygon = static_cast<const b2PolygonShape*>(fixture->GetShape());
    std::vector<b2Vec2> corners(polygon->m_vertices, polygon->m_vertices + polygon->m_count);
    std::sort(corners.begin(), corners.end(), [](const b2Vec2& a, const b2Vec2& b) {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
    });
    return corners;
}

// Box2D keeps a body's fixtures as a linked list without a count, so the list is walked.
int fixtureCount(const b2Body* body)
{
    int n = 0;
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
        ++n;
    return n;
}

TEST(KestrunePhysWorld, AddBodyMakesAStaticBodyWithOneFixturePerPolygon)
{
    WorldScene s;
    // Without gravity only the mouse joint and contacts can move a body, which the drag tests
    // depend on.
    EXPECT_FLOAT_EQ(s.world->GetWorld()->GetGravity().Length(), 0.0f);
    s.world->addBody(200, 300, kRect, false);
    ASSERT_EQ(s.world->GetBodyCount(), 1u);
    b2Body* body = s.world->GetBody(0);
    EXPECT_EQ(body->GetType(), b2_staticBody);
    EXPECT_FLOAT_EQ(body->GetPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(body->GetPosition().y, 3.0f);
    EXPECT_FLOAT_EQ(body->GetAngle(), 0.0f);
    ASSERT_EQ(fixtureCount(body), 1);
    const b2Fixture* f = body->GetFixtureList();
    EXPECT_FLOAT_EQ(f->GetFriction(), 0.0f);
    EXPECT_FLOAT_EQ(f->GetDensity(), 0.0f);
    // Group 0 and category 1 are Box2D's own defaults: the bodies collide with one another, as the
    // blocked drag needs.
    EXPECT_EQ(f->GetFilterData().groupIndex, 0);
    EXPECT_EQ(f->GetFilterData().categoryBits, 1);
    const std::vector<b2Vec2> corners = cornersOf(f);
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_EQ(corners[0], b2Vec2(0, 0));
    EXPECT_EQ(corners[1], b2Vec2(0, 0.5f));
    EXPECT_EQ(corners[2], b2Vec2(1, 0));
    EXPECT_EQ(corners[3], b2Vec2(1, 0.5f));

    // Three polygons in one text, the last two identical: duplicates are not merged, so the body
    // gets three fixtures.
    s.world->addBody(0, 0, "0;0 40;0 40;40|60;0 100;0 100;40|60;0 100;0 100;40", false);
    EXPECT_EQ(fixtureCount(s.world->GetBody(1)), 3);
}

TEST(KestrunePhysWorld, PolygonsBox2DWouldRejectAreSkippedWithALogLine)
{
    struct Case {
        const char* shapes;
        int fixtures;
        int refused;
    };
    // The two counts add up to the number of pieces. In the first case the text before the bar has
    // two points and the text after it has none, so two are refused and no fixture is left.
    const Case cases[] = {
        {"0;0 10;0|", 0, 2},                                       // two points, then nothing
        {"||", 0, 3},
        {"0;0 100;0 50;20 100;100 0;100|0;0 40;0 40;40", 1, 1},   // concave, then a triangle
        {"1;1 2;2 3;3 4;4 5;5 6;6 7;7 8;8 9;9", 0, 1},             // nine
        {"0;0 50;0 100;0", 0, 1},                                 // zero area
        {"0;0 40;0 40;40", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shapes);
        WorldScene s;
        test::LogCapture cap(0);
        s.world->addBody(10, 10, c.shapes, false);
        // The body is made even if all its polygons are refused, so later bodies keep the index
        // the caller expects.
        ASSERT_EQ(s.world->GetBodyCount(), 1u);
        EXPECT_EQ(fixtureCount(s.world->GetBody(0)), c.fixtures);
        EXPECT_EQ(cap.count("skipped"), c.refused);
        s.run(3);  // a body without fixtures is still a body
    }
}

TEST(KestrunePhysWorld, TheAnchorBodyTakesNoIndex)
{
    WorldScene s;
    s.world->addBody(0, 0, kRect, false);
    s.world->addBody(500, 0, kRect, true);
    s.world->addBody(300, 0, kRect, false);
    // The anchor was added second, yet the third call gets index 1: only ordinary bodies are
    // numbered, in the order they were added.
    ASSERT_EQ(s.world->GetBodyCount(), 2u);
    EXPECT_FLOAT_EQ(s.world->GetBody(1)->GetPosition().x, 3.0f);
    ASSERT_NE(s.world->GetAnchorBody(), nullptr);
    EXPECT_FLOAT_EQ(s.world->GetAnchorBody()->GetPosition().x, 5.0f);
    s.world->addBody(700, 0, kRect, true);  // a new anchor; the old one stays in the world
    EXPECT_FLOAT_EQ(s.world->GetAnchorBody()->GetPosition().x, 7.0f);
    // Two numbered bodies and two anchors.
    EXPECT_EQ(s.world->GetWorld()->GetBodyCount(), 4);
}

TEST(KestrunePhysWorld, FixedStepsAndTheCarriedRemainder)
{
    struct Case {
        float dt;
        int steps;
        float left;
    };
    // What is left is dt less the whole steps. For 0.05 that is 3 x 0.0166 = 0.0498 and 0.0002
    // left; for 1.0 it is 60 steps, 0.996, and 0.004 left. 0.033 gives only one step because two
    // would need 0.0332.
    const Case cases[] = {
        {0.0166f, 1, 0.0f}, {0.02f, 1, 0.0034f}, {0.033f, 1, 0.0164f},
        {0.05f, 3, 0.0002f}, {1.0f, 60, 0.004f}, {0.01f, 0, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        WorldScene s;
        s.world->frozen = true;
        s.world->addBody(0, 0, kRect, false);
        s.world->update(c.dt);
        EXPECT_EQ(s.world->steps, c.steps);
        // The tolerance allows for rounding, since the step is subtracted up to 60 times in single
        // precision.
        EXPECT_NEAR(s.world->GetAccumulator(), c.left, 1e-5);
        EXPECT_TRUE(s.reports->points.empty());  // nothing is dragged
    }
    // Two 0.01 s frames make one step between them.
    WorldScene s;
    s.world->frozen = true;
    s.world->update(0.01f);
    s.world->update(0.01f);
    EXPECT_EQ(s.world->steps, 1);
    EXPECT_NEAR(s.world->GetAccumulator(), 0.0034f, 1e-5);
}

TEST(KestrunePhysWorld, FrameTimesThatWouldNeverEndAreBounded)
{
    WorldScene s;
    s.world->frozen = true;
    // None of these three may reach the accumulator. Infinity would never run down, and a NaN once
    // added would stay there and spoil every later frame.
    s.world->update(std::numeric_limits<float>::infinity());
    s.world->update(std::nanf(""));
    s.world->update(-5.0f);
    EXPECT_EQ(s.world->steps, 0);
    EXPECT_FLOAT_EQ(s.world->GetAccumulator(), 0.0f);
    test::LogCapture cap(1);
    // At 0.0166 s a step this frame would ask for about 60 thousand million steps. The limit cuts
    // it off, and the time not used is thrown away, because carrying it over would make the next
    // frames run to the limit too.
    s.world->update(1.0e9f);
    EXPECT_EQ(s.world->steps, KestrunePhysWorld::kMaxStepsPerUpdate);
    EXPECT_FLOAT_EQ(s.world->GetAccumulator(), 0.0f);
    EXPECT_TRUE(cap.contains("is dropped"));
}

TEST(KestrunePhysWorld, DraggedBodyFollowsTheMouseAndIsReportedInPixels)
{
    WorldScene s;
    // The anchor, a square of 10 pixels around the world's origin and well away from the dragged
    // body.
    s.world->addBody(0, 0, "-5;-5 5;-5 5;5 -5;5", true);
    s.world->addBody(100, 100, "0;0 20;0 20;20 0;20", false);
    s.app.SetMouse(110, 110);  // over the body: the joint holds it at that point
    s.world->startMoveBody(0);
    b2Body* body = s.world->GetBody(0);
    EXPECT_EQ(s.world->GetDraggedBody(), body);
    EXPECT_EQ(body->GetType(), b2_dynamicBody);
    // The fixtures have density 0 and add no mass, yet a dynamic body needs some for the joint's
    // force to act on, hence 1.
    EXPECT_FLOAT_EQ(body->GetMass(), 1.0f);
    b2MouseJoint* joint = s.world->GetMouseJoint();
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->GetBodyA(), s.world->GetAnchorBody());
    EXPECT_FLOAT_EQ(joint->GetMaxForce(), 10000.0f);
    EXPECT_GT(joint->GetStiffness(), 0.0f);  // a 2.4 mouse joint pulls only with one
    EXPECT_FLOAT_EQ(joint->GetTarget().x, 1.1f);
    EXPECT_FLOAT_EQ(joint->GetTarget().y, 1.1f);
    s.run(5);
    EXPECT_NEAR(body->GetPosition().x, 1.0f, 1e-4);  // held where it was grabbed

    // The body was taken hold of 10 pixels inside its corner on both axes, so with the mouse at
    // 310;160 its origin should settle near 300;150. Two seconds of frames give the joint time to
    // get there.
    s.app.SetMouse(310, 160);
    s.run(120);
    // One report per step, not per frame, and the last one matches where the body is now, so the
    // report comes after the step.
    ASSERT_EQ(s.reports->points.size(), static_cast<size_t>(s.world->steps));
    const P last = s.reports->points.back();
    EXPECT_NEAR(last.x, body->GetPosition().x / 0.01f, 1e-3);
    EXPECT_NEAR(last.y, body->GetPosition().y / 0.01f, 1e-3);
    EXPECT_NEAR(last.x, 300, 2.0f);
    EXPECT_NEAR(last.y, 150, 2.0f);
    // The mouse moves: the target follows once per frame.
    s.app.SetMouse(250, 250);
    s.run(1);
    EXPECT_FLOAT_EQ(joint->GetTarget().x, 2.5f);
    EXPECT_FLOAT_EQ(joint->GetTarget().y, 2.5f);
}

TEST(KestrunePhysWorld, ReportIsTheBodyOriginInPixels)
{
    WorldScene s;
    s.world->frozen = true;
    s.world->addBody(0, 0, kRect, true);
    s.world->addBody(0, 0, kRect, false);
    // Moved before the drag starts. The world is frozen, so the report can only show this
    // position. The rectangle's centre would be 200;225, which tells origin and centre apart.
    s.world->updatePosition_body(0, 150, 200);
    s.world->startMoveBody(0);
    s.world->update(0.0166f);
    ASSERT_EQ(s.reports->points.size(), 1u);
    EXPECT_FLOAT_EQ(s.reports->points[0].x, 150.0f);
    EXPECT_FLOAT_EQ(s.reports->points[0].y, 200.0f);
    // Null takes the callback away; the drag and the steps go on, so the step count rises to 2
    // while the reports stay at 1.
    s.world->setPositionUpdateCallback(nullptr);
    s.world->update(0.0166f);
    EXPECT_EQ(s.reports->points.size(), 1u);
    EXPECT_EQ(s.world->steps, 2);
}

TEST(KestrunePhysWorld, BlockedDragStopsAtTheBlock)
{
    WorldScene s;
    s.world->addBody(0, 0, "-5;-5 5;-5 5;5 -5;5", true);
    s.world->addBody(100, 100, "0;0 20;0 20;20 0;20", false);  // the dragged block
    s.world->addBody(200, 50, "0;0 20;0 20;120 0;120", false);  // a wall in the way
    s.app.SetMouse(110, 110);
    s.world->startMoveBody(0);
    // The mouse must move after the drag has started. The joint takes hold at the mouse's position
    // at the start, so a start at 410 would hold the body by a far point and pull it nowhere.
    s.app.SetMouse(410, 110);
    s.run(180);
    const b2Vec2 p = s.world->GetBody(0)->GetPosition();
    // The block's right edge (x + 20 px) rests at the wall's left edge (200 px).
    EXPECT_LE(p.x * 100 + 20, 200 + 1.0f);
    // Free of the wall the block would end near x = 400. Box2D lets touching shapes overlap or
    // stand apart slightly, hence a margin of 1 pixel past the wall and 3 short of it.
    EXPECT_GT(p.x * 100 + 20, 200 - 3.0f);
    EXPECT_NEAR(p.y * 100, 100, 3.0f);
    // Compared exactly: the wall is static, so no push can move it.
    EXPECT_EQ(s.world->GetBody(1)->GetPosition(), b2Vec2(2.0f, 0.5f));
}

TEST(KestrunePhysWorld, StopFreezesTheBodyAndEndsTheReports)
{
    WorldScene s;
    s.world->addBody(0, 0, kRect, true);
    s.world->addBody(100, 100, "0;0 20;0 20;20 0;20", false);
    s.app.SetMouse(110, 110);
    s.world->startMoveBody(0);
    s.app.SetMouse(300, 100);
    s.run(10);
    const size_t reported = s.reports->points.size();
    EXPECT_GT(reported, 0u);
    s.world->stopMoveBody();
    b2Body* body = s.world->GetBody(0);
    EXPECT_EQ(body->GetType(), b2_staticBody);
    EXPECT_EQ(s.world->GetDraggedBody(), nullptr);
    // The joint is destroyed with the drag, so a pointer to it taken earlier must not be used
    // after stopMoveBody.
    EXPECT_EQ(s.world->GetMouseJoint(), nullptr);
    EXPECT_EQ(s.world->GetWorld()->GetJointCount(), 0);
    // Taken after the stop, while the mouse is still far off. Any movement in the next 30 frames
    // would mean that something still pulls or that speed was left over.
    const b2Vec2 at = body->GetPosition();
    s.run(30);
    EXPECT_EQ(body->GetPosition(), at);
    EXPECT_EQ(s.reports->points.size(), reported);
    s.world->stopMoveBody();  // without a drag: nothing
    EXPECT_EQ(body->GetType(), b2_staticBody);
}

TEST(KestrunePhysWorld, SecondStartStopsTheFirstDrag)
{
    WorldScene s;
    s.world->addBody(0, 0, kRect, true);
    s.world->addBody(100, 100, kRect, false);
    s.world->addBody(400, 400, kRect, false);
    s.world->startMoveBody(0);
    s.world->startMoveBody(1);
    EXPECT_EQ(s.world->GetBody(0)->GetType(), b2_staticBody);
    EXPECT_EQ(s.world->GetBody(1)->GetType(), b2_dynamicBody);
    EXPECT_EQ(s.world->GetDraggedBody(), s.world->GetBody(1));
    // The first joint is gone before the second counts; two joints would pull two bodies to the
    // same mouse.
    EXPECT_EQ(s.world->GetWorld()->GetJointCount(), 1);
}

TEST(KestrunePhysWorld, UpdatePositionMovesAnyBodyAndResetsItsAngle)
{
    WorldScene s;
    s.world->addBody(0, 0, kRect, false);
    b2Body* body = s.world->GetBody(0);
    // Turned directly through Box2D, since the world's own calls shown here leave the angle at 0.
    body->SetTransform(body->GetPosition(), 0.7f);
    s.world->updatePosition_body(0, 10, 20);
    EXPECT_FLOAT_EQ(body->GetPosition().x, 0.1f);
    EXPECT_FLOAT_EQ(body->GetPosition().y, 0.2f);
    EXPECT_FLOAT_EQ(body->GetAngle(), 0.0f);
}

TEST(KestrunePhysWorld, RequestsOutsideWhatExistsAreRefusedWithALogLine)
{
    WorldScene s;
    s.world->addBody(0, 0, kRect, false);
    test::LogCapture cap(0);
    s.world->startMoveBody(0);  // no anchor yet
    s.world->addBody(0, 0, kRect, true);
    // With one numbered body, 1 is the first index out of range. The anchor just added does not
    // make it valid.
    s.world->startMoveBody(1);
    s.world->startMoveBody(-1);
    s.world->updatePosition_body(3, 1, 1);
    s.world->updatePosition_body(-1, 1, 1);
    // One line for each of the five refused calls: the drag without an anchor, two drags and two
    // moves with a bad index.
    EXPECT_EQ(cap.count("KestrunePhysWorld: "), 5);
    EXPECT_TRUE(cap.contains("no anchor body"));
    EXPECT_EQ(s.world->GetDraggedBody(), nullptr);
    EXPECT_EQ(s.world->GetWorld()->GetJointCount(), 0);
    EXPECT_EQ(s.world->GetBody(0)->GetType(), b2_staticBody);
    s.run(2);
}

TEST(KestrunePhysWorld, AbsurdPositionsMakeAndMoveNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x, y;
        const char* refusal;
    };
    const Case cases[] = {
        {nan, 0, "x is nan"},
        {0, inf, "y is inf"},
        {-inf, 0, "x is -inf"},
        {1e30f, 0, "x is 1e+30"},
        {0, -2e6f, "y is -2e+06"},
    };
    for (const Case& c : cases) {
        // An empty result means that the child ran to its end. Nothing it did reaches this
        // process, so the scene is built again below for the detailed checks.
        SCOPED_TRACE(c.refusal);
        // Box2D asserts on such a body: first in a child, so that the suite lives on.
        ASSERT_EQ(test::EndsInChild([&] {
                      WorldScene s;
                      s.world->addBody(c.x, c.y, kRect, false);
                      s.world->addBody(0, 0, kRect, false);
                      s.world->updatePosition_body(0, c.x, c.y);
                      s.run(2);
                  }),
                  "");
        WorldScene s;
        test::LogCapture cap(0);
        s.world->addBody(c.x, c.y, kRect, false);
        // A refused body takes no index, unlike one whose polygons are all refused, so the next
        // body added becomes number 0.
        EXPECT_EQ(s.world->GetBodyCount(), 0u);
        s.world->addBody(10, 20, kRect, false);
        s.world->updatePosition_body(0, c.x, c.y);
        // Still at 10;20 pixels: the refused move changed neither coordinate, although one of the
        // two was fine.
        EXPECT_FLOAT_EQ(s.world->GetBody(0)->GetPosition().x, 0.1f);
        EXPECT_FLOAT_EQ(s.world->GetBody(0)->GetPosition().y, 0.2f);
        EXPECT_TRUE(cap.contains("addBody refused: " + std::string(c.refusal))) << cap.joined();
        EXPECT_TRUE(cap.contains("updatePosition_body(0) refused: " + std::string(c.refusal))) << cap.joined();
        s.run(2);
    }
}

TEST(KestrunePhysWorld, CallbackThatStopsTheDragEndsTheReports)
{
    // A callback may change the world between steps.
    class Stopper : public wf::InvocationArg<ph::Vector<float>> {
    public:
        explicit Stopper(KestrunePhysWorld* w) : world(w) {}
        void Invoke(ph::Vector<float>) override
        {
            ++calls;
            world->stopMoveBody();
        }
        // A plain pointer without a reference; the scene keeps the world alive while the callback
        // is called.
        KestrunePhysWorld* world;
        int calls = 0;
    };
    WorldScene s;
    s.world->addBody(0, 0, kRect, true);
    s.world->addBody(100, 100, kRect, false);
    ph::Pointer<Stopper> stopper(new Stopper(s.world.get()));
    stopper->Release();
    s.world->setPositionUpdateCallback(stopper.get());
    s.world->startMoveBody(0);
    // 0.05 s holds three steps. The callback ends the drag after the first, and the other two
    // still run but have no dragged body to report, so there is one call. The step loop must look
    // up the dragged body anew each time.
    s.world->update(0.05f);
    EXPECT_EQ(s.world->steps, 3);
    EXPECT_EQ(stopper->calls, 1);
    EXPECT_EQ(s.world->GetDraggedBody(), nullptr);
}

TEST(KestrunePhysWorld, FactoryResultBelongsToTheCurrentPool)
{
    ph::AutoreleasePool pool;
    KestrunePhysWorld* world = CreateKestrunePhysWorld();
    ASSERT_NE(world, nullptr);
    // The one reference belongs to the pool, so the caller must not Release the world and needs
    // its own AddRef to keep it longer.
    EXPECT_EQ(world->GetCount(), 1);
    EXPECT_EQ(pool.size(), 1u);
    EXPECT_TRUE(world->update(0.1f));
    world->Destroy();
    // After Destroy, update answers false, even though the pool still keeps the object itself
    // alive.
    EXPECT_FALSE(world->update(0.1f));
}

}  // namespace
