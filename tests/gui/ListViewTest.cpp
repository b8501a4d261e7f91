// List view and scroll view: items and selection, lazy layout, selection by a
// click on an item, drawing of the selected and the visible lines, and
// scrolling in steps.
#include "GuiTestSupport.h"
#include "foundation/AutoreleasePool.h"
#include "render/RenderContext.h"
#include "render/ResourceCache.h"
#include "scene/gui/ListView.h"
#include "support/LogCapture.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace guitest;

namespace {

const wf::InputEvent kPress(wf::InputEvent::kMouseLeftDown, 0, 0);
const wf::InputEvent kRelease(wf::InputEvent::kMouseLeftUp, 0, 0);

ph::Pointer<wf::ListView> ListOf(std::initializer_list<const char*> texts)
{
    auto list = Make<wf::ListView>();
    int value = 10;
    for (const char* t : texts)
        list->AddItem(t, value++);
    return list;
}

}  // namespace

TEST(ListViewItems, SelectionByTextValueAndIndex)
{
    auto list = ListOf({"one", "two", "two", "three"});
    EXPECT_EQ(list->GetSelectedPos(), -1);
    EXPECT_EQ(list->GetSelectedItem(), "");
    list->AddItem("", 5);
    EXPECT_EQ(list->GetItemCount(), 4u);

    struct Row {
        std::function<void(wf::ListView&)> act;
        int selected;
    };
    const Row rows[] = {
        {[](wf::ListView& l) { l.SelectItem(ph::string("two")); }, 1},    // first match
        {[](wf::ListView& l) { l.SelectItem(13); }, 3},
        {[](wf::ListView& l) { l.SelectItem(7); }, 3},                    // no such value
        {[](wf::ListView& l) { l.SelectItem(ph::string("TWO")); }, 3},    // case-sensitive
        {[](wf::ListView& l) { l.SetSelectedPos(0); }, 0},
        {[](wf::ListView& l) { l.SetSelectedPos(-1); }, 0},
        {[](wf::ListView& l) { l.SetSelectedPos(4); }, 0},
        {[](wf::ListView& l) { l.SetSelectedPos(2); }, 2},
    };
    for (const Row& r : rows) {
        r.act(*list);
        EXPECT_EQ(list->GetSelectedPos(), r.selected);
    }
    EXPECT_EQ(list->GetSelectedItem(), "two");
    list->RemoveAllItems();
    EXPECT_EQ(list->GetSelectedPos(), -1);
    EXPECT_EQ(list->GetItemCount(), 0u);
}

TEST(ListViewLayout, HeightFollowsItemsAtTheNextUpdate)
{
    HostScope scope;
    auto list = ListOf({"a", "b", "c"});
    list->SetRect(10, 20, 80, 5);
    list->SetLineHeight(12);
    EXPECT_EQ(list->GetRect().height(), 5);
    list->update(0);
    EXPECT_EQ(list->GetRect(), ph::Rect(10, 20, 80, 36));
    list->RemoveAllItems();
    list->update(0);
    EXPECT_EQ(list->GetRect().height(), 1);
}

// Only a click on an item selects it and runs the action: pressed on the
// list, enabled, released over a line that holds an item, within the clip.
TEST(ListViewClick, AClickOnAnItemSelectsItAndActs)
{
    struct Row {
        const char* what;
        int items;
        float y;
        bool pressed;
        bool enabled;
        bool clip;
        int selected;  // line 1 to begin with
        bool acts;
    };
    // Rect (0, 100, 50, 30): three lines of 10; an empty list is 1 high.
    const Row rows[] = {
        {"line 2", 3, 125, true, true, false, 2, true},
        {"top edge", 3, 100, true, true, false, 0, true},
        {"the selected line again", 3, 115, true, true, false, 1, true},
        {"bottom edge: below the last item", 3, 130, true, true, false, 1, false},
        {"below", 3, 131, true, true, false, 1, false},
        {"disabled", 3, 105, true, false, false, 1, false},
        {"pressed elsewhere, released on an item", 3, 105, false, true, false, 1, false},
        {"clipped away", 3, 125, true, true, true, 1, false},
        {"inside the clip", 3, 105, true, true, true, 0, true},
        {"an empty list", 0, 100, true, true, false, -1, false},
    };
    for (const Row& r : rows) {
        HostScope scope;
        ph::AutoreleasePool pool;
        Log log;
        auto list = ListOf({});
        for (int i = 0; i < r.items; ++i)
            list->AddItem(std::string(1, static_cast<char>('a' + i)), i);
        list->SetName("l");
        list->SetRect(0, 100, 50, 0);
        list->SetLineHeight(10);
        list->SetSelectedPos(1);
        list->SetAction(Record<wf::GUIControl>(log, "click"));
        list->SetEnabled(r.enabled);
        list->update(0);
        list->UpdateTransform(1);
        if (r.clip)
            list->SetClippingRect(0, 95, 50, 15);
        scope.host.mouse = ph::Vector<float>(20, r.y);
        if (r.pressed)
            EXPECT_TRUE(list->OnMouseLeftDown(kPress));
        EXPECT_TRUE(list->OnMouseLeftUp(kRelease)) << r.what;
        EXPECT_EQ(list->GetSelectedPos(), r.selected) << r.what;
        EXPECT_EQ(log, r.acts ? Log{"click l"} : Log{}) << r.what;
        // The press is over either way: a release alone is no click.
        EXPECT_TRUE(list->OnMouseLeftUp(kRelease));
        EXPECT_EQ(log.size(), r.acts ? 1u : 0u) << r.what;
    }
}

TEST(ListViewClick, NothingIsSelectedWithoutALineHeight)
{
    HostScope scope;
    auto list = ListOf({"a"});
    list->SetRect(0, 0, 50, 50);
    list->UpdateTransform(1);
    scope.host.mouse = ph::Vector<float>(5, 5);
    list->OnMouseLeftUp(kRelease);
    EXPECT_EQ(list->GetSelectedPos(), -1);
}

class ListDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::WriteMetricFont(env.dir.path(), "metric.fnt");  // line height 16
        test::WritePng(env.Path("sel.png"), 40, 8, [](int, int) { return 0xFFFFFFFFu; });
    }
    test::RenderEnv env;
    pr::ResourceCache cache;
    ph::AutoreleasePool pool;
};

TEST_F(ListDrawing, LineHeightComesFromTheFontAttributes)
{
    HostScope scope;
    auto list = ListOf({"a", "b"});
    EXPECT_EQ(list->GetLineHeight(), 0);
    list->SetAttribute("Font size", 2.0f);  // no font name yet
    EXPECT_EQ(list->GetLineHeight(), 0);
    list->SetAttribute("Font name", ph::string("metric.fnt"));
    EXPECT_EQ(list->GetLineHeight(), 32);
    list->SetAttribute("Font size", 0.5f);
    EXPECT_EQ(list->GetLineHeight(), 8);
    list->SetAttribute("Text alignment", 0.0f);
    EXPECT_EQ(list->GetLineHeight(), 8);
    list->SetAttribute("Font size", NAN);
    EXPECT_EQ(list->GetLineHeight(), 8);
    {
        test::LogCapture cap(1);
        list->SetLineHeight(INFINITY);
        EXPECT_TRUE(cap.contains("is not a line height"));
    }
    EXPECT_EQ(list->GetLineHeight(), 8);
    list->update(0);
    EXPECT_EQ(list->GetRect().height(), 16);
}

TEST_F(ListDrawing, SelectedLineUnderABarOrThePicture)
{
    auto list = ListOf({"a", "b"});
    list->SetAttribute("Font name", ph::string("metric.fnt"));
    list->SetRect(0, 0, 100, 0);
    list->SetSelectedPos(1);
    list->SetOpacity(0.5f);
    list->UpdateTransform(1);
    auto& quads = env.system->quads;
    list->render();
    // Line 0's glyph, then line 1's bar under its glyph.
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].v[0].col, 0x7FFFFFFFu);
    EXPECT_EQ(quads[1].v[0].col, 0x32646464u);
    EXPECT_FLOAT_EQ(quads[1].v[0].y, 16);
    EXPECT_FLOAT_EQ(quads[1].v[2].y, 32);

    pr::Animation* picture = new pr::Animation("sel.png");
    list->SetSelectionAnimation(picture);
    picture->Release();
    quads.clear();
    list->render();
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_FLOAT_EQ(quads[0].v[0].x, 30);  // centred on x 50
    EXPECT_FLOAT_EQ(quads[0].v[0].y, 28);  // centred on y 2 x 16

    // A list with nothing selected draws no highlight: the picture would
    // mark the line above the first.
    list->RemoveAllItems();
    list->AddItem("a", 1);
    list->AddItem("b", 2);
    ASSERT_EQ(list->GetSelectedPos(), -1);
    quads.clear();
    list->render();
    EXPECT_EQ(quads.size(), 2u);
}

// A long list draws only the lines that can show: every line drawn when
// nothing bounds the drawing, then within a frame only those, of the lines a
// whole draw puts there, whose glyphs reach the screen's rows within the clip.
TEST_F(ListDrawing, OnlyTheLinesThatCanShowAreDrawn)
{
    struct Case {
        const char* what;
        float y, lineHeight;
        bool ownClip;      // the list's clip: rows 50 to 80
        bool outerClip;    // a clip around it: rows 70 to 150
        float top, bottom;  // the rows that show
    };
    const Case cases[] = {
        {"scrolled far up", -1000, 16, false, false, 0, 200},
        {"within its clip", -1000, 16, true, false, 50, 80},
        {"within both clips", -1000, 16, true, true, 70, 80},
        {"lines going up", 5000, -16, false, false, 0, 200},
        {"a list below the screen", 300, 16, false, false, 0, 200},
    };
    env.system->screenWidth = 300;
    env.system->screenHeight = 200;
    auto list = ListOf({});
    for (int i = 0; i < 1000; ++i)
        list->AddItem("a", i);
    list->SetAttribute("Font name", ph::string("metric.fnt"));
    auto& quads = env.system->quads;
    for (const Case& c : cases) {
        list->SetRect(0, c.y, 100, 0);
        list->SetLineHeight(c.lineHeight);
        if (c.ownClip)
            list->SetClippingRect(0, 50, 100, 30);
        else
            list->ResetClippingRect();
        list->UpdateTransform(1);
        quads.clear();
        list->render();  // outside a frame: everything
        ASSERT_EQ(quads.size(), 1000u) << c.what;
        size_t showing = 0;
        for (const hgeQuad& q : quads)
            showing += q.v[2].y >= c.top && q.v[0].y <= c.bottom ? 1 : 0;

        pr::RenderContext context;
        ASSERT_TRUE(context.BeginFrame());
        pr::IntRect outer;
        outer.x = 0;
        outer.y = 70;
        outer.width = 300;
        outer.height = 80;
        if (c.outerClip)
            context.ApplyClipRect(outer);
        quads.clear();
        list->render();
        size_t drawnShowing = 0;
        for (const hgeQuad& q : quads)
            drawnShowing += q.v[2].y >= c.top && q.v[0].y <= c.bottom ? 1 : 0;
        EXPECT_EQ(drawnShowing, showing) << c.what;
        EXPECT_LE(quads.size(), showing + 4) << c.what;
        if (c.outerClip)
            context.ResetClipRect();
        context.EndFrame();
    }
}

// ---- scroll view ----

struct ScrollCase {
    float offset;
    float top;
};

TEST(ScrollViewScroll, WholeStepsWithinTheContent)
{
    HostScope scope;
    auto view = Make<wf::ScrollView>();
    auto content = Make<wf::GUIControl>();
    view->SetRect(0, 50, 100, 100);
    content->SetRect(0, 0, 100, 300);
    view->SetContentView(content.get());
    view->SetScrollStep(20);
    const ScrollCase rows[] = {{55, 10}, {1000, -150}, {-30, 50}, {NAN, 50}, {40, 10}};
    for (const ScrollCase& r : rows) {
        view->ScrollTo(r.offset);
        EXPECT_EQ(content->GetRect(), ph::Rect(0, r.top, 100, 300)) << r.offset;
    }
    EXPECT_EQ(content->GetPosition(), ph::Vector<float>(0, 0));  // only the rectangle moves

    // Steps that cannot divide: the offset as it is.
    for (float step : {0.0f, -5.0f, NAN}) {
        view->SetScrollStep(step);
        view->ScrollTo(33);
        EXPECT_EQ(content->GetRect().minY(), 17) << step;
    }
}

TEST(ScrollViewScroll, LaysTheListOutBeforeScrolling)
{
    HostScope scope;
    auto view = Make<wf::ScrollView>();
    auto list = ListOf({"a", "b", "c", "d", "e"});
    list->SetLineHeight(40);
    view->SetRect(0, 0, 100, 100);
    view->SetContentView(list.get());
    view->ScrollTo(1000);
    EXPECT_EQ(list->GetRect(), ph::Rect(0, -100, 0, 200));
}

TEST(ScrollViewUpdate, ClipsLargerContentAndResetsContentThatFits)
{
    HostScope scope;
    auto view = Make<wf::ScrollView>();
    auto content = Make<wf::GUIControl>();
    view->SetRect(10.7f, 20.2f, 100, 100);
    content->SetRect(0, 0, 100, 300);
    view->SetContentView(content.get());
    view->update(0);
    EXPECT_EQ(view->GetScrollFlags(), uint32_t(wf::ScrollView::kContentTaller));
    ASSERT_TRUE(content->IsClippingEnabled());
    EXPECT_EQ(content->GetClippingRect().x, 10);
    EXPECT_EQ(content->GetClippingRect().y, 20);
    EXPECT_EQ(content->GetClippingRect().height, 100);

    view->ScrollTo(60);
    content->SetRect(0, content->GetRect().minY(), 50, 80);  // now it fits
    view->update(0);
    EXPECT_EQ(view->GetScrollFlags(), 0u);
    EXPECT_FALSE(content->IsClippingEnabled());
    EXPECT_EQ(content->GetRect().minY(), 20.2f);
}

// A view placed by its position clips its content where it is drawn, not at
// its rectangle's own origin.
TEST(ScrollViewUpdate, ClipsWhereAViewPlacedByItsPositionIsDrawn)
{
    HostScope scope;
    auto view = Make<wf::ScrollView>();
    auto content = Make<wf::GUIControl>();
    view->SetXY(300, 40);
    view->SetRect(0, 5, 100, 100);
    content->SetRect(0, 0, 100, 300);
    view->SetContentView(content.get());
    view->UpdateTransform(1);
    view->update(0);
    ASSERT_TRUE(content->IsClippingEnabled());
    EXPECT_EQ(content->GetClippingRect().x, 300);
    EXPECT_EQ(content->GetClippingRect().y, 45);
    EXPECT_EQ(content->GetClippingRect().width, 100);
    EXPECT_EQ(content->GetClippingRect().height, 100);
}

// Scrolling back a content that fits lays it out without updating it: its
// children are updated once a frame.
TEST(ScrollViewUpdate, ContentThatFitsIsUpdatedOncePerFrame)
{
    struct Counted : wf::Object {
        int updates = 0;
        bool update(float) override { return ++updates > 0; }
    };
    HostScope scope;
    ph::AutoreleasePool pool;
    auto view = Make<wf::ScrollView>();
    auto content = Make<wf::GUIControl>();
    auto child = Make<Counted>();
    view->SetRect(0, 0, 100, 100);
    content->SetRect(0, 0, 50, 50);
    content->Add(child.get());
    view->SetContentView(content.get());
    view->update(0.016f);  // scrolls back to 0, which lays out, then the children
    EXPECT_EQ(child->updates, 1);
}

TEST(ScrollViewContent, MovesTheControlAndRefusesCycles)
{
    ph::AutoreleasePool pool;  // removals hand the tree's references to it
    auto outer = Make<wf::Element>();
    auto view = Make<wf::ScrollView>();
    auto first = Make<wf::GUIControl>();
    auto second = Make<wf::GUIControl>();
    outer->Add(first.get());
    view->SetContentView(first.get());
    EXPECT_EQ(first->Parent(), view.get());
    EXPECT_EQ(view->GetContentView(), first.get());
    view->SetContentView(second.get());
    EXPECT_EQ(first->Parent(), nullptr);
    EXPECT_EQ(second->Parent(), view.get());

    auto parent = Make<wf::GUIControl>();
    parent->Add(view.get());
    for (wf::GUIControl* bad : {static_cast<wf::GUIControl*>(view.get()), parent.get()}) {
        test::LogCapture cap(0);
        view->SetContentView(bad);
        EXPECT_TRUE(cap.contains("cannot be its content"));
        EXPECT_EQ(view->GetContentView(), second.get());
    }
    view->SetContentView(nullptr);
    EXPECT_EQ(second->Parent(), nullptr);
    EXPECT_EQ(view->GetContentView(), nullptr);
}
