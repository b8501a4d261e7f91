// The GUI's script interface on the process-wide Lua state: action setters in
// both forms, overloads picked by Lua type, properties, factories and their
// lifetimes, inherited methods and argument errors.
#include "framework/lua/LuaHolder.h"

#include "GuiTestSupport.h"
#include "foundation/AutoreleasePool.h"
#include "foundation/lua/FoundationBindings.h"
#include "framework/ScriptEngine.h"
#include "scene/gui/Button.h"
#include "scene/gui/GUIControl.h"
#include "scene/gui/ListView.h"
#include "scene/gui/ProgressBar.h"
#include "scene/gui/TextField.h"
#include "scene/gui/lua/GUIBindings.h"
#include "scene/lua/SceneBindings.h"
#include "support/LogCapture.h"
#include "support/lua/SceneScript.h"
#include "support/lua/ScriptTest.h"

#include <gtest/gtest.h>

#include <string>

using namespace guitest;

namespace {

// Runs Lua chunks against the GUI bindings and checks their effects from both sides. This function
// fills the shared Lua state that the GUIScript fixture selects in SetUp. A typical test creates
// controls in a chunk, fetches them with global() to send events or read C++ state, and reads Lua
// values back with text(); fail() runs chunks that must raise an error. Lua globals outlast a
// single chunk, so later chunks and calls in a test build on earlier ones, while the fixture's
// pool keeps the factories' controls alive between them.
void registerBindings(lua_State* L)
{
    test::RegisterSceneBindings(L);
    RegisterGeometryBindings(L);
    RegisterRenderClipperBindings(L);
    RegisterGUIElementBindings(L);
    RegisterCursorBindings(L);
    RegisterGUIControlBindings(L);
    RegisterScrollViewBindings(L);
    RegisterProgressBarBindings(L);
    RegisterSliderBindings(L);
    RegisterTextFieldBindings(L);
    RegisterListViewBindings(L);
    RegisterButtonBindings(L);
}

// The tests call the handlers directly, so this one neutral event at (0, 0) serves for presses,
// releases and hovering alike.
const wf::InputEvent kEvent(wf::InputEvent::kOther, 0, 0);

class GUIScript : public test::ScriptTest {
protected:
    void SetUp() override
    {
        UseState(test::RegisteredState<registerBindings>());
        poolPerChunk = false;  // chunks run inside the fixture's pool
    }
    void TearDown() override
    {
        // This runs before the fixture's members are destroyed, so whatever the collection
        // finalizes still has its pool and host.
        ScriptEngine::DoString("kept = nil collectgarbage()");
        // A binding or helper that leaves a value on the shared Lua stack fails here, in the test
        // that caused it.
        ExpectBalancedStack();
    }

    void click(wf::GUIControl* c)
    {
        c->OnMouseLeftDown(kEvent);
        c->OnMouseLeftUp(kEvent);
    }

    HostScope scope;
    // Owns what the Create factories return until the test ends. Without it, a pointer fetched by
    // global() after a chunk could already be dangling.
    ph::AutoreleasePool pool;
};

}  // namespace

TEST_F(GUIScript, ActionSettersCallAGlobalOrATargetsMethod)
{
    run(R"(
        calls = {}
        function onClick(c) calls[#calls + 1] = "global " .. c.name end
        handler = { tag = "handler" }
        function handler:onClick(c) calls[#calls + 1] = self.tag .. " " .. c.name end
        button = CreateTextField()
        button.name = "ok"
        kept = button
        assert(button:GetAction() == nil)
        button:SetAction("onClick")
        assert(button:GetAction() ~= nil)
    )");
    auto* control = global<wf::GUIControl>("button");
    ASSERT_NE(control, nullptr);
    click(control);
    // The two-argument form replaces the earlier action instead of adding to it: the next click
    // logs "handler ok" and no second "global ok". The target arrives as self and the control as
    // the first argument.
    run(R"(button:SetAction("onClick", handler))");
    click(control);
    run(R"(
        button:SetRightAction("onClick", handler)
        button:SetActionIn("onClick")
        button:SetActionOut("onClick", handler)
    )");
    // The right press and release together add one entry, then entering and leaving add one each,
    // which makes five with the two left clicks.
    control->OnMouseRightDown(kEvent);
    control->OnMouseRightUp(kEvent);
    control->OnMouseIn(kEvent);
    control->OnMouseOut(kEvent);
    EXPECT_EQ(text("table.concat(calls, ', ')"),
              "global ok, handler ok, handler ok, global ok, handler ok");
}

TEST_F(GUIScript, MissingFunctionIsLoggedAndTheStateStillChanges)
{
    run(R"(
        field = CreateTextField()
        field:SetAction("noSuchFunction")
    )");
    auto* field = global<wf::GUIControl>("field");
    // Capturing starts after SetAction has accepted the unknown name, so the message found below
    // comes from the click, when the function is looked up.
    test::LogCapture cap(0);
    click(field);
    EXPECT_TRUE(cap.contains("noSuchFunction"));
    // The failed call must not cut the release short, or the control would stay pressed.
    EXPECT_EQ(field->GetState() & wf::kGUILeftPressed, 0u);
}

TEST_F(GUIScript, OverloadsFollowTheLuaType)
{
    run(R"(
        field = CreateTextField()
        field:SetAttribute("Font size", 2)
        field:SetAttribute("Font name", "Big")
        list = CreateListView()
        list:AddItem("a", 10)
        list:AddItem("b", 11)
        list:AddItem("11", 12)
        list:SelectItem("11")
        byText = list.selectedPos
        list:SelectItem(11)
        byValue = list.selectedPos
    )");
    auto* field = global<wf::TextField>("field");
    EXPECT_EQ(field->GetNumberAttribute("Font size", 0), 2.0f);
    EXPECT_EQ(field->GetStringAttribute("Font name"), "Big");
    // The text "11" belongs to the item at position 2, while the value 11 belongs to "b" at
    // position 1. Lua readily converts between numbers and numeric strings, so an overload chosen
    // by convertibility instead of type could give the same position twice.
    EXPECT_EQ(text("byText"), "2");
    EXPECT_EQ(text("byValue"), "1");
    EXPECT_EQ(text("list:GetSelectedItem()"), "b");
}

TEST_F(GUIScript, PropertiesReadAndWriteThroughTheirMethods)
{
    // Values are written as properties and mostly read back through getters, so both must reach
    // the same state. The booleans go through tostring because table.concat accepts just strings
    // and numbers.
    run(R"(
        f = CreateTextField()
        f.text = "hello"; f.editable = true; f.maxLength = 4; f.acceptsSeparatorCharacters = false
        f.tag = 7; f.keyEquivalent = 65; f.enabled = false
        p = CreateProgressBar()
        p.value = 2; p.verticalMargin = 3; p.horizontalMargin = -4
        p2 = CreateProgressBar()
        p2.progress = 0.25
        s = CreateSlider()
        s.knobSize = 12; s.continuous = true; s.horizontal = false
        l = CreateListView()
        l:AddItem("x", 1); l:AddItem("y", 2)
        l.selectedPos = 1
        v = CreateScrollView()
        v.scrollStep = 20
        v.contentView = l
        b = CreateButton("b", "")
        b.title = "Go"
        results = table.concat({
            f:GetText(), tostring(f:IsEditable()), f:GetMaxLength(), tostring(f:GetAcceptsSeparatorCharacters()),
            f:GetTag(), f:GetKeyEquivalent(), tostring(f:IsEnabled()),
            p:GetValue(), p:GetVerticalMargin(), p:GetHorizontalMargin(), p2:GetValue(), p2.progress,
            s:GetKnobSize(), tostring(s:IsContinuous()), tostring(s:IsHorizontal()),
            l:GetSelectedPos(), v:GetScrollStep(), tostring(v:GetContentView() == l),
            b:GetTitle(), b:GetCaptionDisable():GetText(), tostring(b:GetHint():GetText() == ""),
        }, " ")
    )");
    // Some results differ from what was assigned or show a side effect: progress value 2 is
    // clamped to 1, the margin -4 is kept, "hello" stays whole under a limit of 4, and the
    // button's title also reaches its disabled caption but not its hint.
    EXPECT_EQ(text("results"), "hello true 4 false 7 65 false 1 3 -4 0.25 0.25 12 true false 1 20 true Go Go true");
}

TEST_F(GUIScript, SliderValueAfterADragAndItsOwnBackground)
{
    run(R"(
        slider = CreateSlider()
        slider:SetRect(0, 0, 200, 20)
        slider.knobSize = 20
        slider:SetBackgroundTexture("no-such-texture")
        kept = slider
    )");
    auto* slider = global<wf::Slider>("slider");
    // The drag needs an up-to-date transform to turn pointer positions into slider positions, and
    // the chunk above does not update it.
    slider->UpdateTransform(1);
    slider->OnMouseLeftDown(kEvent);
    scope.host.MoveMouse(55, 5);
    scope.host.Release();
    // With a knob of 20 the travel is 180 px starting at x = 10, so 55 gives 45 / 180 = 0.25.
    EXPECT_EQ(text("slider.value"), "0.25");
    EXPECT_NE(slider->GetSliderBackground(), nullptr);
    EXPECT_EQ(slider->GetBackground(), nullptr);
}

TEST_F(GUIScript, CursorNameIsReadOnlyAndFactoryRefusesEmptyNames)
{
    ph::Pointer<wf::Cursor> cursor(new wf::Cursor);
    // Drops the creation reference, which leaves the Pointer as the one owner; the Lua global set
    // next is a plain pointer and holds none.
    cursor->Release();
    luabind::globals(L)["cursor"] = cursor.get();
    run(R"(
        cursor.angle = 1.5
        assert(cursor:GetAngle() == 1.5)
        assert(cursor.name == "" and cursor:GetName() == "")
        assert(cursor:GetAnimation() == nil)
        assert(CreateCursorByTextureName("", "x.png") == nil)
        assert(CreateCursorByTextureName("arrow", "") == nil)
    )");
    // Assigning to the read-only property has to raise a Lua error, and the name must be unchanged
    // afterwards.
    fail(R"(cursor.name = "other")");
    EXPECT_EQ(cursor->GetName(), "");
    // The Lua state outlives this test, so the global is cleared before the cursor it points to is
    // destroyed.
    run("cursor = nil");
}

TEST_F(GUIScript, FactoriesAutoreleaseAndTheButtonConstructorKeeps)
{
    wf::TextField* field = nullptr;
    wf::Button* button = nullptr;
    {
        // An inner pool takes the place of the fixture's, so that its end can be observed in the
        // middle of the test.
        ph::AutoreleasePool callback;
        run(R"(
            loose = CreateTextField()
            made = wfButton("made", "")
        )");
        field = global<wf::TextField>("loose");
        button = global<wf::Button>("made");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GetCount(), 1);  // the callback's pool alone
        // Raises the count to 2, so the field survives the end of the pool and its count can still
        // be read.
        field->AddRef();
    }
    EXPECT_EQ(field->GetCount(), 1);  // the pool let go: ours is the last
    field->Release();
    run("loose = nil");
    EXPECT_EQ(button->GetName(), "made");  // the script's value keeps the button
    EXPECT_EQ(button->GetCount(), 2);       // creation and the script's holder
    // Release gives up the creation reference while the script's holder still keeps the button
    // valid. Clearing the global and collecting then drops the holder's reference, the last one.
    run("made:Release() made = nil collectgarbage()");
}

TEST_F(GUIScript, InheritedMethodsOfBothBases)
{
    run(R"(
        list = CreateListView()
        list:SetXY(10, 20)
        list:SetClippingRect(1, 2, 3, 4)
        list:SetRect(0, 0, 30, 40)
        r = list:GetRect()
        element = CreateSprite()
        element:Add(list)
        gui = CreateScrollView()
        gui:Add(CreateTextField())
    )");
    auto* list = global<wf::ListView>("list");
    EXPECT_TRUE(list->IsClippingEnabled());
    EXPECT_EQ(list->GetClippingRect().height, 4);
    // SetRect came after SetXY with an origin of (0, 0), yet the position is still (10, 20): the
    // rectangle does not move the element.
    EXPECT_EQ(list->GetPosition(), ph::Vector<float>(10, 20));
    EXPECT_EQ(text("r.size.x"), "30");
}

TEST_F(GUIScript, WrongArgumentsAreLuaErrors)
{
    run("list = CreateListView()");
    // Each call runs as a chunk of its own, so one error cannot hide the next.
    for (const char* code : {"list:AddItem({}, 1)", "list:SetSelectedPos('x')", "CreateButton(1)",
                             "list:SetAttribute('Font size', {})", "CreateSlider():SetKnobTexture(5, 6)"}) {
        const std::string log = fail(code);
        EXPECT_FALSE(log.empty()) << code;
    }
    // After all those errors the same list and Lua state must still accept a correct call.
    run("list:AddItem('still', 1)");
}
