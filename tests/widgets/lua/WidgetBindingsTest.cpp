// The widgets' and GUI effects' script interface on the process-wide Lua state:
// effects owned by their script value and kept by the elements that list them,
// the bases' methods, properties, factories and a button's click reaching a Lua
// action with the button.
#include "framework/lua/LuaHolder.h"

#include "GuiTestSupport.h"
#include "app/widgets/GUIEffects.h"
#include "app/widgets/SimpleButton.h"
#include "app/widgets/SimpleLabel.h"
#include "app/widgets/SimplePanel.h"
#include "app/widgets/lua/WidgetBindings.h"
#include "foundation/AutoreleasePool.h"
#include "foundation/lua/FoundationBindings.h"
#include "framework/ScriptEngine.h"
#include "game/core/Event.h"
#include "game/core/lua/GameCoreBindings.h"
#include "render/ResourceCache.h"
#include "scene/gui/lua/GUIBindings.h"
#include "scene/lua/SceneBindings.h"
#include "support/LogCapture.h"
#include "support/RenderFixtures.h"
#include "support/lua/SceneScript.h"
#include "support/lua/ScriptTest.h"

#include <gtest/gtest.h>
#include <log4cplus/logger.h>

#include <string>

namespace {

// The button test calls the mouse handlers directly, so the kind given here does not pick which
// one runs, and one constant can stand for both the press and the release.
const wf::InputEvent kEvent(wf::InputEvent::kOther, 0, 0);

// Returns void because ASSERT_TRUE may only be used in such a function. A failed assertion leaves
// this function alone, so the registrations after it are skipped while the caller carries on.
void registerBindings(lua_State* L)
{
    // Order matters: luabind needs a base class known to the state before a class deriving from it
    // is registered, so the scene, element and dispatcher bindings precede the widgets.
    test::RegisterSceneBindings(L);
    RegisterGeometryBindings(L);
    RegisterRenderClipperBindings(L);
    RegisterGUIElementBindings(L);
    RegisterEventDispatcherBindings(L);
    RegisterEventBindings(L);
    ASSERT_TRUE(RegisterGUIEffectBindings(L));
    ASSERT_TRUE(RegisterPulsatingEffectBindings(L));
    ASSERT_TRUE(RegisterMorvaleGUIElementBindings(L));
    ASSERT_TRUE(RegisterSimpleButtonBindings(L));
    ASSERT_TRUE(RegisterSimpleLabelBindings(L));
    ASSERT_TRUE(RegisterSimplePanelBindings(L));
}

// Each test runs a chunk that leaves its results in Lua globals, then checks them from C++ through
// global<T>() for objects and text() for strings. Those globals live in a state shared by the
// process, so TearDown has to clear the ones holding objects.
class WidgetScript : public test::ScriptTest {
protected:
    void SetUp() override
    {
        UseState(test::RegisteredState<registerBindings>());
        poolPerChunk = false;  // chunks run inside the fixture's pool
        // 100 x 400: four 100 x 100 frames.
        test::WritePng(env.Path("strip.png"), 100, 400, [](int, int) { return 0xFFFFFFFFu; });
    }
    void TearDown() override
    {
        // Runs while the pool, cache and render environment still exist, since members are
        // destroyed only after TearDown. A test that stores an object in a further global must
        // clear it here or in its own script, as the panel test does with p2.
        ScriptEngine::DoString("e, w, b, l, p, clicked = nil, nil, nil, nil, nil, nil collectgarbage()");
        CGUIEffectsManager::DestroyInstance();
        ExpectBalancedStack();
    }

    // object_cast throws when the global cannot be converted to a string, so a result the script
    // never set fails the test instead of reading as empty.
    std::string text(const char* name) { return luabind::object_cast<std::string>(luabind::globals(L)[name]); }

    // Members are destroyed in reverse order: the pool lets go of its objects first, while the
    // cache, the render environment and the host scope are still there. Keep the pool last.
    guitest::HostScope scope;
    test::RenderEnv env;
    pr::ResourceCache cache;
    ph::AutoreleasePool pool;
};

}  // namespace

TEST_F(WidgetScript, AConstructedEffectIsOwnedByItsScriptValueAlone)
{
    {
        // Closing this pool before the count is read drops any autoreleased reference, so the 1
        // expected below is the script value's own.
        ph::AutoreleasePool inner;
        run("e = PulsatingEffect(0.2, 1, 2, true)");
    }
    PulsatingEffect* effect = global<PulsatingEffect>("e");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetCount(), 1);
    // The fourth argument, true, reads back as a repeat count of -1. The duration reads back as 1,
    // not 2, so it is the second argument.
    run(R"(
        assert(e:GetRepeatCount() == -1 and e:IsLooped() and not e:IsSuspendTarget())
        assert(math.abs(e:GetDuration() - 1) < 1e-6)
        assert(e:IsFading()) e:SetFading(false) assert(not e:IsFading())
    )");
    // The root logger's level is shared by the process, so it is put back at the end. The checks
    // in between are EXPECT, which do not return early and so cannot skip that.
    const log4cplus::LogLevel saved = log4cplus::Logger::getRoot().getLogLevel();
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::TRACE_LOG_LEVEL);
    {
        test::LogCapture cap(4);
        EXPECT_TRUE(ScriptEngine::DoString("e = nil collectgarbage()"));
        EXPECT_EQ(cap.count("----- GUIEffect["), 1) << cap.joined();
    }
    log4cplus::Logger::getRoot().setLogLevel(saved);
}

TEST_F(WidgetScript, AnElementKeepsItsEffectAfterTheScriptDropsIt)
{
    run(R"(w = CreateSimplePanelSolid("w", 10, 10, 0, 0, 0, 255))");  // lives in the test's pool
    {
        ph::AutoreleasePool inner;
        run(R"(
            e = PulsatingEffect(0.2, 1, 1, false)
            w:SetEffect("InputEvent.Mouse.LeftDown", e)
            e = nil
        )");
    }
    // With the inner pool closed and e set to nil, collecting removes the script's hold, which
    // leaves the element's listener list to keep the effect alive.
    run("collectgarbage()");
    auto* widget = global<SimplePanel>("w");
    ASSERT_NE(widget, nullptr);
    ASSERT_EQ(widget->GetEventListeners("InputEvent.Mouse.LeftDown").size(), 1u);
    auto event = guitest::Make<gf::Event>("InputEvent.Mouse.LeftDown");
    widget->dispatchEvent(event.get());
    EXPECT_EQ(CGUIEffectsManager::Instance()->GetInstanceCount(), 1u);
}

TEST_F(WidgetScript, WidgetsSeeTheMethodsOfBothBasesAndTheirProperties)
{
    run(R"(
        p = CreateSimplePanelSolid("p", 40, 30, 255, 0, 0, 128)
        p:SetBounds(1, 2, 3, 4)                       -- GUIElement
        p:SetXY(5, 6)                                 -- Element
        local event = Event("nobody")
        event:Autorelease()                           -- a script-made event starts at 2
        assert(not p:dispatchEvent(event))            -- EventDispatcher
        p.suspended = true
        assert(p:IsSuspended() and p.suspended)
        p:SetSuspended(false)
        assert(not p.suspended)
    )");
    auto* panel = global<SimplePanel>("p");
    ASSERT_NE(panel, nullptr);
    // SetBounds takes x, y, width and height, so the width is its third value, 3. SetXY came
    // later, hence x is 5 and no longer 1.
    EXPECT_FLOAT_EQ(panel->GetBounds().width(), 3.0f);
    EXPECT_FLOAT_EQ(panel->GetX(), 5.0f);
}

TEST_F(WidgetScript, SolidPanelFactoryTakesAlphaLastAndSetBgColorFirst)
{
    // The factory takes red, green, blue, alpha, while SetBgColor takes alpha first. Both calls
    // therefore give 80FF0000: 128 is 80 in hex and 255 is FF.
    run(R"(
        p = CreateSimplePanelSolid("p", 40, 30, 255, 0, 0, 128)
        p2 = CreateSimplePanelSolid("p2", 1, 1, 0, 0, 0, 0)
        p2:SetBgColor(128, 255, 0, 0)
        same = p:GetBgColor() == p2:GetBgColor()
        colour = string.format("%08X", p:GetBgColor())
        p2 = nil
    )");
    EXPECT_TRUE(luabind::object_cast<bool>(luabind::globals(L)["same"]));
    EXPECT_EQ(text("colour"), "80FF0000");
    auto* panel = global<SimplePanel>("p");
    EXPECT_FLOAT_EQ(panel->GetBounds().width(), 40.0f);
    EXPECT_FLOAT_EQ(panel->GetBounds().height(), 30.0f);
}

TEST_F(WidgetScript, TexturedPanelFactoryFillsAZeroSideFromThePicture)
{
    run(R"(
        p = CreateSimplePanelTextured("p", 0, 20, "strip.png")
        assert(p:GetBgTexture() ~= nil)
    )");
    auto* panel = global<SimplePanel>("p");
    ASSERT_NE(panel, nullptr);
    // The zero width becomes the picture's 100, while the given height of 20 stays as it is and is
    // not scaled towards 400.
    EXPECT_FLOAT_EQ(panel->GetBounds().width(), 100.0f);
    EXPECT_FLOAT_EQ(panel->GetBounds().height(), 20.0f);
    EXPECT_EQ(panel->GetFlags(), SimplePanel::kSolid | SimplePanel::kTextured);
}

TEST_F(WidgetScript, LabelFactoryAndMethods)
{
    run(R"(
            l = CreateSimpleLabel("Hello")
            l:SetTextAlignment("center", "center")
            l:SetTextColor(128, 255, 0, 0)
            l:SetBgColor(1, 2, 3, 4)
            l:SetFont("SystemFont") l:SetFontScale(2) l:SetFontTracking(1) l:SetFontSpacing(1.5) l:SetFontAngle(0.5)
            before = l:GetText() .. "/" .. l.name
            l:SetText("Bye")
            after = l:GetText()
            colours = string.format("%08X %08X", l:GetTextColor(), l:GetBgColor())
        )");
    auto* label = global<SimpleLabel>("l");
    ASSERT_NE(label, nullptr);
    // The label's name comes from the text it was created with, so both halves read Hello.
    EXPECT_EQ(text("before"), "Hello/Hello");
    EXPECT_EQ(text("after"), "Bye");
    EXPECT_EQ(text("colours"), "80FF0000 01020304");
    EXPECT_EQ(label->GetAlignment(), 10u);
}

TEST_F(WidgetScript, ButtonFactoryMethodsAndAClickReachingTheLuaAction)
{
    run(R"(
        b = CreateSimpleButton("b", "strip.png")
        assert(b:GetTexture() ~= nil)
        caption = b:GetCaption():GetText()
        b.hitTestBoundsOnly = true
        assert(b:GetHitTestBoundsOnly())
        b:SetHitTestBoundsOnly(false)
        assert(not b.hitTestBoundsOnly)
        b:SetSwitchMode(true) assert(b:IsSwitch())
        b:SetSwitch(true) assert(b:GetSwitch())
        clicked = ""
        function onClick(button) clicked = button.name .. " " .. tostring(button:GetSwitch()) end
        b:SetAction("onClick")
    )");
    EXPECT_EQ(text("caption"), "caption:b");
    auto* button = global<SimpleButton>("b");
    ASSERT_NE(button, nullptr);
    // The factory splits the 400 pixel strip into four frames stacked vertically, so the button is
    // 400 / 4 = 100 high.
    EXPECT_FLOAT_EQ(button->GetBounds().height(), 100.0f);  // four frames
    // The press has to come before the release. The action's result is read only after both, and
    // it shows that the function received the button itself, with its name and switch state.
    button->OnMouseLeftDown(kEvent);
    EXPECT_TRUE(button->OnMouseLeftUp(kEvent));
    EXPECT_EQ(text("clicked"), "b true");

    run(R"(
        b:SetTexture("strip.png", 0, 0, 0, 0)
        b:attachToMouse() b:detachFromMouse()
    )");
    EXPECT_FLOAT_EQ(button->GetBounds().height(), 400.0f);  // one frame
    EXPECT_FALSE(button->IsAttachedToMouse());
}
