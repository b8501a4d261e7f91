/*
 * Checks that a cursor is made only from a name and a picture that loads, and that it draws as one
 * quad about its hot spot, turning with its angle. Drawing is read back from the quads that the
 * render environment's system records, so they are cleared between draws.
 */
#include "render/Cursor.h"

#include "foundation/AutoreleasePool.h"
#include "render/ResourceCache.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace test;

namespace {

struct CursorEnv {
    RenderEnv env;
    pr::ResourceCache cache;
    // The last member is destroyed first, so what the pool holds goes before the cache and the
    // render environment.
    ph::AutoreleasePool pool;
    CursorEnv()
    {
        WritePng(env.Path("arrow.png"), 32, 16, [](int, int) { return 0xFFFFFFFFu; });
    }
};

}  // namespace

TEST(Cursor, CreatedOnlyWithNamesAndATexture)
{
    CursorEnv e;
    EXPECT_EQ(wf::CreateCursorByTextureName("", "arrow.png"), nullptr);
    EXPECT_EQ(wf::CreateCursorByTextureName("arrow", ""), nullptr);
    EXPECT_EQ(wf::CreateCursorByTextureName("arrow", "missing.png"), nullptr);
    wf::Cursor* c = wf::CreateCursorByTextureName("arrow", "arrow.png");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetName(), "arrow");
    EXPECT_FLOAT_EQ(c->GetAngle(), 0);
    ASSERT_NE(c->GetAnimation(), nullptr);
    EXPECT_EQ(c->GetCount(), 1);                                 // the pool's reference
    // One entry in all, so the three failed calls above left nothing in the pool.
    EXPECT_EQ(ph::AutoreleasePool::current()->size(), 1u);
    EXPECT_EQ(c->GetFlags() & wf::Cursor::FLAG_DRAW_IN_MODE4, 0);  // nothing sets it
}

TEST(Cursor, DrawsPerMode)
{
    CursorEnv e;
    wf::Cursor* c = wf::CreateCursorByTextureName("arrow", "arrow.png");
    ASSERT_NE(c, nullptr);
    auto& quads = e.env.system->quads;

    c->Render(1, 100, 50);  // centred on the hot spot (16, 8) at scale 1
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].v[0].x, 84);
    EXPECT_FLOAT_EQ(quads[0].v[0].y, 42);
    EXPECT_FLOAT_EQ(quads[0].v[2].x, 116);
    EXPECT_FLOAT_EQ(quads[0].v[2].y, 58);

    quads.clear();
    // The first corner lands on the opposite one: (84, 42) becomes (116, 58).
    c->SetAngle(float(M_PI));
    c->Render(1, 100, 50);  // half a turn about the mouse
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_NEAR(quads[0].v[0].x, 116, 1e-4);
    EXPECT_NEAR(quads[0].v[0].y, 58, 1e-4);

    quads.clear();
    for (int mode : {0, 2, 3, 4, 5})
        c->Render(mode, 100, 50);
    EXPECT_TRUE(quads.empty());
}
