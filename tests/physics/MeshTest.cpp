/*
 * Tests a picture drawn through a grid of movable points, and a water mesh that moves those points
 * in circles as time passes. The Scene helper hangs one mesh under a root, renders the tree and
 * returns the recorded quads, so the tests can follow a point from its local position through the
 * transform to the vertex that is drawn. Changing a point marks the transform as dirty, and the
 * next pass maps it again. Grids that cannot be built and values that cannot be used are shown to
 * leave a mesh that still runs.
 */
#include "game/physics/DistortionMesh.h"

#include "PhysicsTestSupport.h"
#include "foundation/AutoreleasePool.h"
#include "support/EndsInChild.h"
#include "support/LogCapture.h"
#include "support/RecordingSystem.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using gf::DistortionMesh;
using gf::WaterMesh;
using physics_test::Picture;
using P = ph::Vector<float>;

// A mesh as the only child of a root element, drawn into a recording system.
template <class Mesh>
struct Scene {
    test::RecordingSystemScope system;
    ph::Pointer<wf::Element> root;
    Mesh* mesh = nullptr;
    int32_t frame = 0;

    // Takes over the caller's new mesh: the root gets its own reference and the one that came with
    // new is released. The raw pointer is valid only while the mesh stays in the tree.
    explicit Scene(Mesh* m) : mesh(m)
    {
        root = new wf::Element;
        root->Release();
        root->Add(mesh);
        mesh->Release();
    }
    // One render pass of the tree; returns the quads it drew.
    std::vector<hgeQuad> draw()
    {
        ph::AutoreleasePool pool;
        // Without this the quads of earlier passes would be returned as well.
        system->quads.clear();
        root->renderTree(++frame);
        return system->quads;
    }
};

void expectVertex(const hgeVertex& v, P position, P uv, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_FLOAT_EQ(v.x, position.x);
    EXPECT_FLOAT_EQ(v.y, position.y);
    EXPECT_FLOAT_EQ(v.tx, uv.x);
    EXPECT_FLOAT_EQ(v.ty, uv.y);
}

TEST(DistortionMesh, OneCellDrawsTheRestGridCornersInQuadOrder)
{
    Picture picture(100, 50);
    Scene<DistortionMesh> s(new DistortionMesh(picture.get(), 2, 2));
    EXPECT_EQ(s.mesh->GetPosition(0, 0), P(0, 0));
    EXPECT_EQ(s.mesh->GetPosition(0, 1), P(100, 0));
    EXPECT_EQ(s.mesh->GetPosition(1, 0), P(0, 50));
    EXPECT_EQ(s.mesh->GetPosition(1, 1), P(100, 50));
    const std::vector<hgeQuad> quads = s.draw();
    ASSERT_EQ(quads.size(), 1u);
    expectVertex(quads[0].v[0], P(0, 0), P(0, 0), "top left");
    expectVertex(quads[0].v[1], P(100, 0), P(1, 0), "top right");
    expectVertex(quads[0].v[2], P(100, 50), P(1, 1), "bottom right");
    expectVertex(quads[0].v[3], P(0, 50), P(0, 1), "bottom left");
    EXPECT_EQ(quads[0].tex, 0x5150u);
}

TEST(DistortionMesh, GridCellsAndTextureCoordinatesOfALargerSurface)
{
    // A 100 x 50 picture in a 128 x 64 texture: coordinates end at the picture.
    Picture picture(100, 50, 128, 64);
    Scene<DistortionMesh> s(new DistortionMesh(picture.get(), 3, 5));
    // The constructor takes rows before columns: 5 columns make 4 cells of 100 / 4 = 25 across,
    // and 3 rows make 2 cells of 50 / 2 = 25 down.
    EXPECT_FLOAT_EQ(s.mesh->GetCellWidth(), 25.0f);
    EXPECT_FLOAT_EQ(s.mesh->GetCellHeight(), 25.0f);
    EXPECT_FLOAT_EQ(s.mesh->GetTextureCoordinate(2, 4).x, 100.0f / 128.0f);
    EXPECT_FLOAT_EQ(s.mesh->GetTextureCoordinate(2, 4).y, 50.0f / 64.0f);
    EXPECT_FLOAT_EQ(s.mesh->GetTextureCoordinate(1, 2).x, 50.0f / 128.0f);
    const std::vector<hgeQuad> quads = s.draw();
    ASSERT_EQ(quads.size(), 8u);  // (3 - 1) x (5 - 1)
    // The last cell: points 8, 9, 14, 13.
    expectVertex(quads[7].v[2], P(100, 50), P(100.0f / 128.0f, 50.0f / 64.0f), "last bottom right");
    expectVertex(quads[7].v[0], P(75, 25), P(75.0f / 128.0f, 25.0f / 64.0f), "last top left");
}

TEST(DistortionMesh, DisplacementTable)
{
    struct Case {
        const char* what;
        int rows, columns;
        float w, h;
        int row, column;
        float x, y;
        int mode;  // -1: the four-argument form
        P expected;  // of the addressed point, or of (0, 0) when it is outside
    };
    // The first row moves the corner at rest on (100, 50) by (5, -3) to (105, 47). With mode 0,
    // point (2, 1) rests at (50, 100) and goes to (51, 102). The last three rows address no point,
    // so their expected value is not compared.
    const Case cases[] = {
        {"offset from rest", 2, 2, 100, 50, 1, 1, 5, -3, -1, P(105, 47)},
        {"mode 0 is rest + (x, y)", 3, 3, 100, 100, 0, 0, 5, 5, 0, P(5, 5)},
        {"mode 2 is centre + (x, y)", 3, 3, 100, 100, 0, 0, 5, 5, 2, P(55, 55)},
        {"mode 1 is (x, y) itself", 3, 3, 100, 100, 0, 0, 5, 5, 1, P(5, 5)},
        {"mode 7 is (x, y) itself", 3, 3, 100, 100, 2, 1, -8, 9, 7, P(-8, 9)},
        {"mode 0 away from the origin", 3, 3, 100, 100, 2, 1, 1, 2, 0, P(51, 102)},
        {"row = rows is ignored", 3, 3, 100, 100, 3, 0, 5, 5, 1, P(0, 0)},
        {"negative column is ignored", 3, 3, 100, 100, 0, -1, 5, 5, 1, P(0, 0)},
        {"column = columns is ignored", 2, 2, 100, 50, 0, 2, 5, 5, -1, P(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture picture(static_cast<int>(c.w), static_cast<int>(c.h));
        ph::Pointer<DistortionMesh> mesh(new DistortionMesh(picture.get(), c.rows, c.columns));
        mesh->Release();
        // A copy of all points from before the call, stored row by row, to show that no other
        // point moves.
        const std::vector<P> before = [&] {
            std::vector<P> all;
            for (int r = 0; r < c.rows; ++r)
                for (int k = 0; k < c.columns; ++k)
                    all.push_back(mesh->GetPosition(r, k));
            return all;
        }();
        // Clears the dirty flag, so that a flag seen afterwards can only come from
        // setDisplacement.
        mesh->UpdateTransform(1);
        EXPECT_FALSE(mesh->IsTransformDirty());
        if (c.mode < 0)
            mesh->setDisplacement(c.row, c.column, c.x, c.y);
        else
            mesh->setDisplacement(c.row, c.column, c.x, c.y, c.mode);
        const bool inside = c.row >= 0 && c.row < c.rows && c.column >= 0 && c.column < c.columns;
        // A call outside the grid must not even cause the points to be mapped again.
        EXPECT_EQ(mesh->IsTransformDirty(), inside);
        for (int r = 0; r < c.rows; ++r) {
            for (int k = 0; k < c.columns; ++k) {
                const P now = mesh->GetPosition(r, k);
                if (inside && r == c.row && k == c.column)
                    EXPECT_EQ(now, c.expected);
                else
                    EXPECT_EQ(now, before[r * c.columns + k]) << "point " << r << "," << k << " moved";
            }
        }
    }
}

TEST(DistortionMesh, PointsAreMappedFromLocalPositionsOnEveryMove)
{
    Picture picture(100, 50);
    Scene<DistortionMesh> s(new DistortionMesh(picture.get(), 2, 2));
    s.mesh->SetXY(10, 20);
    s.mesh->setDisplacement(1, 1, 5, -3);
    std::vector<hgeQuad> quads = s.draw();
    ASSERT_EQ(quads.size(), 1u);
    // Rest, displacement and position add up: 100 + 5 + 10 = 115 across and 50 - 3 + 20 = 67 down.
    EXPECT_FLOAT_EQ(quads[0].v[2].x, 115);
    EXPECT_FLOAT_EQ(quads[0].v[2].y, 67);
    // Moved without rewriting the point: it must not be mapped a second time.
    s.mesh->SetXY(30, 20);
    quads = s.draw();
    ASSERT_EQ(quads.size(), 1u);
    // 105 + 30 = 135. Mapping the previous screen position again would give 115 + 30 = 145.
    EXPECT_FLOAT_EQ(quads[0].v[2].x, 135);
    EXPECT_FLOAT_EQ(quads[0].v[2].y, 67);
    EXPECT_FLOAT_EQ(quads[0].v[0].x, 30);
    s.mesh->SetScale(2.0f);
    quads = s.draw();
    // The scale applies to the displaced local point (105, 47), giving (210, 94), and the position
    // is added afterwards.
    EXPECT_FLOAT_EQ(quads[0].v[2].x, 30 + 210);
    EXPECT_FLOAT_EQ(quads[0].v[2].y, 20 + 94);
}

TEST(DistortionMesh, ColourFollowsOpacityAndBlendColour)
{
    struct Case {
        const char* what;
        float opacity;
        bool blend;
        size_t quads;
        uint32_t colour;
    };
    // Opacity scales only the alpha byte and rounds down: 255 * 0.5 gives 0x7F. A blend colour
    // replaces the picture's colour first, so its alpha of 0x80 becomes 0x40 while red, green and
    // blue stay as they are.
    const Case cases[] = {
        {"animation colour", 1.0f, false, 4, 0xFFFFFFFFu},
        {"half opacity halves alpha", 0.5f, false, 4, 0x7FFFFFFFu},
        {"blend colour replaces it", 0.5f, true, 4, 0x40102030u},
        {"below 0.01 draws nothing", 0.005f, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture picture(40, 40);
        Scene<DistortionMesh> s(new DistortionMesh(picture.get(), 3, 3));
        s.mesh->SetOpacity(c.opacity);
        if (c.blend)
            s.mesh->SetBlendColor(0x80102030u);
        const std::vector<hgeQuad> quads = s.draw();
        ASSERT_EQ(quads.size(), c.quads);
        for (const hgeQuad& q : quads)
            for (const hgeVertex& v : q.v)
                EXPECT_EQ(v.col, c.colour);
    }
}

TEST(DistortionMesh, GridsThatCannotBeBuiltDrawNothing)
{
    struct Case {
        int rows, columns;
        bool withPicture;
        bool logged;
    };
    const Case cases[] = {
        {1, 3, true, true}, {3, 1, true, true}, {0, 0, true, true}, {-4, 3, true, true},
        {3, DistortionMesh::kMaxPoints + 1, true, true}, {3, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.columns << (c.withPicture ? "" : " without picture"));
        test::LogCapture cap(0);
        Picture picture(64, 64);
        Scene<DistortionMesh> s(new DistortionMesh(c.withPicture ? picture.get() : nullptr, c.rows, c.columns));
        EXPECT_FALSE(s.mesh->HasGrid());
        // A script may still address points of a mesh without a grid, and the call must do
        // nothing.
        s.mesh->setDisplacement(0, 0, 1, 1);
        EXPECT_TRUE(s.draw().empty());
        // Impossible sizes are reported in the log, while a missing picture is passed over
        // silently.
        EXPECT_EQ(cap.contains("DistortionMesh: a grid of"), c.logged);
    }
}

TEST(WaterMesh, PointsCircleTheirRestWithTheDiagonalPhase)
{
    struct Case {
        const char* what;
        float amplitude, frequency, waveLength, dt;
    };
    const Case cases[] = {
        {"frequency 0 stands still", 4, 0, 1, 0.25f},
        {"phase runs with time", 3, 2, 2, 0.5f},
        {"short wave", 1.5f, 6, 0.5f, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture picture(90, 60);
        Scene<WaterMesh> s(new WaterMesh(picture.get(), 3, 4, c.amplitude, c.frequency, c.waveLength));
        for (int step = 1; step <= 3; ++step) {
            ASSERT_TRUE(s.mesh->update(c.dt));
            const float phase = c.dt * static_cast<float>(step);
            EXPECT_NEAR(s.mesh->getPhase(), phase, 1e-6);
            for (int r = 0; r < 3; ++r) {
                for (int k = 0; k < 4; ++k) {
                    // The angle grows with row plus column, so points such as (0, 1) and (1, 0)
                    // move together. In the second case, after one step, point (1, 1) is at 2 / 2
                    // + 0.5 * 2 = 2 radians.
                    const float a = static_cast<float>(r + k) / c.waveLength + s.mesh->getPhase() * c.frequency;
                    const P rest(k * 30.0f, r * 30.0f);
                    const P at = s.mesh->GetPosition(r, k);
                    // The circle is drawn around the rest position and not around the last one, so
                    // errors do not add up over time.
                    EXPECT_NEAR(at.x, rest.x + c.amplitude * std::cos(a), 1e-4) << r << "," << k;
                    EXPECT_NEAR(at.y, rest.y + c.amplitude * std::sin(a), 1e-4) << r << "," << k;
                }
            }
            // The previous draw has mapped the points, so each update has to set the flag again,
            // even at frequency 0.
            EXPECT_TRUE(s.mesh->IsTransformDirty());
            EXPECT_EQ(s.draw().size(), 6u);
        }
    }
}

TEST(WaterMesh, DeadMeshStopsAndAZeroWaveLengthStaysFinite)
{
    Picture picture(20, 20);
    // The last argument is the wave length, by which the angle is divided. Zero would turn the
    // positions into infinities or NaN.
    Scene<WaterMesh> s(new WaterMesh(picture.get(), 2, 2, 4, 1, 0));
    ASSERT_TRUE(s.mesh->update(0.5f));
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 2; ++k)
            EXPECT_TRUE(std::isfinite(s.mesh->GetPosition(r, k).x) && std::isfinite(s.mesh->GetPosition(r, k).y));
    // Keeps the mesh alive after the tree lets go of it, so that update can still be called on it
    // once destroyed.
    const ph::Pointer<WaterMesh> hold(s.mesh);
    {
        ph::AutoreleasePool pool;  // takes the tree's reference
        s.mesh->Destroy();
    }
    EXPECT_FALSE(hold->update(0.5f));
}

// A refused grid is not walked at all: the sizes a script gives could mean
// billions of points every frame (and r + c past INT32_MAX).
TEST(WaterMesh, RefusedGridDoesNoWorkPerFrame)
{
    // 100000 x 100000 is 10^10 points, which does not fit in 32 bits, so a grid this large must
    // not slip through as a small wrapped product. The last case fails by having a single row.
    const struct {
        int32_t rows, columns;
    } cases[] = {{INT32_MAX, INT32_MAX}, {100000, 100000}, {1, INT32_MAX}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.columns);
        auto frames = [&] {
            Picture picture(20, 20);
            Scene<WaterMesh> s(new WaterMesh(picture.get(), c.rows, c.columns, 4, 1, 2));
            EXPECT_FALSE(s.mesh->HasGrid());
            for (int frame = 0; frame < 60; ++frame) {
                // The element remains in the tree although it has nothing to draw, so update keeps
                // returning true.
                ASSERT_TRUE(s.mesh->update(1.0f / 60.0f));
                EXPECT_TRUE(s.draw().empty());
            }
        };
        EXPECT_EQ(test::InChildThenHere(frames, 3), "");
    }
}

TEST(WaterMesh, SettersStoreWhatTheyAreGivenUnlessItCannotBeUsed)
{
    Picture picture(20, 20);
    ph::Pointer<WaterMesh> mesh(new WaterMesh(picture.get(), 2, 2, 0, 0, 3));
    mesh->Release();
    EXPECT_FLOAT_EQ(mesh->getAmplitude(), 0);
    EXPECT_FLOAT_EQ(mesh->getFrequency(), 0);
    EXPECT_FLOAT_EQ(mesh->getWaveLength(), 3);
    // A value of 0 given to the constructor can still be changed.
    mesh->setAmplitude(2.5f);
    mesh->setFrequency(1.5f);
    mesh->setWaveLength(4);
    EXPECT_FLOAT_EQ(mesh->getAmplitude(), 2.5f);
    EXPECT_FLOAT_EQ(mesh->getFrequency(), 1.5f);
    EXPECT_FLOAT_EQ(mesh->getWaveLength(), 4);
    mesh->setAmplitude(0);
    EXPECT_FLOAT_EQ(mesh->getAmplitude(), 0);

    test::LogCapture cap(1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Zero is refused here, though it is a valid amplitude, because the wave length is a divisor.
    mesh->setWaveLength(0);
    mesh->setWaveLength(std::numeric_limits<float>::infinity());
    mesh->setAmplitude(nan);
    mesh->setFrequency(nan);
    // A refused value leaves the last good one in place.
    EXPECT_FLOAT_EQ(mesh->getWaveLength(), 4);
    EXPECT_FLOAT_EQ(mesh->getAmplitude(), 0);
    EXPECT_FLOAT_EQ(mesh->getFrequency(), 1.5f);
    // Two wave lengths, one amplitude and one frequency were refused, each with its own message.
    EXPECT_EQ(cap.count("refuses"), 4);
}

}  // namespace
