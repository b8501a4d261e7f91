/*
 * Drives the scene bindings with small Lua scripts and checks the outcome from both sides, with
 * assertions in the script and expectations on the C++ objects. Each test gets a registered Lua
 * state and a root element that scripts reach as the global "root". Much of the checking is of
 * reference counts, since script values, the tree and the autorelease pools can each hold an
 * object. Hit tests go through the fixture's layout, because elements are placed without drawing a
 * frame.
 */
#include "framework/lua/LuaHolder.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "foundation/lua/FoundationBindings.h"
#include "framework/ScriptEngine.h"
#include "render/RenderContext.h"
#include "render/Sprite.h"
#include "scene/SpriteElement.h"
#include "scene/lua/SceneBindings.h"
#include "support/LogCapture.h"
#include "support/lua/SceneScript.h"
#include "support/lua/ScriptTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A clipper that scripts can make, to reach the "RenderClipper" methods.
class TestClipper : public ph::RefCounter, public pr::RenderClipper {};

// The shared bindings go first: luabind needs the bases of TestClipper registered before the class
// that names them.
void registerBindings(lua_State* L)
{
    test::RegisterSceneBindings(L);
    RegisterRenderClipperBindings(L);
    RegisterGeometryBindings(L);
    using namespace luabind;
    // ph::Pointer is the holder, so a script value made by the constructor counts as a reference.
    // ClipWidth exposes one number of the rectangle for scripts to compare.
    module(L)[class_<TestClipper, bases<ph::RefCounter, pr::RenderClipper>, ph::Pointer<TestClipper>>("TestClipper")
                  .def(constructor<>())
                  .def("IsClippingEnabled", &TestClipper::IsClippingEnabled)
                  .def("ClipWidth", +[](const TestClipper& c) { return c.GetClippingRect().width; })];
}

class SceneScript : public test::ScriptTest {
protected:
    // The state has to be chosen before the root is made, because the root is put into L.
    void SetUp() override
    {
        UseState(test::RegisteredState<registerBindings>());
        root = test::MakeScriptRoot(L);
        root->SetName("root");
    }
    void TearDown() override
    {
        // Collecting first lets go of objects held only by dead script values, before the stack is
        // checked.
        ScriptEngine::DoString("collectgarbage()");
        ExpectBalancedStack();
    }


    // Brings every element's transform up to date without drawing.
    void layout(wf::Object* object)
    {
        // The number rises for each object, not each pass, so no call made here repeats an earlier
        // frame number. Parents are updated before their children, whose placement builds on them.
        object->UpdateTransform(++frame);
        if (auto* composite = object->AsCompositeObject())
            for (size_t i = 0; i < composite->GetChildCount(); ++i)
                if (wf::Object* child = composite->GetChildAt(i))
                    layout(child);
    }
    // Names the element found at a point, after bringing the whole tree up to date so that changes
    // by the script count.
    std::string under(float x, float y)
    {
        layout(root.get());
        wf::ElementHitTestPredicate pred(ph::Vector<float>(x, y));
        wf::Element* found = wf::FindElement(root.get(), pred);
        return found ? found->GetName() : "nothing";
    }

    int32_t frame = 0;
    ph::Pointer<wf::Element> root;
};

TEST_F(SceneScript, BuildsMovesHidesAndFindsElements)
{
    run(R"(
        local back = CreateSprite()
        back.name = "back"
        back:SetAnimation(CreateAnimation("no-such-texture", 0, 0, 200, 200, 1, 0))
        back:SetXY(100, 100)
        root:Add(back)
        local front = CreateSprite()
        front.name = "front"
        front:SetAnimation(CreateAnimation("no-such-texture", 0, 0, 20, 20, 1, 0))
        front:SetXY(110, 100) -- in back's coordinates, which match the screen's
        front.z = 2
        back:Add(front)
        local under = CreateSprite()
        under.name = "under"
        under:SetAnimation(CreateAnimation("no-such-texture", 0, 0, 300, 300, 1, 0))
        under.order = -1
        under:SetXY(100, 100)
        under:AttachTo(back)
    )");
    // The frames are centred on their positions: back spans x from 0 to 200, front 100 to 120,
    // under -50 to 250. At 240 only under is left, and its order of -1 puts it behind back
    // elsewhere.
    EXPECT_EQ(under(110, 100), "front");
    EXPECT_EQ(under(150, 150), "back");
    EXPECT_EQ(under(240, 100), "under");
    EXPECT_EQ(under(400, 400), "nothing");
    run(R"(
        local back = root:GetChildByName("back", false)
        local front = back:GetChildByName("front", false)
        front.x = 50
        back:GetChildByName("under", false):Hide()
        front.ignoresMouse = true
    )");
    // Front now lies at 50 but ignores the mouse, so the hit falls through to back; at 240 the
    // hidden element no longer answers.
    EXPECT_EQ(under(50, 100), "back");
    EXPECT_EQ(under(240, 100), "nothing");
    run(R"(root:GetChildByName("front", true).ignoresMouse = false)");
    EXPECT_EQ(under(50, 100), "front");
    run(R"(root:GetChildByName("back", false):Destroy())");
    // Front was a child of back and leaves the tree with it.
    EXPECT_EQ(root->GetChildByName("front", true), nullptr);
    EXPECT_EQ(under(50, 100), "nothing");
}

TEST_F(SceneScript, ObjectNamesAndProperties)
{
    run("s = CreateSprite(); root:Add(s)");
    // Clears the sort pending from the insertion, so that the NeedsSort check at the end can only
    // be met by what the script changes.
    root->SortIfNeeded();
    // Out-of-range values are limited: an opacity of 1.5 reads back as 1, a transparency of -1 as
    // 0. The centre is a copy, so writing 99 to c.x leaves 4 in the sprite.
    run(R"(
        s.order = 3
        assert(s.z == 3 and s:GetZ() == 3)
        s:SetScaleXY(2, 3)
        assert(s:GetScale() == 3 and s.scale == 3)
        s.scale = 2
        assert(s.scaleX == 2 and s.scaleY == 2)
        s.opacity = 1.5
        assert(s:GetOpacity() == 1)
        s.transparency = -1
        assert(s.transparency == 0)
        s:SetHotSpot(4, 5)
        local c = s.center
        c.x = 99
        assert(s.center.x == 4, "the centre comes back by value")
        s.center = Point(7, 8)
        assert(s.center.x == 7 and s.center.y == 8)
        s.visible = false
        assert(not s:IsVisible())
        s:Show()
        s.paused = true
        assert(s:IsPaused())
        s:Go()
        assert(not s.paused)
        s.name = "named"
        assert(s:GetName() == "named")
        assert(s:Parent() == root)
        assert(s.blendColor == 0xFFFFFFFF)
        s.blendColor = 0x80FF0000
        assert(s:GetBlendColor() == 0x80FF0000)
        assert(s.blendMode == -1)
        s.hitTestBoundsOnly = true
        assert(s:GetHitTestBoundsOnly())
        assert(s:GetAnimation() == nil and s:GetTexture() == nil)
    )");
    EXPECT_TRUE(root->NeedsSort());
    run("s = nil");
}

TEST_F(SceneScript, ToStringShowsTheAddressForEveryClass)
{
    run("ts_sprite = CreateSprite(); root:Add(ts_sprite)");
    auto* sprite = global<wf::SpriteElement>("ts_sprite");
    // The cast matters because a base class may sit at another address within the object; the text
    // shows the address of the wf::Object part.
    EXPECT_EQ(text("ts_sprite"), "Object " + ph::formatAddress(static_cast<wf::Object*>(sprite)));
    EXPECT_EQ(text("root"), "Object " + ph::formatAddress(static_cast<wf::Object*>(root.get())));
    EXPECT_EQ(text("ts_sprite:Parent()"), text("root"));
    run("assert(string.match(tostring(ts_sprite), '^Object [0-9A-F]+$'))");
}

// Lookups return a base type in C++, yet the script must be able to call sprite methods such as
// SetBlendColor on the result, both from GetChildByName and from Parent.
TEST_F(SceneScript, ReturnedObjectsKeepTheirClass)
{
    run(R"(
        local s = CreateSprite()
        s.name = "kid"
        root:Add(s)
        local found = root:GetChildByName("kid", false)
        found:SetBlendColor(0x11223344)
        assert(found:GetBlendColor() == 0x11223344)
        local child = CreateSprite()
        s:Add(child)
        child:Parent():SetBlendMode(1)
    )");
}

TEST_F(SceneScript, CountsAcrossTheScriptBoundary)
{
    // The class constructor, unlike CreateSprite, leaves the creation reference to the script,
    // which has to call Release.
    run("ct_made = SpriteElement()");
    auto* made = global<wf::SpriteElement>("ct_made");
    EXPECT_EQ(made->GetCount(), 2);  // creation and the script's holder
    run("root:Add(ct_made)");
    EXPECT_EQ(made->GetCount(), 3);
    // Release gives up the creation reference and the collected holder gives up its own, so 3 goes
    // down to 1.
    run("ct_made:Release(); ct_made = nil; collectgarbage()");
    EXPECT_EQ(made->GetCount(), 1);  // the tree's
    {
        // A pool of the test's own stays open across the scripts, so that counts can be read
        // before it drains.
        ph::AutoreleasePool pool;
        runInOpenPool("ct_auto = SpriteElement():Autorelease(); local x = SpriteElement(); ct_same = (x:Autorelease() == x)");
        auto* autoreleased = global<wf::SpriteElement>("ct_auto");
        EXPECT_EQ(autoreleased->GetCount(), 2);  // the holder and the pool's entry
        EXPECT_TRUE(luabind::object_cast<bool>(luabind::globals(L)["ct_same"]));
        runInOpenPool("ct_factory = CreateSprite()");
        // A value from the factory adds no reference, so the script cannot keep the sprite alive
        // by holding it.
        EXPECT_EQ(global<wf::SpriteElement>("ct_factory")->GetCount(), 1);  // the pool's alone
        // One entry each for ct_auto, x and ct_factory.
        EXPECT_EQ(ph::AutoreleasePool::current()->size(), 3u);
    }
    // The factory sprite ended with the pool, so its global may only be cleared now, not used.
    run("ct_auto = nil; ct_factory = nil; collectgarbage()");
}

TEST_F(SceneScript, FactorySpritesLiveOnlyWhenAdded)
{
    // The animation counts the sprites that still hold it.
    ph::Pointer<pr::Animation> probe(new pr::Animation(nullptr, 1, 0, 0, 0, 8, 8));
    // Leaves the local pointer's reference as the only one, so further counts come from sprites.
    probe->Release();
    // Passed as a raw pointer, which adds no reference; the count of 2 below relies on that.
    luabind::globals(L)["probe"] = probe.get();
    run(R"(
        local kept = CreateSprite()
        kept.name = "kept"
        kept:SetAnimation(probe)
        root:Add(kept)
        local lost = CreateSprite()
        lost:SetAnimation(probe)
    )");
    // The sprite that was never added has ended by the time run returns, and its hold on the
    // animation with it.
    EXPECT_EQ(probe->GetCount(), 2);  // ours and the added sprite's; the other sprite is gone
    run("root:GetChildByName('kept', false):Destroy()");
    EXPECT_EQ(probe->GetCount(), 1);
    // The global does not keep the animation alive, so it is cleared before the local pointer
    // goes.
    run("probe = nil");
}

// CreateAnimationByTextureName gives the script a counted value, while the result of
// CreateAnimation belongs to the element alone once it is set.
TEST_F(SceneScript, AnimationFactoriesOwnDifferently)
{
    run(R"(
        af_named = CreateAnimationByTextureName("no-such-texture")
        local holder = CreateSprite()
        holder.name = "holder"
        root:Add(holder)
        holder:SetAnimation(af_named)
        local other = CreateSprite()
        other.name = "other"
        root:Add(other)
        other:SetAnimation(CreateAnimation("no-such-texture", 0, 0, 4, 4, 2, 5))
    )");
    auto* holder = static_cast<wf::SpriteElement*>(root->GetChildByName("holder", false));
    auto* other = static_cast<wf::SpriteElement*>(root->GetChildByName("other", false));
    EXPECT_EQ(holder->GetAnimation()->GetCount(), 2);  // the script value and the element
    EXPECT_EQ(other->GetAnimation()->GetCount(), 1);   // the element alone
    // The script's reference ends only when the value is collected, hence the explicit collection
    // before the count is read again.
    run("af_named = nil; collectgarbage()");
    EXPECT_EQ(holder->GetAnimation()->GetCount(), 1);
}

TEST_F(SceneScript, SpriteColoursAndAnimationSpeed)
{
    // Colour is written as hex text but read as a number, so assigning a.color to itself must
    // fail. Text that is not hex gives 0, and a frame count of 0 is raised to 1. Speed is compared
    // with a tolerance, as floats may not come back exactly.
    run(R"(
        local a = CreateAnimationByTextureName("no-such-texture")
        assert(a:GetColorStr() == "FFFFFFFF")
        a.color = "80ff0000"
        assert(a.color == 0x80FF0000, a.color)
        assert(a:GetColorStr() == "80FF0000")
        a:SetColor("not hex")
        assert(a:GetColor() == 0)
        assert(not pcall(function() a.color = a.color end))
        a.speed = 10
        assert(math.abs(a.speed - 10) < 1e-4)
        a.frames = 0
        assert(a:GetFrames() == 1)
        a:SetHotSpot(3, 4)
        assert(a:GetHotX() == 3 and a:GetHotY() == 4)
        a.mode = 2
        assert(a:GetMode() == 2)
        a:Play()
        assert(a:IsPlaying())
        a:Stop()
        assert(not a:IsPlaying())
        a:SetTextureRect(0, 0, 10, 12)
        assert(a:GetWidth() == 10 and a:GetHeight() == 12)
    )");
}

TEST_F(SceneScript, NilArgumentsAreRefusedOrAccepted)
{
    test::LogCapture cap(0);
    // DoString is called directly here, so the test supplies the pool that the sprite from the
    // factory goes into.
    ph::AutoreleasePool pool;
    EXPECT_TRUE(ScriptEngine::DoString(R"(
        local s = CreateSprite()
        root:Add(s)
        root:Add(nil)
        root:Remove(nil)
        s:LinkTo(nil)
        s:linkWithoutOffset(nil)
        s:AttachTo(nil)
        s:SetAnimation(nil)
        s:Add(root)
        local c = TestClipper()
        c:AssignClippingRect(nil)
        c:Release()
    )")) << cap.joined();
    // One from Add and one from Remove. Of the other calls given nil, just one reports a null
    // element; the rest accept it.
    EXPECT_EQ(cap.count("null child"), 2);
    EXPECT_EQ(cap.count("null element"), 1);
    // Adding the root to its own child would close a loop in the tree, so it is refused.
    EXPECT_EQ(cap.count("descendants"), 1);
    EXPECT_EQ(cap.count("nil is not a clipper"), 1);
    // Only s is left: neither the nil calls nor the refused loop changed the tree.
    EXPECT_EQ(root->GetChildCount(), 1u);
    // A wrong type is a Lua error at the call; no engine code runs.
    EXPECT_FALSE(ScriptEngine::DoString("root:Add(42)"));
    EXPECT_FALSE(ScriptEngine::DoString("CreateSprite():SetX('far')"));
}

// Assigning copies the whole clipping state. The reset turns clipping off in a but keeps its
// rectangle, so b goes from width 5 to 30 and ends up disabled.
TEST_F(SceneScript, ClipperRoundTrip)
{
    run(R"(
        local a = TestClipper()
        local b = TestClipper()
        a:SetClippingRect(1, 2, 30, 40)
        a:ResetClippingRect()
        b:SetClippingRect(5, 5, 5, 5)
        b:AssignClippingRect(a)
        assert(not b:IsClippingEnabled())
        assert(b:ClipWidth() == 30)
        a:Release()
        b:Release()
    )");
}

}  // namespace
