// Button: the picture's four state frames, captions per state and the hint,
// titles, modes, drawing at its corners and the alpha hit test.
#include "GuiTestSupport.h"
#include "foundation/AutoreleasePool.h"
#include "render/ResourceCache.h"
#include "render/Sprite.h"
#include "scene/gui/Button.h"
#include "scene/gui/TextField.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

using namespace guitest;

namespace {

// The tests call the handlers directly, so the handler chosen, not this event, says what happened.
const wf::InputEvent kEvent(wf::InputEvent::kOther, 0, 0);

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 64 x 256: four 64 x 64 frames, each transparent in its left 8 columns.
        test::WritePng(env.Path("button.png"), 64, 256, [](int x, int) { return x < 8 ? 0x00FFFFFFu : 0xFFFFFFFFu; });
    }
    // With the default picture, a 64 x 64 frame centred on (100, 100) covers (68, 68) to (132,
    // 132), the numbers the hit and drawing tests use.
    ph::Pointer<wf::Button> make(const char* texture = "button.png")
    {
        auto b = Make<wf::Button>("b", texture);
        b->SetXY(100, 100);
        return b;
    }
    // Frames of the tree: update, then transforms.
    void frame(wf::Button& b)
    {
        b.update(0.016f);
        // Each frame passes a new id to the transform update.
        b.UpdateTransform(++frameId);
    }
    // Which caption shows, by index (caption, over, down, disable).
    int shownCaption(wf::Button& b)
    {
        wf::TextField* captions[] = {b.GetCaption(), b.GetCaptionMouseOver(), b.GetCaptionMouseDown(),
                                     b.GetCaptionDisable()};
        int shown = -1;
        for (int i = 0; i < 4; ++i)
            if (captions[i]->IsVisible()) {
                EXPECT_EQ(shown, -1) << "one caption at a time";
                shown = i;
            }
        return shown;
    }

    // Members are destroyed in reverse order, so the pool goes before the cache, the render
    // environment and the host that its objects may still need.
    HostScope scope;
    test::RenderEnv env;
    pr::ResourceCache cache;
    ph::AutoreleasePool pool;
    int frameId = 0;
};

}  // namespace

TEST_F(ButtonTest, FourStateTextureShowsOneFrameCentred)
{
    auto b = make();
    EXPECT_EQ(b->GetName(), "b");
    EXPECT_EQ(b->GetMode(), 1);
    pr::Animation* a = b->GetTexture();
    ASSERT_NE(a, nullptr);
    // The 256 high strip is cut into four frames of 64, which puts the centre at (32, 32) instead
    // of (32, 128).
    EXPECT_EQ(a->GetFrames(), 4);
    EXPECT_FLOAT_EQ(a->GetWidth(), 64);
    EXPECT_FLOAT_EQ(a->GetHeight(), 64);
    EXPECT_EQ(b->GetCenter(), ph::Vector<float>(32, 32));
    // The four captions and the hint.
    EXPECT_EQ(b->GetChildCount(), 5u);
    EXPECT_EQ(b->GetCaption()->GetCount(), 2);  // the tree's and the button's
}

TEST_F(ButtonTest, StateChoosesFrameAndCaptionAtTheNextUpdate)
{
    auto b = make();
    struct Row {
        std::vector<int> steps;  // 0 in, 1 out, 2 down, 3 up, 4 disable, 5 enable
        int frame;
        bool hint;
    };
    // The rows share one button, so each starts from the state the previous one left. The press in
    // the third row adds to the hover of the second; after enabling and releasing in the fifth,
    // the hover is still there and frame 1 returns.
    const Row rows[] = {
        {{}, 0, false},
        {{0}, 1, true},
        {{2}, 2, true},
        {{4}, 3, false},  // disabled while hovered and pressed
        {{5, 3}, 1, true},
        {{1}, 0, false},
    };
    int i = 0;
    for (const Row& r : rows) {
        for (int s : r.steps) {
            switch (s) {
            case 0: b->OnMouseIn(kEvent); break;
            case 1: b->OnMouseOut(kEvent); break;
            case 2: b->OnMouseLeftDown(kEvent); break;
            case 3: b->OnMouseLeftUp(kEvent); break;
            case 4: b->Disable(); break;
            case 5: b->Enable(); break;
            }
        }
        // The handlers alone do not change the picture or the captions; the update in this frame
        // does.
        frame(*b);
        EXPECT_EQ(b->GetTexture()->GetFrame(), r.frame) << "row " << i;
        EXPECT_EQ(shownCaption(*b), r.frame) << "row " << i;
        EXPECT_EQ(b->GetHint()->IsVisible(), r.hint) << "row " << i;
        ++i;
    }
}

TEST_F(ButtonTest, TitleGoesToEveryCaptionButTheHint)
{
    auto b = make();
    b->GetHint()->SetText("hint");
    b->SetTitle("Play");
    for (wf::TextField* c : {b->GetCaption(), b->GetCaptionMouseOver(), b->GetCaptionMouseDown(), b->GetCaptionDisable()})
        EXPECT_EQ(c->GetText(), "Play");
    EXPECT_EQ(b->GetHint()->GetText(), "hint");
    // Changing one state's caption leaves the title as it was, so the title is not read from the
    // mouse-over caption.
    b->GetCaptionMouseOver()->SetText("other");
    EXPECT_EQ(b->GetTitle(), "Play");
}

TEST_F(ButtonTest, ModeIsAppliedOnlyWhenItChangesAndATextureIsThere)
{
    auto b = make("");
    EXPECT_EQ(b->GetTexture(), nullptr);
    EXPECT_EQ(b->GetMode(), 0);
    // With no texture there is nothing to cut up. The texture set next is not cut either, and
    // repeating mode 1 counts as no change, so only the detour through mode 0 below brings the
    // four frames.
    b->SetMode(1);  // stored only
    b->SetTexture("button.png");
    EXPECT_EQ(b->GetTexture()->GetFrames(), 1);
    EXPECT_FLOAT_EQ(b->GetTexture()->GetHeight(), 256);  // the whole strip
    b->SetMode(1);  // unchanged: nothing
    EXPECT_EQ(b->GetTexture()->GetFrames(), 1);
    b->SetMode(0);
    // Half of the uncut 64 x 256 picture.
    EXPECT_EQ(b->GetCenter(), ph::Vector<float>(32, 128));
    b->SetMode(1);
    EXPECT_EQ(b->GetTexture()->GetFrames(), 4);
    EXPECT_EQ(b->GetCenter(), ph::Vector<float>(32, 32));
    // The number is stored, but the four frames of the previous mode remain.
    b->SetMode(7);  // no layout
    EXPECT_EQ(b->GetMode(), 7);
    EXPECT_EQ(b->GetTexture()->GetFrames(), 4);
}

TEST_F(ButtonTest, HitWhereThePictureIsOpaqueEvenWhenFullyTransparent)
{
    auto b = make();
    // The hit test reads the picture's own alpha, so the button's opacity plays no part in it.
    b->SetOpacity(0.0f);
    frame(*b);
    struct Row {
        float x, y;
        bool hit;
    };
    // The frame covers (68, 68) to (132, 132); its left 8 columns are clear.
    const Row rows[] = {{100, 100, true}, {70, 100, false}, {77, 100, true}, {131, 131, true},
                        {133, 100, false}, {100, 60, false}};
    // x 70 is column 2 of the frame, in the clear strip, while 77 is column 9 and opaque; x 133
    // and y 60 lie outside the frame.
    for (const Row& r : rows)
        EXPECT_EQ(b->HitTest(ph::Vector<float>(r.x, r.y)), r.hit) << r.x << "," << r.y;

    b->SetScale(0.0f);  // flattened: no inside, no NaN
    frame(*b);
    EXPECT_FALSE(b->HitTest(ph::Vector<float>(100, 100)));

    // The cast selects the overload taking an animation, since a bare nullptr could also fit one
    // taking a name.
    b->SetTexture(static_cast<pr::Animation*>(nullptr));
    EXPECT_FALSE(b->HitTest(ph::Vector<float>(100, 100)));
}

TEST_F(ButtonTest, WithoutAPictureNeverHitButTheKeyStillWorks)
{
    Log log;
    auto b = make("");
    // The rectangle is large enough to hold the tested point, which shows that the button goes by
    // its picture and not by its rectangle.
    b->SetRect(0, 0, 500, 500);
    frame(*b);
    EXPECT_FALSE(b->HitTest(ph::Vector<float>(100, 100)));
    b->SetAction(Record<wf::GUIControl>(log, "action"));
    b->SetKeyEquivalent(32);
    b->TakeKey(KeyDown(32, ' '));
    EXPECT_EQ(log, Log{"action b"});
    // Drawing without a picture must be harmless and submit no quad.
    b->render();
    EXPECT_TRUE(env.system->quads.empty());
}

TEST_F(ButtonTest, DrawnAtItsCornersWithTheOpacityAsAlpha)
{
    auto b = make();
    b->SetOpacity(0.5f);
    // The hover selects the second frame at the next update, which the texture coordinates below
    // confirm.
    b->OnMouseIn(kEvent);
    frame(*b);
    b->render();
    auto& quads = env.system->quads;
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].v[0].x, 68);
    EXPECT_FLOAT_EQ(quads[0].v[0].y, 68);
    EXPECT_FLOAT_EQ(quads[0].v[2].x, 132);
    EXPECT_FLOAT_EQ(quads[0].v[2].y, 132);
    // Half of 255 is 127.5, cut to 0x7F in the alpha byte; the colour stays white.
    EXPECT_EQ(quads[0].v[0].col, 0x7FFFFFFFu);
    // The second frame spans rows 64 to 128 of 256, so 0.25 to 0.5.
    EXPECT_FLOAT_EQ(quads[0].v[0].ty, 0.25f);  // the second frame
    EXPECT_FLOAT_EQ(quads[0].v[2].ty, 0.5f);
}
