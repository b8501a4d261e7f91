/*
 * Creates timers from Lua scripts and checks from C++ when their callbacks run and with which
 * arguments. The fixture puts a composite in the Lua global root and defines record(), which
 * appends a description of each call to the global table fired. The tests attach timers to root,
 * advance time with frame() and read results back through number() and truth(). Lua globals
 * persist between scripts of one test, so fired has to be emptied, or its earlier entries counted
 * in, before its length is compared.
 */
#include "framework/lua/LuaHolder.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/lua/FoundationBindings.h"
#include "framework/ScriptEngine.h"
#include "framework/app/Timer.h"
#include "framework/app/lua/AppBindings.h"
#include "scene/CompositeObject.h"
#include "scene/lua/SceneBindings.h"
#include "support/LogCapture.h"
#include "support/lua/ScriptTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void registerBindings(lua_State* L)
{
    RegisterRefCounterBindings(L);
    RegisterObjectBindings(L);
    RegisterCompositeObjectBindings(L);
    RegisterTimerBindings(L);
}

class TimerScript : public test::ScriptTest {
protected:
    void SetUp() override
    {
        UseState(test::RegisteredState<registerBindings>());
        root = new wf::CompositeObject;
        // The smart pointer holds a reference of its own, so the one from new is given up here and
        // the fixture is left as the owner.
        root->Release();
        // Lua gets a plain pointer without ownership; the member root keeps the composite alive
        // while scripts use it.
        luabind::globals(L)["root"] = static_cast<wf::CompositeObject*>(root.get());
        // Each call is recorded by what its arguments were, while they are alive:
        // a one-shot timer is gone once it has fired.
        run("fired = {} "
            "function describe(v) if v == t then return 'timer' elseif v == holder then return 'holder' "
            "  else return type(v) end end "
            "function record(...) local call = {} "
            "  for i = 1, select('#', ...) do call[i] = describe((select(i, ...))) end "
            "  fired[#fired + 1] = call end "
            "holder = {} "
            "function holder:onTimer(...) record(self, ...) end");
    }
    void TearDown() override
    {
        // The globals are cleared first so that the collection finds the tables unreferenced. This
        // happens while the member root still holds the composite.
        run("root = nil fired = nil holder = nil");
        ScriptEngine::DoString("collectgarbage()");
    }

    void frame(float dt)
    {
        // The pool closes after CompactChildren(), so whatever the update autoreleases lives to
        // the end of this frame and no longer.
        ph::AutoreleasePool pool;
        root->update(dt);
        root->CompactChildren();
    }
    int number(const std::string& expression)
    {
        // The value travels through a global. object_cast throws if it does not convert, so a nil
        // result is an error and not a zero.
        run("app1_value = " + expression);
        return luabind::object_cast<int>(luabind::globals(L)["app1_value"]);
    }
    bool truth(const std::string& expression)
    {
        // The tail turns nil into false and any other non-boolean value into true, so the cast
        // gets a real boolean. The parentheses keep an "or" inside the expression from regrouping
        // with it.
        run("app1_value = (" + expression + ") and true or false");
        return luabind::object_cast<bool>(luabind::globals(L)["app1_value"]);
    }

    std::string describeCall()
    {
        // The text is empty both when nothing fired and when the first call had no arguments.
        run("app1_text = table.concat(fired[1] or {}, ',')");
        return luabind::object_cast<std::string>(luabind::globals(L)["app1_text"]);
    }

    ph::Pointer<wf::CompositeObject> root;
};

TEST_F(TimerScript, EveryFactoryFormCallsItsCallback)
{
    struct Case {
        const char* create;  // makes global t
        const char* check;   // true when the one call had the expected arguments
    };
    // The rows combine plain or echo timer, callback by name or as a function, and with or without
    // a holder. A holder comes first and the echoed timer last, so the fullest form passes two
    // arguments. With a holder, the name 'onTimer' is looked up as its method.
    const Case cases[] = {
        {"t = CreateTimer(2.0, 'record')", "#fired[1] == 0"},
        {"t = CreateTimer(2.0, 'onTimer', holder)", "#fired[1] == 1 and fired[1][1] == 'holder'"},
        {"t = CreateTimer(2.0, record)", "#fired[1] == 0"},
        {"t = CreateTimer(2.0, record, holder)", "#fired[1] == 1 and fired[1][1] == 'holder'"},
        {"t = CreateEchoTimer(2.0, 'record')", "#fired[1] == 1 and fired[1][1] == 'timer'"},
        {"t = CreateEchoTimer(2.0, 'onTimer', holder)",
         "#fired[1] == 2 and fired[1][1] == 'holder' and fired[1][2] == 'timer'"},
        {"t = CreateEchoTimer(2.0, record)", "#fired[1] == 1 and fired[1][1] == 'timer'"},
        {"t = CreateEchoTimer(2.0, record, holder)",
         "#fired[1] == 2 and fired[1][1] == 'holder' and fired[1][2] == 'timer'"},
    };
    for (const Case& c : cases) {
        // The timer must be stored in t, because describe() recognises it by comparing with that
        // global.
        run("fired = {} " + std::string(c.create) + " t:AttachTo(root)");
        // The 2 s timer is halfway after this frame and due after the next. The later 2 s frame
        // would show a second firing if the timer were still running.
        frame(1.0f);
        EXPECT_EQ(number("#fired"), 0) << c.create;
        frame(1.0f);
        EXPECT_EQ(number("#fired"), 1) << c.create;
        EXPECT_TRUE(truth(c.check)) << c.create << ": " << describeCall();
        frame(2.0f);
        EXPECT_EQ(number("#fired"), 1) << c.create << ": one-shot";
        EXPECT_EQ(root->GetChildCount(), 0u) << c.create << ": left the tree";
        run("t = nil");
    }
}

TEST_F(TimerScript, PropertiesDriveACyclicTimer)
{
    // The echo callback ends the cycle at the third firing.
    run("t = CreateEchoTimer(1.0, function(timer) fired[#fired + 1] = timer.timeToFire "
        "if #fired == 3 then timer.cyclic = false end end) "
        "t.cyclic = true t:AttachTo(root)");
    EXPECT_TRUE(truth("t.cyclic"));
    // With 0.5 s frames the 1 s timer fires in frames 2, 4 and 6. Ten frames would allow five
    // firings, so a count of three shows that clearing cyclic inside the callback took effect.
    for (int i = 0; i < 10; ++i)
        frame(0.5f);
    EXPECT_EQ(number("#fired"), 3);
    EXPECT_EQ(root->GetChildCount(), 0u);

    // fired still holds three entries, so this timer's call becomes the fourth. The times are
    // exact binary fractions, which lets the script compare them with ==.
    run("t = CreateTimer(5, record) t:AttachTo(root) t:SetTimeToFire(0.5)");
    EXPECT_TRUE(truth("t:GetTimeToFire() == 0.5 and t.timeToFire == 0.5"));
    run("t.timeToFire = 0.25");
    // A single 0.25 s frame is enough only if the property replaced the 0.5 s set before it.
    frame(0.25f);
    EXPECT_EQ(number("#fired"), 4);
}

TEST_F(TimerScript, BadCallbacksAreReportedAndHarmless)
{
    test::LogCapture cap(1);
    {
        ph::AutoreleasePool pool;
        // The script must succeed: a bad callback is logged and does not raise a Lua error, so
        // AttachTo() still runs.
        ASSERT_TRUE(ScriptEngine::DoString("t = CreateTimer(0, 42) t:AttachTo(root)"));
    }
    EXPECT_TRUE(cap.contains("CreateTimer: the callback is neither a function nor a function name (number)"))
        << cap.joined();
    // A missing global is the invocation's error, logged at each firing.
    {
        ph::AutoreleasePool pool;
        ASSERT_TRUE(ScriptEngine::DoString("u = CreateTimer(0, 'no_such_function') u:AttachTo(root)"));
    }
    frame(0.1f);
    EXPECT_TRUE(cap.contains("no_such_function")) << cap.joined();
    // Both zero-second timers, t and u, have left the tree although neither had a callback that
    // could run.
    EXPECT_EQ(root->GetChildCount(), 0u);
    // A time that is no number is refused: the timer waits for one.
    {
        ph::AutoreleasePool pool;
        // 0/0 is NaN in Lua, so the timer is created and attached without a usable time.
        ASSERT_TRUE(ScriptEngine::DoString("fired = {} v = CreateTimer(0/0, record) v:AttachTo(root)"));
    }
    frame(0.1f);
    EXPECT_TRUE(cap.contains("Timer: a new timer refuses a time to fire that is not a finite number")) << cap.joined();
    EXPECT_EQ(number("#fired"), 0);
    run("v.timeToFire = 0.25");
    frame(0.25f);
    EXPECT_EQ(number("#fired"), 1);
    run("t = nil u = nil v = nil");
}

}  // namespace
