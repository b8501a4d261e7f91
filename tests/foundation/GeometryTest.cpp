/*
 * Checks vector, rectangle, affine transform, quad and packed colour arithmetic against values
 * worked out by hand. Most tests walk a local table and stream the row's name, index or point into
 * the assertion, so a failure tells which row broke. Transforms start as the identity or from six
 * given entries, and are judged by the points they map or by those entries. Exact comparison is
 * kept for results that float can hold exactly; rotations and inverses get a tolerance.
 */
#include "foundation/Geometry.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>

namespace {

using ph::AffineTransform;
using Point = ph::Vector<float>;
using Rect = ph::Rect_t<float>;

// Rounded to float, so the cosine of kPi / 2 comes out near zero, not at zero, and rotated points
// need a tolerance.
const float kPi = 3.14159265358979f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

void expectNear(const AffineTransform& t, const AffineTransform& u, float tolerance, const char* what)
{
    EXPECT_NEAR(t.a, u.a, tolerance) << what;
    EXPECT_NEAR(t.b, u.b, tolerance) << what;
    EXPECT_NEAR(t.c, u.c, tolerance) << what;
    EXPECT_NEAR(t.d, u.d, tolerance) << what;
    EXPECT_NEAR(t.tx, u.tx, tolerance) << what;
    EXPECT_NEAR(t.ty, u.ty, tolerance) << what;
}

TEST(Vector, DivisionAndNegationAreComponentWise)
{
    EXPECT_EQ(Point(640, 360) / Point(2, 0.5f), Point(320, 720));
    EXPECT_EQ(-Point(3, -4), Point(-3, 4));
    EXPECT_EQ(Point(), Point(0, 0));
    EXPECT_TRUE(std::isinf((Point(1, 1) / Point(0, 1)).x));
}

TEST(Rect, CornersExtentsAndZeroRect)
{
    const Rect r(10, 20, 30, -5);  // sizes are kept as given
    EXPECT_EQ(r.topLeft(), Point(10, 20));
    EXPECT_EQ(r.topRight(), Point(40, 20));
    // The bottom is y + height, here 20 - 5 = 15, so a negative height puts the bottom edge at a
    // smaller y than the top.
    EXPECT_EQ(r.bottomLeft(), Point(10, 15));
    EXPECT_EQ(r.bottomRight(), Point(40, 15));
    EXPECT_EQ(r.maxX(), 40);
    EXPECT_EQ(r.maxY(), 15);
    EXPECT_EQ(r.height(), -5);

    EXPECT_EQ(ph::zeroRect, Rect(0, 0, 0, 0));
    EXPECT_EQ(Rect(), ph::zeroRect);
}

TEST(Rect, ContainsEveryEdgeAndCorner)
{
    const Rect r(0, 0, 10, 10);
    // All four edges belong to the rectangle, including the right and bottom ones. A comparison
    // with NaN is false, so the test inside contains() has to be one that a false comparison turns
    // into "outside".
    const struct {
        Point p;
        bool inside;
    } cases[] = {
        {{0, 0}, true},     {{10, 0}, true},   {{0, 10}, true},      {{10, 10}, true},
        {{5, 0}, true},     {{10, 5}, true},   {{5, 10}, true},      {{0, 5}, true},
        {{5, 5}, true},     {{10.5f, 0}, false}, {{-0.001f, 5}, false}, {{5, 10.001f}, false},
        {{kNaN, 5}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(r.contains(c.p), c.inside) << c.p.x << "," << c.p.y;

    // A rectangle of size 0 holds exactly its origin.
    const Rect point(3, 4, 0, 0);
    EXPECT_TRUE(point.contains(Point(3, 4)));
    EXPECT_FALSE(point.contains(Point(3, 4.0001f)));
    // A negative size holds nothing.
    EXPECT_FALSE(Rect(0, 0, -10, 10).contains(Point(-5, 5)));
}

struct TransformCase {
    const char* name;
    std::function<void(AffineTransform&)> build;
    Point in;
    Point out;
};

TEST(AffineTransform, StepsApplyInTheOrderTheyAreAdded)
{
    // A quarter turn takes (x, y) to (-y, x). Rotating (1, 0) first gives (0, 1), then (5, 1);
    // translating first gives (6, 0), then (0, 6). In the element chain (8, 9) goes to (0, 1), (0,
    // 2), (-2, 0) and at last (98, 50).
    const TransformCase cases[] = {
        {"identity", [](AffineTransform&) {}, {3, 4}, {3, 4}},
        {"rotate then translate", [](AffineTransform& t) { t.rotate(kPi / 2); t.translate(5, 0); }, {1, 0}, {5, 1}},
        {"translate then rotate", [](AffineTransform& t) { t.translate(5, 0); t.rotate(kPi / 2); }, {1, 0}, {0, 6}},
        {"rotate is clockwise on screen", [](AffineTransform& t) { t.rotate(kPi / 2); }, {0, 1}, {-1, 0}},
        {"scale", [](AffineTransform& t) { t.scale(2, 3); }, {1, 1}, {2, 3}},
        {"scale then translate", [](AffineTransform& t) { t.scale(2, 1); t.translate(1, 0); }, {1, 0}, {3, 0}},
        {"translate then scale", [](AffineTransform& t) { t.translate(1, 0); t.scale(2, 1); }, {1, 0}, {4, 0}},
        {"rotate by pi", [](AffineTransform& t) { t.rotate(kPi); }, {2, 3}, {-2, -3}},
        {"element chain", [](AffineTransform& t) { t.translate(-8, -8); t.scale(2, 2); t.rotate(kPi / 2); t.translate(100, 50); },
         {8, 9}, {98, 50}},
    };
    for (const auto& c : cases) {
        AffineTransform t;
        c.build(t);
        const Point p = t.applyToPoint(c.in);
        EXPECT_NEAR(p.x, c.out.x, 1e-5f) << c.name;
        EXPECT_NEAR(p.y, c.out.y, 1e-5f) << c.name;
    }
}

TEST(AffineTransform, ConcatComposesExactlyAndIdentityIsNeutral)
{
    const AffineTransform t(1.5f, -2, 0.25f, 3, 7, -9);
    const AffineTransform u(-1, 4, 2, 0.5f, -3, 11);

    AffineTransform fromIdentity;
    fromIdentity.concat(t);
    EXPECT_EQ(fromIdentity, t);
    AffineTransform withIdentity = t;
    withIdentity.concat(AffineTransform());
    EXPECT_EQ(withIdentity, t);

    AffineTransform tu = t;
    tu.concat(u);
    // The translation of t passes through the linear part of u before u's own is added: tx is -7 -
    // 18 - 3 = -28. These inputs and sums are exact in float, so no tolerance is needed.
    EXPECT_EQ(tu, AffineTransform(1.5f * -1 + -2 * 2, 1.5f * 4 + -2 * 0.5f, 0.25f * -1 + 3 * 2, 0.25f * 4 + 3 * 0.5f,
                                  7 * -1 + -9 * 2 + -3, 7 * 4 + -9 * 0.5f + 11));
    // Mapping through the composite equals mapping through t, then u.
    const Point p(0.5f, -2);
    const Point viaBoth = u.applyToPoint(t.applyToPoint(p));
    EXPECT_NEAR(tu.applyToPoint(p).x, viaBoth.x, 1e-5f);
    EXPECT_NEAR(tu.applyToPoint(p).y, viaBoth.y, 1e-5f);
}

TEST(AffineTransform, InvertRoundTripsToIdentity)
{
    // The last build mirrors, which makes the determinant negative: a valid inverse must not be
    // refused because of its sign.
    const std::function<void(AffineTransform&)> builds[] = {
        [](AffineTransform&) {},
        [](AffineTransform& t) { t.translate(-40, 25); },
        [](AffineTransform& t) { t.scale(0.5f, 4); t.rotate(0.3f); t.translate(120, -7); },
        [](AffineTransform& t) { t.scale(-1, 1); t.rotate(-2.5f); },
    };
    for (const auto& build : builds) {
        AffineTransform t;
        build(t);
        AffineTransform inverse;
        ASSERT_TRUE(inverse.invert(t));
        AffineTransform product = t;
        product.concat(inverse);
        expectNear(product, AffineTransform(), 1e-4f, "t then inverse");
        product = inverse;
        product.concat(t);
        expectNear(product, AffineTransform(), 1e-4f, "inverse then t");
    }

    // The inverse may be the transform itself.
    AffineTransform self(2, 0, 0, 4, 6, 8);
    // Works only if invert() has read what it needs from the source before it overwrites the
    // entries.
    ASSERT_TRUE(self.invert(self));
    expectNear(self, AffineTransform(0.5f, 0, 0, 0.25f, -3, -2), 1e-6f, "in place");
}

TEST(AffineTransform, SingularInverseFailsAndLeavesTransformUnchanged)
{
    // A determinant of zero is not the only failure. 1e30 * 1e30 exceeds the float range, while
    // 1e-20 * 1e-20 is a tiny nonzero 1e-40 whose reciprocal, 1e40, overflows. The parallel axes
    // give 1 * 4 - 2 * 2 = 0.
    const struct {
        const char* name;
        AffineTransform source;
    } cases[] = {
        {"zero scale", AffineTransform(0, 0, 0, 1, 5, 5)},
        {"all zero", AffineTransform(0, 0, 0, 0, 0, 0)},
        {"parallel axes", AffineTransform(1, 2, 2, 4, 0, 0)},
        {"NaN entry", AffineTransform(kNaN, 0, 0, 1, 0, 0)},
        {"infinite entry", AffineTransform(kInf, 0, 0, 1, 0, 0)},
        {"determinant overflows", AffineTransform(1e30f, 0, 0, 1e30f, 0, 0)},
        {"reciprocal overflows", AffineTransform(1e-20f, 0, 0, 1e-20f, 0, 0)},
    };
    // Six different values, so that a failed inversion that had written even one entry would most
    // likely show.
    const AffineTransform before(1, 2, 3, 4, 5, 6);
    for (const auto& c : cases) {
        AffineTransform t = before;
        EXPECT_FALSE(t.invert(c.source)) << c.name;
        EXPECT_EQ(t, before) << c.name;
    }
}

TEST(Quad, ApplyMapsAllFourPointsAndBoundsEncloseThem)
{
    float quad[8] = {0, 0, 10, 0, 10, 5, 0, 5};
    AffineTransform t;
    t.rotate(kPi / 2);
    t.translate(100, 0);
    t.applyToQuad(quad);
    // The corner (10, 5) turns to (-5, 10) and then moves to (95, 10). The points keep their order
    // in the array.
    const float expected[8] = {100, 0, 100, 10, 95, 10, 95, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(quad[i], expected[i], 1e-4f) << i;

    // The negative square catches a running maximum that starts at zero, which would put the right
    // edge at 0 instead of -5. In the last row the width, FLT_MAX + FLT_MAX, overflows to infinity
    // and is kept.
    const struct {
        const char* name;
        float quad[8];
        Rect bounds;
    } cases[] = {
        {"negative square", {-10, -10, -5, -10, -5, -5, -10, -5}, Rect(-10, -10, 5, 5)},
        {"diamond", {0, -3, 4, 0, 0, 3, -4, 0}, Rect(-4, -3, 8, 6)},
        {"all one point", {7, 8, 7, 8, 7, 8, 7, 8}, Rect(7, 8, 0, 0)},
        {"huge values", {-FLT_MAX, 0, FLT_MAX, 0, 0, 1, 0, 1}, Rect(-FLT_MAX, 0, kInf, 1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ph::boundsOfQuad(c.quad), c.bounds) << c.name;
}

TEST(Color, ComponentsPackWithoutClamping)
{
    // The components are shifted into place and added, and the low 32 bits are kept. Red 256
    // becomes 0x01000000, which added to alpha 0xFF000000 leaves 0; joining with a bitwise or
    // would not carry. A missing alpha counts as 255, but a missing red or blue turns the whole
    // colour into opaque white.
    const struct {
        const char* name;
        std::optional<int64_t> r, g, b, a;
        uint32_t expected;
    } cases[] = {
        {"red, default alpha", 255, 0, 0, std::nullopt, 0xFFFF0000u},
        {"half alpha", 255, 0, 0, 128, 0x80FF0000u},
        {"each byte in place", 1, 2, 3, 4, 0x04010203u},
        {"missing b", 255, 0, std::nullopt, 128, 0xFFFFFFFFu},
        {"missing r", std::nullopt, 0, 0, std::nullopt, 0xFFFFFFFFu},
        {"red carries into alpha", 256, 0, 0, std::nullopt, 0x00000000u},
        {"blue carries into green", 0, 0, 300, std::nullopt, 0xFF00012Cu},
        {"negative borrows", -1, 0, 0, std::nullopt, 0xFEFF0000u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ph::colorFromComponents(c.r, c.g, c.b, c.a), c.expected) << c.name;
}

}  // namespace
