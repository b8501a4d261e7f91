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
    bool UpdateTransform(int32_t frameId) override
    {
        const bool changed = Element::UpdateTransform(frameId);
        recomputed += changed;
        return changed;
    }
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
    int recomputed = 0;  // calls of UpdateTransform that recomputed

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

// One element moved and turned frame after frame, back to no turn and on: each
// frame's transform takes that frame's angle, whatever was computed before.
TEST(ElementTransform, EachNewAngleTurnsTheElement)
{
    struct Step {
        float angle;
        Vector<float> x1;  // where the local point (1, 0) lands from the position
    };
    const Step steps[] = {
        {kPi / 2, {0, 1}}, {kPi / 2, {0, 1}},  {0, {1, 0}},         {kPi, {-1, 0}},
        {-0.0f, {1, 0}},   {kPi / 2, {0, 1}},  {-kPi / 2, {0, -1}},
    };
    Scene s;
    Box* e = adopt(s.root.get(), new Box("e"));
    int32_t frame = 1;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.angle);
        const Vector<float> at(10.0f * frame, 50);
        e->SetPosition(at);
        e->SetAngle(step.angle);
        s.draw(frame++);
        expectNear(e->GetGlobalTransform().applyToPoint({1, 0}), at + step.x1);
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
    const int before = child->recomputed;
    s.draw(3);  // nothing changed: no recomputation
    EXPECT_EQ(child->recomputed, before);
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

// The frame id counts 1 to 1000 and starts again: a change made a thousand
// frames after an element was last looked at must still be seen.
TEST(ElementTransform, ChangesSeenAfterTheFrameIdComesRound)
{
    struct Tree {
        Scene s;
        Box* a;                // at (10, 0)
        Box* b;                // at (500, 0)
        Box* child;            // under a
        ph::Pointer<Box> top;  // in no tree
        Box* middle;           // under top
        Box* follower;         // follows middle
    };
    struct Case {
        const char* what;
        void (*before)(Tree&);  // after the first frame
        void (*change)(Tree&);  // before the thousand-and-first
        Box* Tree::*watched;
        Vector<float> at;
    };
    const Case cases[] = {
        {"the top of a followed chain, never drawn, moves", [](Tree&) {}, [](Tree& t) { t.top->SetXY(50, 0); },
         &Tree::follower, {50, 0}},
        {"a hidden child is moved to another parent", [](Tree& t) { t.child->Hide(); },
         [](Tree& t) {
             ph::AutoreleasePool pool;
             t.b->Add(t.child);
             t.child->Show();
         },
         &Tree::child, {500, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tree t;
        t.a = adopt(t.s.root.get(), new Box("a"));
        t.b = adopt(t.s.root.get(), new Box("b"));
        t.child = adopt(t.a, new Box("child"));
        t.top = new Box("top");
        t.top->Release();
        t.middle = adopt(t.top.get(), new Box("middle"));
        t.follower = adopt(t.s.root.get(), new Box("follower"));
        t.follower->LinkTo(t.middle);
        t.a->SetXY(10, 0);
        t.b->SetXY(500, 0);
        t.s.draw(1);
        c.before(t);
        for (int32_t frame = 2; frame <= pr::RenderContext::kFrameWrap; ++frame)
            t.s.draw(frame);
        c.change(t);
        t.s.draw(1);
        expectNear((t.*c.watched)->GetGlobalTransform().applyToPoint({0, 0}), c.at);
    }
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

// Linked without an offset to a target that is neither turned nor scaled, an
// element stays where it was drawn: its values are re-expressed against the
// target, and so is the transform built from them.
TEST(ElementLink, WithoutOffsetKeepsTheElementInPlace)
{
    struct Case {
        const char* what;
        Vector<float> element, target, targetHotSpot;
    };
    const Case cases[] = {
        {"at the origin", {0, 0}, {100, 0}, {0, 0}},
        {"elsewhere", {30, 20}, {100, -40}, {0, 0}},
        {"target with a hot spot", {30, 20}, {100, 0}, {10, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        Box* e = adopt(s.root.get(), new Box("e"));
        Box* t = adopt(s.root.get(), new Box("t"));
        e->SetPosition(c.element);
        t->SetPosition(c.target);
        t->SetCenter(c.targetHotSpot);
        s.draw(1);
        e->linkWithoutOffset(t);
        s.draw(2);
        expectNear(e->GetGlobalTransform().applyToPoint({0, 0}), c.element);
    }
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

// The global opacity is kept between calls: whatever it was made from, changed
// after it was read, is seen at the next read, at any depth below the change.
TEST(ElementOpacity, KeptValueFollowsEveryChangeItDependsOn)
{
    struct Tree {
        Scene s;
        Box* top;     // 0.5
        Box* middle;  // 0.5, under top
        Box* leaf;    // 0.5, under middle
        Box* other;   // 0.75, beside top
    };
    struct Case {
        const char* what;
        void (*change)(Tree&);
        float leaf;
    };
    const Case cases[] = {
        {"nothing changed", [](Tree&) {}, 0.125f},
        {"top's opacity", [](Tree& t) { t.top->SetOpacity(1); }, 0.25f},
        {"top's transparency", [](Tree& t) { t.top->SetTransparency(0.5f); }, 0.0625f},
        {"middle ignores its parent", [](Tree& t) { t.middle->SetIgnoresParentOpacity(true); }, 0.25f},
        {"the leaf moves under another parent",
         [](Tree& t) {
             ph::AutoreleasePool pool;
             t.other->Add(t.leaf);
         },
         0.375f},
        {"the leaf is taken out of the tree",
         [](Tree& t) {
             ph::AutoreleasePool pool;
             t.leaf->Detach();
         },
         0.5f},
        {"middle is destroyed",
         [](Tree& t) {
             ph::AutoreleasePool pool;
             t.middle->Destroy();
         },
         0.5f},
        {"middle drops all its children", [](Tree& t) { t.middle->RemoveAllChildren(); }, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tree t;
        t.top = adopt(t.s.root.get(), new Box("top"));
        t.middle = adopt(t.top, new Box("middle"));
        t.leaf = adopt(t.middle, new Box("leaf"));
        t.other = adopt(t.s.root.get(), new Box("other"));
        for (Box* e : {t.top, t.middle, t.leaf})
            e->SetOpacity(0.5f);
        t.other->SetOpacity(0.75f);
        t.s.draw(1);
        EXPECT_FLOAT_EQ(t.leaf->GetGlobalOpacity(), 0.125f);
        const ph::Pointer<Box> keep(t.leaf);  // the leaf outlives its removal
        c.change(t);
        EXPECT_FLOAT_EQ(t.leaf->GetGlobalOpacity(), c.leaf);
    }
}

// An element moved into or out of a tree after its opacity was read, with
// elements below it that were read too.
TEST(ElementOpacity, SubtreeMovedBetweenParentsTakesTheNewParentsOpacity)
{
    Scene s;
    Box* dim = adopt(s.root.get(), new Box("dim"));
    Box* bright = adopt(s.root.get(), new Box("bright"));
    dim->SetOpacity(0.25f);
    Box* group = adopt(dim, new Box("group"));
    Box* leaf = adopt(group, new Box("leaf"));
    EXPECT_FLOAT_EQ(leaf->GetGlobalOpacity(), 0.25f);
    {
        ph::AutoreleasePool pool;
        bright->Add(group);
    }
    EXPECT_FLOAT_EQ(leaf->GetGlobalOpacity(), 1.0f);
    bright->SetOpacity(0.5f);
    EXPECT_FLOAT_EQ(group->GetGlobalOpacity(), 0.5f);
    EXPECT_FLOAT_EQ(leaf->GetGlobalOpacity(), 0.5f);
    // Leaf first, then its parent: the change still reaches both.
    bright->SetTransparency(0.5f);
    EXPECT_FLOAT_EQ(leaf->GetGlobalOpacity(), 0.25f);
    EXPECT_FLOAT_EQ(group->GetGlobalOpacity(), 0.25f);
    // A parent that ignores its own parent: read below it, then the grandparent
    // changes (nothing below may change), then the flag goes (everything below does).
    group->SetIgnoresParentOpacity(true);
    EXPECT_FLOAT_EQ(leaf->GetGlobalOpacity(), 1.0f);
    bright->SetOpacity(1.0f);
    EXPECT_FLOAT_EQ(leaf->GetGlobalOpacity(), 1.0f);
    group->SetIgnoresParentOpacity(false);
    EXPECT_FLOAT_EQ(leaf->GetGlobalOpacity(), 0.5f);
}

// A transform found up to date is not looked at again until the tree's geometry
// changes. Each case draws the element under test before the one it follows, so
// only a fresh look at the chain, not the draw order, brings it up to date.
TEST(ElementTransform, FollowerDrawnFirstSeesEveryChangeOfItsChain)
{
    struct Tree {
        Scene s;
        Box* a;         // at (100, 0)
        Box* b;         // at (500, 0)
        ph::Pointer<Box> target;  // (5, 0) under a
        ph::Pointer<Box> loose;   // at (900, 0), in no tree
        Box* middle;    // follows target; under a composite that is no element
        Box* follower;  // follows middle; drawn first of all
    };
    struct Case {
        const char* what;
        void (*change)(Tree&);
        Vector<float> follower;
    };
    const Case cases[] = {
        {"nothing changed", [](Tree&) {}, {105, 0}},
        {"the target's parent moves", [](Tree& t) { t.a->SetXY(200, 0); }, {205, 0}},
        {"the target moves under another parent",
         [](Tree& t) {
             ph::AutoreleasePool pool;
             t.b->Add(t.target.get());
         },
         {505, 0}},
        {"the middle follows another element", [](Tree& t) { t.middle->LinkTo(t.b); }, {500, 0}},
        {"the middle's target is one in no tree, which then dies",
         [](Tree& t) {
             t.middle->LinkTo(t.loose.get());
             t.s.draw(3);
             t.s.draw(4);  // the new chain found up to date
             t.loose = nullptr;
         },
         {0, 0}},
        {"the target is taken out of its tree",
         [](Tree& t) {
             ph::AutoreleasePool pool;
             t.target->Detach();
         },
         {5, 0}},
        {"the target's parent dies",
         [](Tree& t) {
             ph::AutoreleasePool pool;
             t.a->Destroy();
         },
         {5, 0}},
        {"the target, out of the tree, follows an element that dies",
         [](Tree& t) {
             {
                 ph::AutoreleasePool pool;
                 t.target->Detach();
             }
             t.target->LinkTo(t.loose.get());
             t.s.draw(3);
             t.loose = nullptr;
         },
         {5, 0}},
        {"the middle, under a composite that is no element, stops following",
         [](Tree& t) { t.middle->LinkTo(nullptr); }, {0, 0}},
        {"the target's parent moves while hidden, and is shown",
         [](Tree& t) {
             t.a->Hide();
             t.a->SetXY(300, 0);
             t.s.draw(3);
             t.a->Show();
         },
         {305, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tree t;
        t.a = adopt(t.s.root.get(), new Box("a"));
        t.b = adopt(t.s.root.get(), new Box("b"));
        t.target = adopt(t.a, new Box("target"));
        t.loose = new Box("loose");
        t.loose->Release();
        auto* plain = adopt(t.s.root.get(), new wf::CompositeObject);
        t.middle = adopt(plain, new Box("middle"));
        t.follower = adopt(t.s.root.get(), new Box("follower"));  // added last: drawn first
        t.a->SetXY(100, 0);
        t.b->SetXY(500, 0);
        t.target->SetXY(5, 0);
        t.loose->SetXY(900, 0);
        t.middle->LinkTo(t.target.get());
        t.follower->LinkTo(t.middle);
        t.s.draw(1);
        t.s.draw(2);  // nothing changed since: the chain is known to be up to date
        c.change(t);
        t.s.draw(9);
        expectNear(t.follower->GetGlobalTransform().applyToPoint({0, 0}), c.follower);
    }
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
