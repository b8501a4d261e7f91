#include "foundation/AutoreleasePool.h"
#include "foundation/Pointer.h"
#include "render/RenderContext.h"
#include "scene/Element.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using ph::Vector;
using wf::Element;

constexpr float kPi = 3.14159265358979f;

// An element that answers hit tests inside a screen rectangle and counts its hooks.
class Box : public Element {
public:
    explicit Box(const std::string& name, ph::Rect area = ph::Rect(0, 0, 0, 0)) : area_(area) { SetName(name); }
    bool HitTest(Vector<float> p) override { return area_.contains(p); }
    void OnPositionChanged(const Vector<float>& old) override
    {
        ++hooks;
        Element::OnPositionChanged(old);
    }
    void OnOpacityChanged(float old) override
    {
        ++hooks;
        Element::OnOpacityChanged(old);
    }
    void OnScaleChanged(const Vector<float>& old) override
    {
        ++hooks;
        Element::OnScaleChanged(old);
    }
    void OnAngleChanged(float old) override
    {
        ++hooks;
        Element::OnAngleChanged(old);
    }
    void OnCenterChanged(const Vector<float>& old) override
    {
        ++hooks;
        Element::OnCenterChanged(old);
    }
    int hooks = 0;

private:
    ph::Rect area_;
};

class ClippedBox : public Box, public pr::RenderClipper {
public:
    using Box::Box;
};

// Makes `child` a child of `parent`, owned by the list alone.
template <class T>
T* adopt(wf::CompositeObject* parent, T* child)
{
    parent->Add(child);
    child->Release();
    return child;
}

struct Scene {
    ph::Pointer<Box> root;
    Scene()
    {
        root = new Box("root");
        root->Release();
    }
    void draw(int32_t frame)
    {
        ph::AutoreleasePool pool;
        root->renderTree(frame);
    }
};

void expectNear(Vector<float> got, Vector<float> want)
{
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
}

struct Placement {
    Vector<float> position, center, scale;
    float angle;
};

TEST(ElementTransform, MapsLocalPointsThroughParentAndChild)
{
    const Placement identity{{0, 0}, {0, 0}, {1, 1}, 0};
    struct Case {
        const char* what;
        Placement parent, child;
        Vector<float> local, screen;
    };
    const Case cases[] = {
        {"hot spot lands on the position", identity, {{100, 50}, {10, 10}, {2, 2}, 0}, {10, 10}, {100, 50}},
        {"scaled about the hot spot", identity, {{100, 50}, {10, 10}, {2, 2}, 0}, {20, 10}, {120, 50}},
        {"quarter turn is clockwise", identity, {{100, 50}, {10, 10}, {1, 1}, kPi / 2}, {11, 10}, {100, 51}},
        {"parent scale applies to the child's offset", {{100, 100}, {0, 0}, {2, 2}, 0}, {{10, 0}, {0, 0}, {1, 1}, 0},
         {0, 0}, {120, 100}},
        {"parent turn carries the child", {{0, 0}, {0, 0}, {1, 1}, kPi / 2}, {{10, 0}, {0, 0}, {1, 1}, 0}, {0, 0},
         {0, 10}},
        {"both with hot spots", {{200, 100}, {50, 50}, {1, 1}, 0}, {{50, 50}, {5, 5}, {3, 1}, 0}, {6, 6},
         {203, 101}},
        {"flat scale collapses without NaN", identity, {{10, 10}, {4, 4}, {0, 0}, 0}, {8, 8}, {10, 10}},
    };
    int32_t frame = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        Box* parent = adopt(s.root.get(), new Box("parent"));
        Box* child = adopt(parent, new Box("child"));
        for (auto [e, p] : {std::pair<Box*, const Placement*>{parent, &c.parent}, {child, &c.child}}) {
            e->SetPosition(p->position);
            e->SetCenter(p->center);
            e->SetScale(p->scale);
            e->SetAngle(p->angle);
        }
        s.draw(frame++);
        expectNear(child->GetGlobalTransform().applyToPoint(c.local), c.screen);
    }
}

TEST(ElementTransform, SettersCallHooksOnlyOnChangeAndClampOpacity)
{
    Box b("b");
    b.SetPosition(Vector<float>(0, 0));
    b.SetScale(1.0f);
    b.SetAngle(0);
    b.SetCenter(Vector<float>(0, 0));
    b.SetOpacity(1);
    b.SetOpacity(7);  // clamps to the stored 1
    EXPECT_EQ(b.hooks, 0);
    b.SetXY(1, 2);
    b.SetScaleXY(2, 3);
    EXPECT_EQ(b.GetScale(), 3.0f);
    b.SetOpacity(1.5f);
    EXPECT_EQ(b.GetOpacity(), 1.0f);
    b.SetOpacity(-3);
    EXPECT_EQ(b.GetOpacity(), 0.0f);
    b.SetTransparency(2);
    EXPECT_EQ(b.GetTransparency(), 1.0f);
    EXPECT_EQ(b.hooks, 3);
    b.SetX(NAN);
    b.SetX(NAN);  // not a number never equals: each call is a change
    EXPECT_EQ(b.hooks, 5);
}

TEST(ElementTransform, ChildFollowsAParentThatMovesInTheSameFrame)
{
    Scene s;
    Box* parent = adopt(s.root.get(), new Box("parent"));
    Box* child = adopt(parent, new Box("child"));
    child->SetXY(5, 0);
    s.draw(1);
    parent->SetXY(100, 0);
    s.draw(2);
    expectNear(child->GetGlobalTransform().applyToPoint({0, 0}), {105, 0});
    s.draw(3);  // nothing changed: no recomputation
    EXPECT_EQ(child->GetFrameStamp(), 2);
}

// An element whose drawing moves another one, as a script's drawing hook may.
class Mover : public Box {
public:
    Mover(const std::string& name, Element* moved, Vector<float> to) : Box(name), moved_(moved), to_(to) {}
    void render() override { moved_->SetPosition(to_); }

private:
    Element* moved_;
    Vector<float> to_;
};

TEST(ElementTransform, ParentMovedWhileItsChildrenAreDrawnIsSeenByTheNextChild)
{
    Scene s;
    Box* parent = adopt(s.root.get(), new Box("parent"));
    // Drawn back to front: the one added last first.
    Box* second = adopt(parent, new Box("second"));
    adopt(parent, new Mover("first", parent, {40, 0}));
    s.draw(1);
    expectNear(second->GetGlobalTransform().applyToPoint({0, 0}), {40, 0});
}

TEST(ElementLink, FollowerDrawnFirstSeesItsTargetsParentMoveInTheSameFrame)
{
    Scene s;
    Box* top = adopt(s.root.get(), new Box("top"));
    Box* target = adopt(top, new Box("target"));
    target->SetXY(5, 0);
    Box* follower = adopt(s.root.get(), new Box("follower"));  // drawn before the top's tree
    follower->LinkTo(target);
    s.draw(1);
    top->SetXY(100, 0);
    s.draw(2);
    expectNear(follower->GetGlobalTransform().applyToPoint({0, 0}), {105, 0});
}

TEST(ElementTransform, MoveSeenWhenTheFrameIdComesRoundAgain)
{
    Scene s;
    Box* e = adopt(s.root.get(), new Box("e"));
    s.draw(7);
    e->SetXY(30, 0);
    s.draw(7);  // the same id a thousand frames later
    expectNear(e->GetGlobalTransform().applyToPoint({0, 0}), {30, 0});
}

TEST(ElementTransform, ReparentedChildTakesItsNewParentsTransform)
{
    Scene s;
    Box* a = adopt(s.root.get(), new Box("a"));
    Box* b = adopt(s.root.get(), new Box("b"));
    a->SetXY(10, 0);
    b->SetXY(500, 0);
    Box* child = adopt(a, new Box("child"));
    s.draw(1);
    {
        ph::AutoreleasePool pool;
        b->Add(child);
    }
    s.draw(2);
    expectNear(child->GetGlobalTransform().applyToPoint({0, 0}), {500, 0});
}

TEST(ElementLink, FollowsTheTargetButTakesOpacityFromTheTree)
{
    Scene s;
    Box* parent = adopt(s.root.get(), new Box("parent"));
    Box* target = adopt(s.root.get(), new Box("target"));
    Box* follower = adopt(parent, new Box("follower"));
    parent->SetXY(1000, 0);
    parent->SetOpacity(0.5f);
    target->SetOpacity(0.1f);
    follower->LinkTo(target);
    follower->SetXY(1, 1);
    target->SetXY(50, 50);
    s.draw(1);
    expectNear(follower->GetGlobalTransform().applyToPoint({0, 0}), {51, 51});
    EXPECT_FLOAT_EQ(follower->GetGlobalOpacity(), 0.5f);
    // The target moves in a frame in which the follower is not drawn.
    target->SetXY(70, 50);
    parent->Hide();
    s.draw(2);
    parent->Show();
    s.draw(3);
    expectNear(follower->GetGlobalTransform().applyToPoint({0, 0}), {71, 51});
}

TEST(ElementLink, ClearedWhenTheTargetDies)
{
    Box follower("f");
    {
        Box* target = new Box("t");
        follower.LinkTo(target);
        EXPECT_EQ(follower.GetLinkTarget(), target);
        target->Release();
    }
    EXPECT_EQ(follower.GetLinkTarget(), nullptr);
    follower.UpdateTransform(1);  // no dangling read
    // And a follower that dies first leaves the target's list.
    Box target("t2");
    { Box f2("f2"); f2.LinkTo(&target); }
    Box late("late");
    late.LinkTo(&target);
}

TEST(ElementLink, RefusesCyclesAndNull)
{
    Scene s;
    Box* a = adopt(s.root.get(), new Box("a"));
    Box* b = adopt(s.root.get(), new Box("b"));
    Box* aChild = adopt(a, new Box("aChild"));
    test::LogCapture cap(0);
    a->LinkTo(b);
    b->LinkTo(a);          // b -> a -> b
    a->LinkTo(a);          // self
    b->LinkTo(nullptr);
    a->LinkTo(aChild);     // aChild's transform parent is a
    a->linkWithoutOffset(nullptr);
    EXPECT_EQ(cap.count("would depend on each other"), 3);
    EXPECT_EQ(cap.count("null element"), 1);
    EXPECT_EQ(a->GetLinkTarget(), b);
    EXPECT_EQ(b->GetLinkTarget(), nullptr);
    // A cycle made through the tree afterwards still ends.
    {
        ph::AutoreleasePool pool;
        a->Add(b);  // b's transform parent becomes a, whose link is b
    }
    s.draw(1);
}

TEST(ElementLink, WithoutOffsetReexpressesValues)
{
    Box target("t");
    target.SetXY(100, 50);
    target.SetHotSpot(10, 5);
    target.SetAngle(0.5f);
    target.SetScaleXY(2, 0);
    Box e("e");
    e.SetXY(130, 60);
    e.SetAngle(0.75f);
    e.SetScaleXY(4, 3);
    e.linkWithoutOffset(&target);
    EXPECT_EQ(e.GetLinkTarget(), &target);
    EXPECT_FLOAT_EQ(e.GetX(), 40);
    EXPECT_FLOAT_EQ(e.GetY(), 15);
    EXPECT_FLOAT_EQ(e.GetAngle(), 0.25f);
    EXPECT_FLOAT_EQ(e.GetScaleX(), 2);
    EXPECT_FLOAT_EQ(e.GetScaleY(), 3);  // a flat target leaves the component alone
}

TEST(ElementOpacity, MultipliesUpTheTree)
{
    Scene s;
    Box* parent = adopt(s.root.get(), new Box("p"));
    Box* child = adopt(parent, new Box("c"));
    parent->SetOpacity(0.5f);
    child->SetOpacity(0.5f);
    child->SetTransparency(0.5f);
    EXPECT_FLOAT_EQ(child->GetGlobalOpacity(), 0.125f);
    child->SetIgnoresParentOpacity(true);
    EXPECT_FLOAT_EQ(child->GetGlobalOpacity(), 0.25f);
}

TEST(FindElement, SearchesFrontToBack)
{
    const ph::Rect everywhere(-1000, -1000, 3000, 3000);
    struct Case {
        std::vector<int32_t> zs;
        std::vector<std::string> order;  // who answers, as each front one is hidden in turn
    };
    const Case cases[] = {
        {{5, -1, 0, 2}, {"c0", "c3", "c2", "root", "c1"}},
        {{3, 3}, {"c0", "c1", "root"}},
        {{-2, -1}, {"root", "c1", "c0"}},
    };
    for (const auto& c : cases) {
        ph::Pointer<Box> root(new Box("root", everywhere));
        root->Release();
        for (size_t i = 0; i < c.zs.size(); ++i)
            adopt(root.get(), new Box("c" + std::to_string(i), everywhere))->SetZ(c.zs[i]);
        std::vector<std::string> order;
        for (;;) {
            wf::ElementHitTestPredicate pred(Vector<float>(10, 10));
            Element* found = wf::FindElement(root.get(), pred);
            if (!found)
                break;
            order.push_back(found->GetName());
            if (found == root.get())
                root->SetIgnoresMouse(true);
            else
                found->Hide();
        }
        EXPECT_EQ(order, c.order);
    }
}

TEST(FindElement, SkipsInvisibleSubtreesAndIgnoringElementsButNotTheirChildren)
{
    const ph::Rect area(0, 0, 100, 100);
    ph::Pointer<Box> root(new Box("root"));
    root->Release();
    Box* hidden = adopt(root.get(), new Box("hidden", area));
    adopt(hidden, new Box("underHidden", area));
    hidden->Hide();
    hidden->SetZ(10);
    Box* ignoring = adopt(root.get(), new Box("ignoring", area));
    ignoring->SetIgnoresMouse(true);
    Box* paused = adopt(ignoring, new Box("paused", area));
    wf::ElementHitTestPredicate pred(Vector<float>(50, 50));
    EXPECT_EQ(wf::FindElement(root.get(), pred), paused);
    paused->Stop();
    EXPECT_EQ(wf::FindElement(root.get(), pred), paused);
    paused->Hide();
    EXPECT_EQ(wf::FindElement(root.get(), pred), nullptr);
    wf::ElementHitTestPredicate outside(Vector<float>(150, 50));
    paused->Show();
    EXPECT_EQ(wf::FindElement(root.get(), outside), nullptr);
    EXPECT_EQ(wf::FindElement(nullptr, pred), nullptr);
}

TEST(FindElement, HonoursTheClipRectangleWithTruncatedPoints)
{
    const ph::Rect everywhere(-1000, -1000, 3000, 3000);
    ph::Pointer<ClippedBox> clipped(new ClippedBox("clipped", everywhere));
    clipped->Release();
    adopt(clipped.get(), new Box("child", everywhere));
    clipped->SetClippingRect(0, 0, 100, 100);
    struct Case {
        Vector<float> point;
        bool found;
    };
    const Case cases[] = {
        {{100.9f, 50}, true}, {{101, 50}, false}, {{-0.5f, 50}, true}, {{-1, 50}, false},
        {{50, 100}, true},    {{NAN, 50}, false}, {{1e30f, 50}, false},
    };
    for (const auto& c : cases) {
        wf::ElementHitTestPredicate pred(c.point);
        EXPECT_EQ(wf::FindElement(clipped.get(), pred) != nullptr, c.found) << c.point.x << "," << c.point.y;
    }
    clipped->ResetClippingRect();
    wf::ElementHitTestPredicate far(Vector<float>(500, 500));
    EXPECT_NE(wf::FindElement(clipped.get(), far), nullptr);
}

}  // namespace
