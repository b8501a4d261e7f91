// The game core's script interfaces on the process's Lua state, with one game
// application (no window) for the whole suite.
#include "framework/lua/LuaHolder.h"

#include "../GameCoreTestSupport.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/lua/FoundationBindings.h"
#include "framework/ScriptEngine.h"
#include "framework/application/Console.h"
#include "framework/application/lua/ApplicationBindings.h"
#include "framework/lua/CallDepthLimit.h"
#include "framework/lua/CallbackNesting.h"
#include "framework/lua/ScriptCall.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/lua/GameCoreBindings.h"
#include "scene/lua/SceneBindings.h"
#include "support/EndsInChild.h"
#include "support/LogCapture.h"
#include "support/lua/GameScript.h"
#include "support/lua/ScriptTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gctest::TestApp;

// A dispatcher that scripts reach through the global "dispatcher".
class TestDispatcher : public ph::RefCounter, public gf::EventDispatcher {};

// Every test shares the one application and the one Lua state, so screens on the stack, script
// classes and globals outlive a test unless something clears them. TearDown empties the stack; a
// script that keeps an engine object in a global has to set that global to nil itself.
class GameCoreScript : public test::ScriptTest {
protected:
    static void SetUpTestSuite()
    {
        lua_State* L = ScriptEngine::GetState();
        // The game core's classes go in first, because luabind needs a base class registered
        // before a class that derives from it, and both classes below name engine bases.
        test::RegisterGameCoreBindings(L);
        using namespace luabind;
        module(L)[
            class_<TestApp, gf::GFApp, ph::Pointer<TestApp>>("TestGFApp"),
            class_<TestDispatcher, bases<ph::RefCounter, gf::EventDispatcher>, ph::Pointer<TestDispatcher>>(
                "TestDispatcher")
                .def(constructor<>())
        ];
        app = new TestApp;
    }
    static void TearDownTestSuite()
    {
        test::CloseGameApp(app);
    }

    void SetUp() override
    {
        UseState(ScriptEngine::GetState());
        StartNotes();
    }
    void TearDown() override
    {
        {
            // The pool has its own block so that whatever is autoreleased during the clear is
            // released at the closing brace, before the collection below runs. Without the block
            // those references would still be held while Lua collects.
            ph::AutoreleasePool pool;
            stack()->Clear();
        }
        run("collectgarbage()");
        ExpectBalancedStack();
    }

    static gf::ScreenStack* stack() { return app->getMainScreenStack(); }


    static TestApp* app;
};

TestApp* GameCoreScript::app = nullptr;

TEST_F(GameCoreScript, ScriptScreenPushedThroughCreateScreenLivesOnTheEngineAlone)
{
    // CreateScreen takes the name of a global function and calls it to build the screen. Push runs
    // Load but not onEnter, so the script calls Enter itself. The variable s is local to the
    // chunk, which leaves no script variable holding the screen once the chunk ends.
    run(R"(
        class 'MenuScreen' (Screen)
        function MenuScreen:__init(name) Screen.__init(self, name) self.tag = "menu" end
        function MenuScreen:Load() note("Load " .. self.tag) return true end
        function MenuScreen:onEnter() note("onEnter") return true end
        function MenuScreen:onLeave() note("onLeave") return true end
        function MenuScreen:onUpdate(dt) note("onUpdate " .. dt) return true end
        function MenuScreen:onKeyDown(key) note("key " .. key) return key == 27 end
        function MenuScreen:onLeftMouseDown(x, y) note("down " .. x .. " " .. y) return true end
        function NewMenuScreen() return MenuScreen("menu") end
        local s = CreateScreen("NewMenuScreen")
        GetApplication():getMainScreenStack():Push(s)
        s:Enter()
    )");
    // Lua runs finalizers in one cycle and frees the finalized objects in a later one, so two full
    // cycles are needed before the screen can be said to have survived.
    run("collectgarbage() collectgarbage()");
    gf::Screen* screen = stack()->Top();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetCount(), 2);  // the stack's entry and the root's child list
    EXPECT_EQ(screen->Parent(), app);

    // The Lua half survives collection: hooks still reach the script.
    screen->update(0.5f);
    // The hook's own answer travels back through OnKeyDown: the script returns key == 27, so 27
    // gives true and 13 gives false. Both keys are still noted, as the note comes before the
    // comparison.
    EXPECT_TRUE(screen->OnKeyDown(wf::InputEvent(wf::InputEvent::kKeyDown, 0, 0, 27)));
    EXPECT_FALSE(screen->OnKeyDown(wf::InputEvent(wf::InputEvent::kKeyDown, 0, 0, 13)));
    EXPECT_TRUE(screen->OnMouseLeftDown(wf::InputEvent(wf::InputEvent::kMouseLeftDown, 7, 9)));
    EXPECT_EQ(calls(), "Load menu,onEnter,onUpdate 0.5,key 27,key 13,down 7 9");

    // The stack hands back the script's own object.
    run("local top = GetApplication():getMainScreenStack():Top()  topTag = top.tag");
    // The field tag was set in __init on the Lua object alone. A new wrapper made around the C++
    // screen would not have it.
    EXPECT_EQ(luabind::object_cast<std::string>(luabind::globals(L)["topTag"]), "menu");

    // Clear runs onLeave here because the screen was entered before. Reading calls() does not
    // empty it, so the expected text repeats the earlier notes and adds one at the end.
    ph::AutoreleasePool pool;
    stack()->Clear();
    EXPECT_EQ(calls(), "Load menu,onEnter,onUpdate 0.5,key 27,key 13,down 7 9,onLeave");
}

TEST_F(GameCoreScript, ScriptClassWithoutHooksGetsTheEngineDefaults)
{
    run(R"(
        class 'Plain' (Screen)
        function Plain:__init(name) Screen.__init(self, name) end
        plain = Plain("plain")
        plain:Autorelease()
        GetApplication():getMainScreenStack():Push(plain)
    )");
    gf::ScriptedScreen* s = stack()->Top() ? dynamic_cast<gf::ScriptedScreen*>(stack()->Top()) : nullptr;
    ASSERT_NE(s, nullptr);  // Load answered true
    struct Case {
        const char* hook;
        bool answer;
        bool expected;
    };
    // The hooks run here, while the array is being built, and a braced list is evaluated from left
    // to right. The input hooks default to false, so the event counts as not handled; the others
    // default to true, so loading, entering, leaving and updating go on.
    const Case cases[] = {
        {"onUpdate", s->onUpdate(0.1f), true},
        {"onLeftMouseDown", s->onLeftMouseDown(1, 2), false},
        {"onLeftMouseUp", s->onLeftMouseUp(1, 2), false},
        {"onRightMouseDown", s->onRightMouseDown(1, 2), false},
        {"onRightMouseUp", s->onRightMouseUp(1, 2), false},
        {"onKeyDown", s->onKeyDown(27), false},
        {"onKeyUp", s->onKeyUp(27), false},
        {"onEnter", s->onEnter(), true},
        {"onLeave", s->onLeave(), true},
        {"Load", s->Load(), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.answer, c.expected) << c.hook;

    // The fade begins fully transparent. No update of the application runs before the next check,
    // so the opacity is still exactly 0.
    s->FadeIn();  // the engine fade
    EXPECT_FLOAT_EQ(s->GetOpacity(), 0.0f);
    s->Unload();  // a pop from its stack
    EXPECT_EQ(stack()->GetSize(), 0u);
    EXPECT_EQ(s->ScreenStackLink(), nullptr);
    // The global is dropped last, after the final read through s.
    run("plain = nil");
}

TEST_F(GameCoreScript, ScriptFadeOutUnloadsThroughTheScriptAndLeavesAQuarterSecondLater)
{
    // The screen is stopped before FadeOut to show that the fade sets it running again: a stopped
    // screen gets no updates, so its fade would never advance. The notes read Unload from the
    // override, true for the empty stack, then false for IsPaused.
    run(R"(
        class 'Leaving' (Screen)
        function Leaving:__init(name) Screen.__init(self, name) end
        function Leaving:Unload() note("Unload") Screen.Unload(self) end
        local s = Leaving("leaving")
        s:Autorelease()
        GetApplication():getMainScreenStack():Push(s)
        s:Stop()
        s:FadeOut()
        note(tostring(GetApplication():getMainScreenStack():Top() == nil))
        note(tostring(s:IsPaused()))
    )");
    run("collectgarbage() collectgarbage()");
    ASSERT_EQ(app->GetChildCount() > 0, true);
    gf::Screen* screen = nullptr;
    // The screen has left the stack, so it can only be found among the root's children. A slot in
    // that list may be empty, hence the null test before the name is read.
    for (size_t i = 0; i < app->GetChildCount(); ++i) {
        if (wf::Object* child = app->GetChildAt(i); child && child->GetName() == "leaving")
            screen = dynamic_cast<gf::Screen*>(child);
    }
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetCount(), 1);  // the root's child list alone
    {
        ph::AutoreleasePool pool;
        // The fade lasts 0.25 s, so 0.125 s brings the opacity to 1 - 0.125 / 0.25 = 0.5, and the
        // second equal step ends it. Both steps are exact in binary, so no rounding leaves the
        // fade just short of its end.
        app->update(0.125f);
        EXPECT_NEAR(screen->GetOpacity(), 0.5f, 1e-6);
        app->update(0.125f);
    }
    EXPECT_EQ(calls(), "Unload,true,false");
    // The finished fade may have destroyed the screen, so the pointer must not be used from here
    // on. The check goes by name over the children that remain.
    app->CompactChildren();
    for (size_t i = 0; i < app->GetChildCount(); ++i) {
        wf::Object* child = app->GetChildAt(i);
        EXPECT_TRUE(!child || child->GetName() != "leaving");
    }
}

TEST_F(GameCoreScript, HookErrorsAreLoggedAndGiveTheSafeAnswer)
{
    // Three hooks raise, while onKeyDown fails in another way: it returns a string where a boolean
    // is expected.
    run(R"(
        class 'Broken' (Screen)
        function Broken:__init(name) Screen.__init(self, name) end
        function Broken:Load() error("load failed") end
        function Broken:onUpdate(dt) error("update failed") end
        function Broken:onKeyDown(key) return "yes" end
        function Broken:onEnter() error("enter failed") end
        broken = Broken("broken")
        broken:Autorelease()
    )");
    gf::ScriptedScreen* s = global<gf::ScriptedScreen>("broken");
    // The capture has to start before the push, since the push is what runs the failing Load.
    test::LogCapture cap(0);
    stack()->Push(s);
    EXPECT_EQ(stack()->GetSize(), 0u);  // a failing Load pushes nothing
    EXPECT_TRUE(cap.contains("load failed"));
    // Many rounds show two things: no repeated error is swallowed, and nothing piles up on the Lua
    // stack. A single slot left behind by each failure would put the stack 1000 above its starting
    // top.
    for (int i = 0; i < 1000; ++i)
        s->update(0.01f);
    EXPECT_EQ(cap.count("update failed"), 1000);
    EXPECT_EQ(lua_gettop(L), top);
    // A string is true in a Lua condition, yet the hook does not take it as a yes: it answers
    // false and the log names the hook.
    EXPECT_FALSE(s->onKeyDown(27));
    EXPECT_TRUE(cap.contains("onKeyDown"));
    EXPECT_FALSE(s->Enter());
    EXPECT_TRUE(cap.contains("enter failed"));
    run("broken = nil");
}

// A debug hook that raises on calls lands in every step of a hook's call, the
// lookup of the script's method included: each is a logged error naming the
// hook and the screen, the hook answers its safe value, and nothing panics.
TEST_F(GameCoreScript, ARaisingCallHookIsAHookErrorNamingTheHookAndTheScreen)
{
    run(R"(
        class 'Hooked' (Screen)
        function Hooked:__init(name) Screen.__init(self, name) end
        function Hooked:onKeyDown(key) note("key") return true end
        function Hooked:onEnter() return true end
        hooked = Hooked("hooked")
        hooked:Autorelease()
    )");
    gf::ScriptedScreen* s = global<gf::ScriptedScreen>("hooked");
    ASSERT_NE(s, nullptr);
    const std::string ended = test::InChildThenHere([&] {
        // The step at which the error strikes changes with this number. At 1 the first call
        // already raises; at 4 three calls pass before the fourth does, so the error can land
        // deeper inside a hook or in the next one.
        for (int every = 1; every <= 4; ++every) {
            SCOPED_TRACE(every);
            // Level 0 keeps Lua from putting a source position before the message, so the log line
            // can be matched as one fixed text. The mask 'c' makes the hook fire on calls only.
            run("local n = 0 debug.sethook(function() n = n + 1 if n % " + std::to_string(every) +
                " == 0 then error('the hook says no', 0) end end, 'c')");
            test::LogCapture cap(0);
            int keys = 0;
            int enters = 0;
            for (int i = 0; i < 12; ++i) {
                keys += s->onKeyDown(27) ? 1 : 0;
                enters += s->onEnter() ? 1 : 0;
                s->onUpdate(0.1f);  // the engine default
            }
            // A Lua thread has a single debug hook, so setting this one also removes the raising
            // one. It has to happen before the checks, which must not be hit by the error
            // themselves.
            wf::script::LimitCallDepth(L);  // the engine's own hook again
            auto failures = [&](const char* hook) {
                return cap.count(std::string("script hook ") + hook +
                                 " of screen \"hooked\" failed: the hook says no");
            };
            // Each failure is one line naming its hook, and the hook answered
            // its safe value (false) for it.
            EXPECT_GT(failures("onKeyDown"), 0);
            // Each of the 12 calls must end either as a true answer or as one logged failure. A
            // false answer without a line, or two lines for one call, would break the sum.
            EXPECT_EQ(keys + failures("onKeyDown"), 12);
            EXPECT_EQ(enters + failures("onEnter"), 12);
            // The answer of onUpdate is not counted above, but its failures are logged too and
            // belong in the total. Equality proves that no other line was written.
            EXPECT_EQ(int(cap.lines().size()), failures("onKeyDown") + failures("onEnter") + failures("onUpdate"))
                << cap.joined();
            EXPECT_EQ(lua_gettop(L), top);
        }
    });
    EXPECT_EQ(ended, "");
    run("debug.sethook() hooked = nil");
}

// "CreateScreen" answers nil for nil; a function that fails, is missing or
// answers with anything but a scripted screen raises an error the script can
// catch, and the log has the reason too.
TEST_F(GameCoreScript, CreateScreenRaisesForAnythingButAScreenOrNil)
{
    // The wrong answers differ in kind: a plain number, a plain table, and an engine object that
    // is bound to Lua but is not a screen.
    run(R"(
        function NoScreen() return nil end
        function NumberScreen() return 5 end
        function TableScreen() return {} end
        function StackScreen() return GetApplication():getMainScreenStack() end
        function FailingScreen() error("cannot build", 0) end
    )");
    struct Case {
        const char* name;
        const char* error;  // empty: no error, the answer is nil
        const char* logged;
    };
    const Case cases[] = {
        {"NoScreen", "", ""},
        {"NumberScreen", "CreateScreen: NumberScreen did not return a screen", "did not return a screen"},
        {"TableScreen", "CreateScreen: TableScreen did not return a screen", "did not return a screen"},
        {"StackScreen", "CreateScreen: StackScreen did not return a screen", "did not return a screen"},
        {"FailingScreen", "CreateScreen: FailingScreen failed: cannot build", "cannot build"},
        {"NoSuchFunction", "CreateScreen: NoSuchFunction failed: attempt to call a nil value",
         "attempt to call a nil value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture cap(0);
        // The answer is either nil or an error message, and tostring turns both into a string that
        // the cast below can read. A nil answer therefore arrives as the text "nil".
        run(std::string("cs_ok, cs_answer = pcall(CreateScreen, '") + c.name + "')\n"
            "cs_answer = tostring(cs_answer)");
        // The first character of an empty string is its terminating zero, so an empty error text
        // means that no error is expected.
        const bool raised = *c.error != 0;
        EXPECT_EQ(luabind::object_cast<bool>(luabind::globals(L)["cs_ok"]), !raised);
        const std::string answer = luabind::object_cast<std::string>(luabind::globals(L)["cs_answer"]);
        if (raised) {
            EXPECT_NE(answer.find(c.error), std::string::npos) << answer;
            EXPECT_TRUE(cap.contains(c.logged)) << cap.joined();
        } else {
            EXPECT_EQ(answer, "nil");
            EXPECT_TRUE(cap.lines().empty()) << cap.joined();
        }
    }
}

TEST_F(GameCoreScript, StackMethodsFromScripts)
{
    // PushPause with false leaves a running under b, which gives the first false. Later
    // stopAllScreens(true) stops both screens, and Pop resumes the new top, so a is no longer
    // paused although nothing resumed it by name.
    run(R"(
        local stack = GetApplication():getMainScreenStack()
        a = Screen("a") a:Autorelease()
        b = Screen("b") b:Autorelease()
        stack:Push(a)
        stack:PushPause(b, false)
        note(tostring(a:IsPaused()))
        note(tostring(stack:Top() == b))
        note(tostring(stack:GetRoot() == GetApplication()))
        note(tostring(b:GetScreenStack() ~= nil))
        stack:stopAllScreens(true)
        note(tostring(b:IsPaused()))
        stack:Pop()
        note(tostring(stack:Top() == a))
        note(tostring(a:IsPaused()))
        stack:Clear()
        note(tostring(stack:Top() == nil))
        a = nil b = nil
    )");
    EXPECT_EQ(calls(), "false,true,true,true,true,true,false,true");
}

TEST_F(GameCoreScript, ScriptEventsReachListenersAsThemselvesAndCanStop)
{
    ph::Pointer<TestDispatcher> dispatcher(new TestDispatcher);
    // A new object starts with a count of one and the pointer adds its own. Releasing the first
    // leaves the pointer as sole owner; the listeners and the event in these tests are handled the
    // same way.
    dispatcher->Release();
    luabind::globals(L)["dispatcher"] = dispatcher.get();
    // The field power exists only on the script's object, so reading it in the listener shows that
    // the event arrives as itself and not as a bare Event. Stop(true) then keeps the second
    // listener from being called.
    run(R"(
        class 'HitEvent' (Event)
        function HitEvent:__init(power) Event.__init(self, "hit") self.power = power end
        function first(e) note("first " .. e.power .. " " .. e.type .. " " .. tostring(e.origin == dispatcher)) e:Stop(true) end
        function second(e) note("second") end
    )");
    {
        ph::AutoreleasePool pool;
        luabind::object first = luabind::globals(L)["first"];
        luabind::object second = luabind::globals(L)["second"];
        ph::Pointer<gf::EventListener> a(wf::NewScriptInvocationArg<gf::Event*>(first));
        a->Release();
        ph::Pointer<gf::EventListener> b(wf::NewScriptInvocationArg<gf::Event*>(second));
        b->Release();
        // The local pointers end with this block, while the dispatch comes after it, so from then
        // on the listeners live through the dispatcher.
        dispatcher->addEventListener("hit", a.get());
        dispatcher->addEventListener("hit", b.get());
    }
    // The event is read again after its dispatch, when its phase is back at 0 both as method and
    // as property. The event of type "nobody" has no listener, so its dispatch answers false.
    run(R"(
        local e = HitEvent(3)
        e:Autorelease()
        handled = dispatcher:dispatchEvent(e)
        note(tostring(e:IsStopped()) .. " " .. e:GetPhase() .. " " .. e.phase)
        local nobody = Event("nobody") nobody:Autorelease()
        missed = dispatcher:dispatchEvent(nobody)
    )");
    run("collectgarbage()");
    EXPECT_EQ(calls(), "first 3 hit true,true 0 0");
    EXPECT_TRUE(luabind::object_cast<bool>(luabind::globals(L)["handled"]));
    EXPECT_FALSE(luabind::object_cast<bool>(luabind::globals(L)["missed"]));
    run("dispatcher = nil");
}

TEST_F(GameCoreScript, GameApplicationFromScripts)
{
    // Nothing moves the mouse afterwards, so both tracking methods are given this position.
    app->SetMouse(3, 4);
    // The order of the notes matters: trackMouse calls the move method before it returns, so "move
    // 3 4" stands ahead of "tracking". The first stop calls the end method and the second finds
    // nothing to stop, so there is one "finish".
    run(R"(
        local app = GetApplication()
        note(tostring(app:getMainScreenStack() ~= nil))
        note(tostring(app:getCursorByName("hand") == nil))
        app:SetCursorDisplayMode(1)
        note(app:GetCursorDisplayMode())
        app:SetCursorVisible(false)
        note(tostring(app:GetCursorVisible()))
        app:SetCursorDisplayMode(2)
        app:SetCursorVisible(true)
        local tracker = {}
        function tracker:move(p) note("move " .. p.x .. " " .. p.y) end
        function tracker:finish(p) note("finish " .. p.x .. " " .. p.y) end
        trackMouse("move", "finish", tracker)
        note("tracking")
        stopMouseTracking()
        stopMouseTracking()
    )");
    EXPECT_EQ(calls(), "true,true,1,false,move 3 4,tracking,finish 3 4");
    EXPECT_FALSE(app->IsTrackingMouse());
}

// A tracking target whose methods cannot be called is refused once, at the
// call, naming what is wrong; tracking does not start.
TEST_F(GameCoreScript, TrackMouseRefusesATargetWithoutItsMethods)
{
    struct Case {
        const char* target;
        const char* error;
    };
    // Each target is Lua source that is pasted into the call. A member that is not callable, such
    // as finish = 3, counts as missing, and an error raised by __index during the lookup is quoted
    // in brackets instead of replacing the message.
    const Case cases[] = {
        {"5", "trackMouse: the target is a number, not an object with the methods 'move' and 'finish'"},
        {"nil", "trackMouse: the target is nil, not an object with the methods 'move' and 'finish'"},
        {"'move'", "trackMouse: the target is a string, not an object with the methods 'move' and 'finish'"},
        {"{}", "trackMouse: the target has no method 'move' and 'finish'"},
        {"{move = function() end, finish = 3}", "trackMouse: the target has no method 'finish'"},
        {"setmetatable({}, {__index = function(t, k) error('no field ' .. k, 0) end})",
         "trackMouse: the target has no method 'move' (no field move) and 'finish' (no field finish)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        test::LogCapture cap(0);
        run(std::string("ok, message = pcall(trackMouse, 'move', 'finish', ") + c.target + ")");
        EXPECT_EQ(text("ok"), "false");
        EXPECT_NE(text("message").find(c.error), std::string::npos) << text("message");
        EXPECT_FALSE(app->IsTrackingMouse());
        // The refusal reaches the script as an error and is not logged as well.
        EXPECT_EQ(cap.joined(), "");
    }
}

// An end method that stops the tracking again recurses through the engine: the
// recursion stops at the nesting limit with one line naming the method and the
// function it came back through, and tracking ends.
TEST_F(GameCoreScript, AnEndMethodStoppingTheTrackingAgainIsNamed)
{
    run(R"(
        tracker = {ends = 0}
        function tracker:move(p) end
        function tracker:finish(p) self.ends = self.ends + 1 stopMouseTracking() end
        trackMouse("move", "finish", tracker)
    )");
    test::LogCapture cap(0);
    run("stopMouseTracking()");
    EXPECT_EQ(cap.count("script callback finish not called: it re-entered itself through stopMouseTracking " +
                        std::to_string(wf::script::kMaxCallbackNesting) + " times (callbacks nest at most " +
                        std::to_string(wf::script::kMaxCallbackNesting) + " deep)"),
              1)
        << cap.joined();
    EXPECT_EQ(int(cap.lines().size()), 1) << cap.joined();
    // The end method runs as often as the limit allows, and the next call is the one refused and
    // logged. With a limit of 3 it would run three times and the fourth attempt would write the
    // line.
    EXPECT_EQ(number("tracker.ends"), wf::script::kMaxCallbackNesting);
    EXPECT_FALSE(app->IsTrackingMouse());
    EXPECT_EQ(lua_gettop(L), top);
    run("tracker = nil");
}

TEST_F(GameCoreScript, EngineEventPassedOnByAScriptListener)
{
    ph::Pointer<TestDispatcher> first(new TestDispatcher);
    first->Release();
    ph::Pointer<TestDispatcher> second(new TestDispatcher);
    second->Release();
    luabind::globals(L)["second"] = second.get();
    // The first listener dispatches the same event again while its own dispatch is still under
    // way. Inside that inner dispatch the origin must be the second dispatcher.
    run(R"(
        function passOn(e) note("first " .. e:GetType()) note(tostring(second:dispatchEvent(e))) end
        function atSecond(e) note("second " .. tostring(e:GetOrigin() == second)) end
    )");
    ph::AutoreleasePool pool;
    ph::Pointer<gf::EventListener> a(wf::NewScriptInvocationArg<gf::Event*>(luabind::globals(L)["passOn"]));
    a->Release();
    ph::Pointer<gf::EventListener> b(wf::NewScriptInvocationArg<gf::Event*>(luabind::globals(L)["atSecond"]));
    b->Release();
    first->addEventListener("InputEvent.Mouse.LeftDown", a.get());
    second->addEventListener("InputEvent.Mouse.LeftDown", b.get());
    ph::Pointer<gf::Event> event(new gf::Event("InputEvent.Mouse.LeftDown"));
    event->Release();
    EXPECT_TRUE(first->dispatchEvent(event.get()));
    EXPECT_EQ(calls(), "first InputEvent.Mouse.LeftDown,second true,true");
    // The pool has not drained yet, so a reference merely waiting for release would show up here
    // too. A count of 1 means the local pointer is the only owner left.
    EXPECT_EQ(event->GetCount(), 1);
    run("second = nil");
}

}  // namespace
