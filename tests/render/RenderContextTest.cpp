/*
 * Drives a render context against a recording system that logs the scene, clear and clip calls it
 * receives, so that each context test can compare what arrived with values worked out by hand. The
 * frame tests follow the frame number, the clear and the balance of references. The clip tests
 * follow a rectangle through scaling, cutting to the outer one and restoring. The system scope is
 * declared before the context, so the context is destroyed while the system still exists. The last
 * test uses the clip state objects alone.
 */
#include "render/RenderContext.h"

#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

using namespace test;

namespace {

pr::IntRect R(int x, int y, int w, int h)
{
    pr::IntRect r;
    r.x = x;
    r.y = y;
    r.width = w;
    r.height = h;
    return r;
}

}  // namespace

TEST(RenderContext, FrameNumbersWrapAfter1000)
{
    RecordingSystemScope system;
    pr::RenderContext context;
    EXPECT_EQ(pr::RenderContext::Instance(), &context);
    EXPECT_EQ(context.GetFrameNumber(), 0);
    // BeginFrame moves the number on: the first frame is 1, the thousandth is 1000 and the next is
    // 1 again, so 0 is not part of the cycle.
    for (int i = 1; i <= 1000; ++i) {
        ASSERT_TRUE(context.BeginFrame());
        ASSERT_EQ(context.GetFrameNumber(), i);
        context.EndFrame();
    }
    ASSERT_TRUE(context.BeginFrame());
    EXPECT_EQ(context.GetFrameNumber(), 1);
    context.EndFrame();
    EXPECT_EQ(system->beginScenes, 1001);
    EXPECT_EQ(system->endScenes, 1001);
    EXPECT_EQ(system->refs, 0);
}

TEST(RenderContext, BeginClearsWithTheColourOrSkipsTheFrame)
{
    RecordingSystemScope system;
    pr::RenderContext context;
    context.SetClearColor(0xFF203040);
    ASSERT_TRUE(context.BeginFrame());
    EXPECT_EQ(system->clears, std::vector<uint32_t>{0xFF203040});
    EXPECT_EQ(context.GetFrameSystem(), system.get());
    context.EndFrame();
    EXPECT_EQ(context.GetFrameSystem(), nullptr);

    system->beginSceneResult = false;
    EXPECT_FALSE(context.BeginFrame());
    EXPECT_EQ(context.GetFrameNumber(), 2);  // advanced all the same
    EXPECT_EQ(system->clears.size(), 1u);    // not cleared
    EXPECT_EQ(system->refs, 0);              // the frame's reference given back
    // EndFrame after a refused BeginFrame must not end a scene that never began; the count stays
    // at 1 from the first frame.
    context.EndFrame();
    EXPECT_EQ(system->endScenes, 1);
}

TEST(RenderContext, ClipRectanglesScaleToTheScreen)
{
    RecordingSystemScope system;
    pr::RenderContext context;
    struct Case {
        const char* label;
        float sx, sy;
        pr::IntRect rect;
        ClipCall want;
    };
    // Scaled values lose their fraction: 11 * 1.5 = 16.5 gives 16, and -3 * 1.5 = -4.5 gives -4. A
    // width of 5 * 0.1 = 0.5 becomes 0.
    const std::vector<Case> cases = {
        {"1280x720 on 1920x1080", 1.5f, 1.5f, R(10, 20, 100, 50), {15, 30, 150, 75}},
        {"fractions truncate", 1.5f, 1.5f, R(11, 11, 11, 11), {16, 16, 16, 16}},
        {"unscaled", 1, 1, R(1, 2, 3, 4), {1, 2, 3, 4}},
        {"a zero scaled width is the whole screen", 0.1f, 1, R(0, 0, 5, 10), {0, 0, 0, 10}},
        {"negative sizes cover the same area", 1, 1, R(50, 60, -20, -10), {30, 50, 20, 10}},
        {"negative origin truncates toward zero", 1.5f, 1.5f, R(-3, -3, 10, 10), {-4, -4, 15, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        system->clips.clear();
        context.SetScale(c.sx, c.sy);
        context.ApplyClipRect(c.rect);
        context.ResetClipRect();
        ASSERT_EQ(system->clips.size(), 2u);
        EXPECT_EQ(system->clips[0], c.want);
        EXPECT_EQ(system->clips[1], (ClipCall{0, 0, 0, 0}));
    }
    EXPECT_EQ(system->refs, 0);
}

TEST(RenderContext, NestedClipsIntersectAndRestore)
{
    RecordingSystemScope system;
    pr::RenderContext context;
    context.ApplyClipRect(R(0, 0, 100, 100));
    context.ApplyClipRect(R(50, 50, 100, 100));  // cut to the outer one
    context.ApplyClipRect(R(200, 200, 10, 10));  // outside both: nothing drawn
    context.ResetClipRect();
    context.ResetClipRect();
    context.ApplyClipRect(R(10, 10, 0, 5));  // zero width inside: the outer clip stays
    context.ResetClipRect();
    context.ResetClipRect();
    // One entry for each of the eight calls above. The empty intersection is sent as a 1 x 1
    // rectangle at (-1, -1), because a zero size would open the whole screen.
    const std::vector<ClipCall> want = {
        {0, 0, 100, 100}, {50, 50, 50, 50}, {-1, -1, 1, 1}, {50, 50, 50, 50},
        {0, 0, 100, 100}, {0, 0, 100, 100}, {0, 0, 100, 100}, {0, 0, 0, 0},
    };
    EXPECT_EQ(system->clips, want);

    // A new frame starts without any clip left over.
    system->clips.clear();
    // Left open on purpose: if BeginFrame kept it, the next rectangle would be cut to {5, 5, 5,
    // 5}.
    context.ApplyClipRect(R(0, 0, 10, 10));
    ASSERT_TRUE(context.BeginFrame());
    context.ApplyClipRect(R(5, 5, 10, 10));
    context.EndFrame();
    EXPECT_EQ(system->clips.back(), (ClipCall{5, 5, 10, 10}));
}

TEST(RenderClipper, SetResetAssign)
{
    pr::RenderClipper a, b;
    EXPECT_FALSE(a.IsClippingEnabled());
    a.SetClippingRect(1, 2, 3, 4);
    EXPECT_TRUE(a.IsClippingEnabled());
    a.ResetClippingRect();
    EXPECT_FALSE(a.IsClippingEnabled());
    EXPECT_EQ(a.GetClippingRect().width, 3);  // the rectangle stays
    b.SetClippingRect(9, 9, 9, 9);
    // The enabled flag is copied along with the rectangle, so b, enabled until here, becomes
    // disabled.
    b.AssignClippingRect(a);
    EXPECT_FALSE(b.IsClippingEnabled());
    EXPECT_EQ(b.GetClippingRect().x, 1);
    EXPECT_EQ(b.GetClippingRect().height, 4);
}
