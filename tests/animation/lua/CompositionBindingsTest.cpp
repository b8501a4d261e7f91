/*
 * Runs the animation and composition bindings from Lua and checks the outcome in C++. Scripts
 * build objects under a root element that both sides can reach, frames() advances that root, and
 * results come back through the C++ objects, found by name or by walking the children, or through
 * Lua globals. Much of it is about ownership: reference counts tell apart objects made by a
 * constructor, which the script must release, and objects from Create functions, which live on
 * only if something keeps them. Globals that hold objects have to be cleared before the fixture
 * collects garbage and checks the Lua stack.
 */
#include "framework/lua/LuaHolder.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/lua/FoundationBindings.h"
#include "framework/ScriptEngine.h"
#include "render/Sprite.h"
#include "scene/Element.h"
#include "scene/animation/Animator.h"
#include "scene/animation/CompositionSequence.h"
#include "scene/animation/lua/CompositionBindings.h"
#include "scene/lua/SceneBindings.h"
#include "support/LogCapture.h"
#include "support/RecordingSystem.h"
#include "support/lua/SceneScript.h"
#include "support/lua/ScriptTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Registers what these scripts use. The scene classes go first, since luabind needs a base class
// to be registered before the classes derived from it.
void registerBindings(lua_State* L)
{
    test::RegisterSceneBindings(L);
    RegisterRenderClipperBindings(L);
    RegisterAnimatorBindings(L);
    RegisterCompositionElementBindings(L);
    RegisterCompositionSequenceBindings(L);
    RegisterGeometryBindings(L);
    RegisterElementAnimationBindings(L);
}

// Gives each test a state with the bindings above and a root element that scripts know as the
// global root.
class CompositionScript : public test::ScriptTest {
protected:
    void SetUp() override
    {
        UseState(test::RegisteredState<registerBindings>());
        root = test::MakeScriptRoot(L);
        root->SetName("root");
    }
    void TearDown() override
    {
        // Lua's hold on the root must go before the collection, so that wrappers are finalized
        // while the system and the root pointer still exist. The stack check comes last and so
        // covers the collection too.
        luabind::globals(L)["root"] = luabind::nil;
        ScriptEngine::DoString("collectgarbage()");
        ExpectBalancedStack();
    }

    // Tells whether the code raises an error; the capture keeps the expected message out of the
    // test's output.
    bool fails(const std::string& code)
    {
        ph::AutoreleasePool pool;
        test::LogCapture cap(0);
        return !ScriptEngine::DoString(code.c_str());
    }
    // Running a chunk hands no value back to C++, so the result travels through a global. The
    // expression must give a real boolean, such as a comparison.
    bool boolean(const std::string& expression)
    {
        run("cb_value = " + expression);
        return luabind::object_cast<bool>(luabind::globals(L)["cb_value"]);
    }
    void frames(float dt, int n)
    {
        for (int i = 0; i < n; ++i) {
            // Objects an update autoreleases are gone before the next step, so a removed child is
            // really released within the loop.
            ph::AutoreleasePool pool;
            root->update(dt);
        }
    }

    test::RecordingSystemScope system;  // pictures hold the system layer
    ph::Pointer<wf::Element> root;
};

}  // namespace

TEST_F(CompositionScript, AnimatorsFromTheConstructorAndTheFactoryOwnedAsTheirFormsSay)
{
    // held follows the constructor form, with a creation reference the script must give up. The
    // second animator follows the factory form and belongs to root once added.
    run(R"(
        held = Animator()
        root:Add(held)
        held:SetKey(1, 0, 0)
        held:SetKey(1, 2, 100)
        held:SetMode(0)
        held:setFPS(1000)
        held:Play()
        made = CreateAnimator()
        made:SetKey(2, 0, 1)
    )");
    auto* held = luabind::object_cast<wf::Animator*>(luabind::globals(L)["held"]);
    EXPECT_EQ(held->GetCount(), 3);  // creation, the Lua holder and the child list
    frames(0.5f, 1);
    // Track 1 goes from 0 to 100 in 2 s, so 0.5 s gives 25.
    EXPECT_FLOAT_EQ(root->GetX(), 25);
    // Release gives up the creation reference, 3 to 2. Setting the variable to nil drops nothing
    // until a collection finalizes the wrapper, which brings the count to 1.
    run("held:Release() held = nil");
    EXPECT_EQ(held->GetCount(), 2);  // the Lua value is still uncollected
    ScriptEngine::DoString("collectgarbage()");
    EXPECT_EQ(held->GetCount(), 1);
    run(R"(
        local a = CreateAnimator()
        a:SetKey(3, 0, 0)
        a:SetKey(3, 1, 2)
        a:SetLifeTime(0, 0.5)
        a:SetAnimationTime(4)
        a:Shift(0)
        a:reserve(1, 8)
        a:reserve(1, -1)
        a:EraseAllKeys()
        a:SetKey(3, 0, 0)
        a:SetKey(3, 1, 2)
        root:Add(a)
        a:PlayAt(0)
        a:SetToFinish()
        a:SetToStart()
        MakePositionKeysBySpline(a, Point(0, 0), Point(0, 100), Point(100, 0), Point(100, 100), 2, 1, 0)
        MakePositionKeysBySpline(a, Point(0, 0), Point(0, 0), Point(1, 1), Point(1, 1), -1, 1, 0)
        MakePositionKeysBySpline(nil, Point(0, 0), Point(0, 0), Point(1, 1), Point(1, 1), 2, 1, 0)
    )");
    wf::Animator* made = nullptr;
    // The script kept its animator in a local, so it is found as the root's animator that is not
    // held.
    for (size_t i = 0; i < root->GetChildCount(); ++i)
        if (auto* a = dynamic_cast<wf::Animator*>(root->GetChildAt(i)))
            if (a != held)
                made = a;
    ASSERT_NE(made, nullptr);
    // No collection was forced here, yet the child list's reference is the only one: a value from
    // CreateAnimator carries none of its own.
    EXPECT_EQ(made->GetCount(), 1);
    // The spline with count 2 gives three keys. The calls with count -1 and with nil add none and
    // raise no error.
    EXPECT_EQ(made->GetTrack(wf::kTraceX)->GetKeyCount(), 3u);
    // The time set with SetAnimationTime outlasts EraseAllKeys and the later keys, the last of
    // which lies at 1.
    EXPECT_FLOAT_EQ(made->GetDuration(), 4);
    // The string fits no overload. The assignment has already happened by then, so held refers to
    // a new animator whose creation reference is released next.
    EXPECT_TRUE(fails("held = Animator() held:SetKey('x', 0, 0)"));
    run("held:Release() held = nil");
}

TEST_F(CompositionScript, HelpersReturnTheElementsAnimators)
{
    run(R"(
        local e = CreateSprite()
        e.name = "moved"
        root:Add(e)
        e:SetXY(10, 20)
        local a = moveElementTo(e, 2, 30, 0)
        same_parent = a:Parent() == e
        opacityElementTo(e, 2, 0)
        opacityElementTo(e, 2, 1, 0)
        scaleElementTo(e, 2, 3, 3)
        scaleElementTo(e, 2, 1, 1, 3, 3)
        angleElementTo(e, 2, 1)
        moveElementToPath(e, 2, "100,100,")
        nothing = moveElementTo(nil, 1, 1, 1)
        nothing_path = moveElementToPath(nil, 1, "1,2,")
    )");
    EXPECT_TRUE(boolean("same_parent"));
    EXPECT_TRUE(boolean("nothing == nil and nothing_path == nil"));
    auto* e = dynamic_cast<wf::Element*>(root->GetChildByName("moved", false));
    ASSERT_NE(e, nullptr);
    // Seven helper calls were given the element and each added one animator; the two calls with
    // nil added nothing.
    EXPECT_EQ(e->GetChildCount(), 7u);
    frames(0.5f, 2);
    // Both opacity animators go from 1 to 0 and both scale ones from 1 to 3, so the half-way
    // values do not depend on which is applied last. Move and path disagree with each other, so
    // position is left unchecked.
    EXPECT_FLOAT_EQ(e->GetOpacity(), 0.5f);
    EXPECT_FLOAT_EQ(e->GetScaleX(), 2);
    EXPECT_FLOAT_EQ(e->GetAngle(), 0.5f);

    // Brings the global transform up to date before the script asks for the world position, which
    // is compared with the same transform below.
    e->UpdateTransform(1);
    run(R"(
        local e = root:GetChildByName("moved", false)
        local p = getElementWorldPosition(e)
        wx, wy = p.x, p.y
        p.x = 1e6 -- a copy: the element does not move
    )");
    const ph::Vector<float> world = e->GetGlobalTransform().applyToPoint(e->GetCenter());
    EXPECT_FLOAT_EQ(number("wx"), world.x);
    EXPECT_FLOAT_EQ(number("wy"), world.y);
    EXPECT_FLOAT_EQ(e->GetGlobalTransform().applyToPoint(e->GetCenter()).x, world.x);
}

TEST_F(CompositionScript, CompositionElementsComeWithTheirPictureAndEffector)
{
    // The texture name matches nothing, and the element must still come with a picture. Linking it
    // to itself and then to nil must raise no error.
    run(R"(
        el = CreateCompositionElement("no-such-texture")
        el.name = "el"
        root:Add(el)
        same_texture = el:GetTexture() == el:GetAnimation()
        el:GetEffector():SetKey(1, 0, 0)
        el:GetEffector():SetKey(1, 1, 10)
        el:SetParentElement(el)
        el:SetParentElement(nil)
        el = nil
    )");
    EXPECT_TRUE(boolean("same_texture"));
    auto* el = dynamic_cast<wf::CompositionElement*>(root->GetChildByName("el", false));
    ASSERT_NE(el, nullptr);
    ASSERT_NE(el->GetAnimation(), nullptr);
    EXPECT_EQ(el->GetAnimation()->GetCount(), 1);  // the element's alone
    // The root's child list; the global was set to nil and the factory's value held no reference.
    EXPECT_EQ(el->GetCount(), 1);
    EXPECT_TRUE(el->GetIgnoresMouse());
    EXPECT_EQ(el->GetEffector()->GetTrack(wf::kTraceX)->GetKeyCount(), 2u);
}

TEST_F(CompositionScript, SequencesPlayRewindPauseAndEndThroughTheirScriptNames)
{
    // The child moves 10 units per second, up to 40 at 4 s, while the sequence lasts 2 s. Both
    // rewind calls take a number for a time or a boolean, true meaning the end.
    run(R"(
        seq = CreateCompositionSequence()
        seq.name = "seq"
        root:Add(seq)
        local child = CreateCompositionElement("no-such-texture")
        child.name = "child"
        seq:AddElement(child)
        child:GetEffector():SetKey(1, 0, 0)
        child:GetEffector():SetKey(1, 4, 40)
        seq.duration = 2
        seq:SetSpeed(2)
        seq.cyclic = false
        seq:SetDestroysOnEnd(false)
        watcher = { ends = 0 }
        function watcher:done(s) self.ends = self.ends + 1; self.last = s end
        seq:SetEndAction("done", watcher)

        seq:Rewind(true)
        at_end = seq:GetCurrentTime()
        x_at_end = child.x
        seq:Rewind(1)
        at_one = seq:GetCurrentTime()
        x_at_one = child.x
        seq:Rewind(false)
        seq:RewindChildren(0.5)
        x_children = child.x
        seq:RewindChildren(true)
        x_children_end = child.x

        seq:Play()
        seq:Pause()
        pause_bit = seq:IsPaused()
        object_paused = seq.paused
    )");
    EXPECT_DOUBLE_EQ(number("at_end"), 2);
    // The child goes to the end of its own keys, 40, and not to the 20 it would have at the
    // sequence's end time of 2.
    EXPECT_DOUBLE_EQ(number("x_at_end"), 40);
    EXPECT_DOUBLE_EQ(number("at_one"), 1);
    EXPECT_DOUBLE_EQ(number("x_at_one"), 10);
    // RewindChildren takes the time as given: 0.5 s * 10 = 5, with no factor for the speed of 2.
    EXPECT_DOUBLE_EQ(number("x_children"), 5);
    EXPECT_DOUBLE_EQ(number("x_children_end"), 40);
    // Pause sets a state of the sequence's own, apart from the paused property of the object,
    // which is still false.
    EXPECT_TRUE(boolean("pause_bit"));
    EXPECT_FALSE(boolean("object_paused"));
    EXPECT_DOUBLE_EQ(number("seq.duration"), 2);
    EXPECT_DOUBLE_EQ(number("seq.speed"), 2);
    EXPECT_FALSE(boolean("seq.cyclic"));
    EXPECT_FALSE(boolean("seq:DestroysOnEnd()"));

    run("seq:Resume()");
    frames(0.25f, 5);  // 2.5 s of sequence time: past the end
    EXPECT_DOUBLE_EQ(number("watcher.ends"), 1);
    EXPECT_TRUE(boolean("watcher.last == seq"));
    // At the end it is the object that gets paused. The time is not cut back to the duration, and
    // with DestroysOnEnd off the sequence stays in the tree.
    EXPECT_TRUE(boolean("seq.paused and seq:GetCurrentTime() > 2"));
    // Starting again after the end begins at 0, not at the time where it stopped.
    run("seq:Play()");
    EXPECT_DOUBLE_EQ(number("seq:GetCurrentTime()"), 0);
    run("seq:ClearEndAction() seq:SetZeroDuration()");
    EXPECT_DOUBLE_EQ(number("seq:GetDuration()"), 0);
    frames(0.25f, 20);
    // The count is still that of the first run, since the end action was cleared before these
    // frames.
    EXPECT_DOUBLE_EQ(number("watcher.ends"), 1);
    run("seq = nil watcher = nil");
}

TEST_F(CompositionScript, AFailingEndActionIsLoggedAndTheSequenceStillLeaves)
{
    run(R"(
        local seq = CreateCompositionSequence()
        seq.name = "seq"
        root:Add(seq)
        seq:SetDuration(0.1)
        broken = {}
        function broken:done(s) error("end action failed") end
        seq:SetEndAction("done", broken)
        seq:PlayAt(0)
    )");
    test::LogCapture cap(0);
    // Three steps of 0.1 s carry the sequence past its duration of 0.1. DestroysOnEnd is left at
    // its default here, so the end takes it out of the root, and the script error must not prevent
    // that.
    frames(0.1f, 3);
    EXPECT_TRUE(cap.contains("end action failed"));
    EXPECT_EQ(root->GetChildByName("seq", false), nullptr);
    // A failed call could leave its error or arguments behind, so the stack height is compared
    // with the test's starting value.
    EXPECT_EQ(lua_gettop(L), top);
    run("broken = nil");
}

TEST_F(CompositionScript, FindsElementsLinksThemAndClips)
{
    // The lookup reaches below direct children, as deep shows, but does not find an effector by
    // its name. Parent links are registered by name first and become real links when resolved.
    // Adding nil is accepted without an error.
    run(R"(
        local seq = CreateCompositionSequence()
        seq.name = "seq"
        root:Add(seq)
        local a = CreateCompositionElement("no-such-texture")
        a.name = "a"
        seq:AddElement(a)
        local b = CreateCompositionElement("no-such-texture")
        b.name = "b"
        seq:AddElement(b)
        local deep = CreateSprite()
        deep.name = "deep"
        b:Add(deep)
        a:GetEffector().name = "fx"
        found_deep = seq:GetElementByName("deep") == deep
        found_fx = seq:GetElementByName("fx")
        found_none = seq:GetElementByName("none")
        seq:RegisterParentInfo("a", "b")
        seq:ResolveParentInformation()
        seq:AddElement(nil)
        seq:SetClippingRect(1, 2, 3, 4)
    )");
    EXPECT_TRUE(boolean("found_deep"));
    EXPECT_TRUE(boolean("found_fx == nil and found_none == nil"));
    auto* seq = dynamic_cast<wf::CompositionSequence*>(root->GetChildByName("seq", false));
    ASSERT_NE(seq, nullptr);
    auto* a = dynamic_cast<wf::Element*>(seq->GetChildByName("a", false));
    ASSERT_NE(a, nullptr);
    // a was registered with b as its parent, and the link leaves b a sibling in the tree.
    EXPECT_EQ(a->GetLinkTarget(), seq->GetChildByName("b", false));
    EXPECT_TRUE(seq->IsClippingEnabled());
    EXPECT_EQ(seq->GetClippingRect().width, 3);
    EXPECT_TRUE(fails("root:GetChildByName('seq', false):PlayAt('soon')"));
}

TEST_F(CompositionScript, UnkeptFactoryObjectsDieWithTheirPool)
{
    // An element we keep shows when the sequence that held it is gone.
    ph::Pointer<wf::Element> probe(new wf::Element);
    probe->Release();
    luabind::globals(L)["probe"] = probe.get();
    // Neither the sequence nor the element is kept, so both go when the pool empties. The animator
    // checks that a child made by a factory can go along with its owner.
    run(R"(
        local seq = CreateCompositionSequence()
        seq:AddElement(probe)
        local el = CreateCompositionElement("no-such-texture")
        el:Add(CreateAnimator())
    )");
    luabind::globals(L)["probe"] = luabind::nil;
    // The sequence's destruction cleared the parent and gave back its reference, which leaves the
    // test's Pointer as the only one.
    EXPECT_EQ(probe->Parent(), nullptr);
    EXPECT_EQ(probe->GetCount(), 1);
}
