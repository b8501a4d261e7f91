/*
 * Runs Lua callbacks through the C++ invocation wrappers and checks which ones run, what arguments
 * they see, what gets logged and whether the Lua stack stays level. The fixture defines small Lua
 * callbacks that write their observations into globals. Each test builds an invocation, calls
 * Invoke from C++, then reads those globals back. Other tests cover argument conversion, an
 * invocation released from within its own callback, errors inside nested callbacks, and the
 * factories that pick a wrapper from a Lua value.
 */
#include "framework/lua/LuaHolder.h"

#include "TestBindings.h"

#include "foundation/Geometry.h"
#include "framework/ScriptEngine.h"
#include "framework/ScriptInvocation.h"
#include "framework/lua/ScriptCall.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

class ScriptInvocationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L = ScriptEngine::GetState();
        test::RegisterAll(L);
        // The callbacks record rather than return. select('#', ...) counts nil arguments too, so
        // inv_n is the true argument count and inv_last the final argument; with no arguments the
        // index is 0 and inv_last is nil. The methods take self through the colon, so it is not
        // part of inv_n. Level 0 in error() keeps the source position out of the message, which
        // lets the tests compare whole log lines.
        test::Run("inv_calls = 0\n"
                  "function inv_good(...) inv_calls = inv_calls + 1; inv_n = select('#', ...); inv_last = ({...})[inv_n] end\n"
                  "function inv_bad(...) error('callback failed', 0) end\n"
                  "inv_false = false\n"
                  "inv_obj = {}\n"
                  "function inv_obj:good(...) inv_calls = inv_calls + 1; inv_self = self; inv_n = select('#', ...); inv_last = ({...})[inv_n] end\n"
                  "function inv_obj:bad(...) error('method failed', 0) end");
        // Taken after registration and setup, so TearDown measures only what the test body left on
        // the stack.
        top = lua_gettop(L);
    }
    void TearDown() override { EXPECT_EQ(lua_gettop(L), top); }

    // A reference to the value of a Lua expression.
    wf::LuaRef ref(const std::string& expression)
    {
        // The expression goes through a global because a chunk's result has to be fetched from
        // C++. The next call overwrites inv_tmp, and some tests call ref twice in one constructor
        // call, so the returned reference must stand for the value and not for the global.
        test::Run("inv_tmp = " + expression);
        wf::script::StackGuard guard(L);
        lua_getglobal(L, "inv_tmp");
        return wf::LuaRef::FromStack(L, -1);
    }

    // Borrowed from ScriptEngine; the fixture never closes it.
    lua_State* L = nullptr;
    int top = 0;
};

// The function forms hold a reference to a Lua value and stay silent when it is nil or false. The
// named forms hold a string that is looked up on invocation, so a bad name shows up as a logged
// call error: two lines for a global, one for a method. In both target forms a nil target means no
// call and no log.
enum class Form { kFunction, kFunctionTarget, kNamed, kNamedTarget };
enum class Scenario { kSet, kNil, kFalse, kRaises, kMissing };

struct Row {
    Form form;
    Scenario scenario;
    const char* function;  // expression for function forms, name for named forms
    const char* target;    // expression
    // Expected rise of inv_calls per Invoke. Raising callbacks have 0 because they fail without
    // touching the counter.
    int calls;
    // Lines logged by one Invoke, in order.
    Lines lines;
};

// Every script form against a callback that is set, nil, false, raising or
// missing: whether it runs, and exactly which lines are logged.
const Row kRows[] = {
    {Form::kFunction, Scenario::kSet, "inv_good", nullptr, 1, {}},
    {Form::kFunction, Scenario::kNil, "nil", nullptr, 0, {}},
    {Form::kFunction, Scenario::kFalse, "false", nullptr, 0, {}},
    {Form::kFunction, Scenario::kRaises, "inv_bad", nullptr, 0, {"callback failed"}},
    {Form::kFunction, Scenario::kMissing, "inv_obj.nosuch", nullptr, 0, {}},

    {Form::kFunctionTarget, Scenario::kSet, "inv_good", "inv_obj", 1, {}},
    {Form::kFunctionTarget, Scenario::kNil, "inv_good", "nil", 0, {}},
    {Form::kFunctionTarget, Scenario::kFalse, "false", "inv_obj", 0, {}},
    {Form::kFunctionTarget, Scenario::kRaises, "inv_bad", "inv_obj", 0, {"callback failed"}},
    {Form::kFunctionTarget, Scenario::kMissing, "inv_obj.nosuch", "inv_obj", 0, {}},

    {Form::kNamed, Scenario::kSet, "inv_good", nullptr, 1, {}},
    {Form::kNamed, Scenario::kNil, "inv_nothing", nullptr, 0,
     {"attempt to call a nil value (global 'inv_nothing')", "script call function inv_nothing runtime error"}},
    {Form::kNamed, Scenario::kFalse, "inv_false", nullptr, 0,
     {"attempt to call a boolean value (global 'inv_false')", "script call function inv_false runtime error"}},
    {Form::kNamed, Scenario::kRaises, "inv_bad", nullptr, 0,
     {"callback failed", "script call function inv_bad runtime error"}},
    {Form::kNamed, Scenario::kMissing, "", nullptr, 0,
     {"attempt to call a nil value (global '')", "script call function  runtime error"}},

    {Form::kNamedTarget, Scenario::kSet, "good", "inv_obj", 1, {}},
    {Form::kNamedTarget, Scenario::kNil, "good", "nil", 0, {}},
    {Form::kNamedTarget, Scenario::kFalse, "good", "false", 0, {}},
    {Form::kNamedTarget, Scenario::kRaises, "bad", "inv_obj", 0, {"method failed"}},
    {Form::kNamedTarget, Scenario::kMissing, "nosuch", "inv_obj", 0,
     {"attempt to call a nil value (method 'nosuch')"}},
};

// Crosses each row with both wrapper families, with and without an argument, and expects the same
// calls and log lines from either.
TEST_F(ScriptInvocationTest, EveryFormRunsOrNotAndLogsExactlyOnce)
{
    for (const Row& row : kRows) {
        for (bool withArg : {false, true}) {
            // A null target is shown as "-", since appending a null char pointer to a string is
            // undefined.
            SCOPED_TRACE(std::string(row.function) + " / " + (row.target ? row.target : "-") +
                         (withArg ? " with argument" : ""));
            // Clears the recorded values so that results of an earlier row cannot satisfy this
            // one.
            test::Run("inv_calls = 0; inv_self = nil; inv_n = nil; inv_last = nil");
            // The two families have different Invoke signatures, so each pass fills exactly one of
            // these and leaves the other null.
            ph::Pointer<wf::Invocation> plain;
            ph::Pointer<wf::InvocationArg<float>> arg;
            switch (row.form) {
            case Form::kFunction:
                if (withArg)
                    arg = new wf::ScriptInvocationArg<float>(ref(row.function));
                else
                    plain = new wf::ScriptInvocation(ref(row.function));
                break;
            case Form::kFunctionTarget:
                if (withArg)
                    arg = new wf::ScriptInvocationTargetArg<float>(ref(row.function), ref(row.target));
                else
                    plain = new wf::ScriptInvocationTarget(ref(row.function), ref(row.target));
                break;
            case Form::kNamed:
                if (withArg)
                    arg = new wf::ScriptNamedInvocationArg<float>(row.function);
                else
                    plain = new wf::ScriptNamedInvocation(row.function);
                break;
            case Form::kNamedTarget:
                if (withArg)
                    arg = new wf::ScriptNamedInvocationTargetArg<float>(row.function, ref(row.target));
                else
                    plain = new wf::ScriptNamedInvocationTarget(row.function, ref(row.target));
                break;
            }
            // The object made by new carries a count of its own besides the one the Pointer takes.
            // Dropping it leaves the Pointer as sole holder.
            if (plain)
                plain->Release();
            if (arg)
                arg->Release();

            // Read after construction, so the later comparison covers the two Invoke calls alone.
            const int before = lua_gettop(L);
            test::LogCapture cap(4);
            for (int i = 0; i < 2; ++i) {  // the same lines every time it runs
                if (withArg)
                    arg->Invoke(2.5f);
                else
                    plain->Invoke();
            }
            Lines logged;
            for (const auto& line : cap.lines())
                logged.push_back(line.text);
            // The row's lines repeated once per run: a missing global name gives two lines per
            // call, hence four here.
            Lines expected;
            for (int i = 0; i < 2; ++i)
                expected.insert(expected.end(), row.lines.begin(), row.lines.end());
            EXPECT_EQ(logged, expected);
            EXPECT_EQ(test::Number("inv_calls"), 2 * row.calls);
            EXPECT_EQ(lua_gettop(L), before);
            // GetTarget stays null even for the forms that were given a Lua target.
            EXPECT_EQ(withArg ? arg->GetTarget() : plain->GetTarget(), nullptr);

            // inv_n and inv_last are still nil when the callback did not run, so they are read
            // only for rows that call.
            if (row.calls) {
                // Target forms pass the target first; the argument comes last.
                const bool targetFirst = row.form == Form::kFunctionTarget;
                // For kFunctionTarget with an argument this is 1 + 1 = 2. For kNamedTarget with an
                // argument it is 1, because the target arrives as self.
                EXPECT_EQ(test::Number("inv_n"), (targetFirst ? 1 : 0) + (withArg ? 1 : 0));
                if (withArg) {
                    // 2.5 is exact in both float and double, so plain equality holds.
                    EXPECT_EQ(test::Number("inv_last"), 2.5);
                }
                if (row.form == Form::kNamedTarget) {
                    // rawequal ignores any __eq metamethod and so tests identity; tostring turns
                    // the boolean into something test::String can read.
                    test::Run("inv_is_obj = tostring(rawequal(inv_self, inv_obj))");
                    EXPECT_EQ(test::String("inv_is_obj"), "true");
                }
            }
        }
    }
}

// Arguments reach Lua as luabind converts them: points as "Point", engine
// objects as their class, a script subclass as the very same Lua object.
TEST_F(ScriptInvocationTest, ArgumentsArriveAsTheirScriptTypes)
{
    test::Run("function arg_point(p) arg_x = p.x; arg_y = p.y end\n"
              "function arg_widget(w) arg_name = w and w:GetName() or 'nil' end\n"
              "class 'ArgWidget' (Widget)\n"
              "function ArgWidget:__init(n) Widget.__init(self, n) end\n"
              "arg_sub = ArgWidget('sub'); arg_sub:Release()\n"
              "function arg_same(w) arg_is_same = tostring(rawequal(w, arg_sub)) end");

    ph::Pointer<wf::InvocationArg<ph::Vector<float>>> point(
        new wf::ScriptNamedInvocationArg<ph::Vector<float>>("arg_point"));
    point->Release();
    point->Invoke(ph::Vector<float>(1.5f, -3));
    EXPECT_EQ(test::Number("arg_x"), 1.5);
    EXPECT_EQ(test::Number("arg_y"), -3);

    ph::Pointer<wf::InvocationArg<test::Widget*>> widget(new wf::ScriptNamedInvocationArg<test::Widget*>("arg_widget"));
    widget->Release();
    ph::Pointer<test::Widget> w(new test::Widget("plain"));
    w->Release();
    widget->Invoke(w.get());
    EXPECT_EQ(test::String("arg_name"), "plain");
    // A null pointer arrives as Lua nil. The previous call left "plain" in arg_name, so reading
    // "nil" also proves that the callback ran again.
    widget->Invoke(nullptr);
    EXPECT_EQ(test::String("arg_name"), "nil");
    // Neither call left an extra count on the widget.
    EXPECT_EQ(w->GetCount(), 1);

    luabind::object sub = luabind::globals(L)["arg_sub"];
    // Only the C++ pointer is passed on. The conversion must lead back to the existing Lua object,
    // as a fresh wrapper would fail rawequal.
    test::Widget* raw = luabind::object_cast<test::Widget*>(sub);
    ph::Pointer<wf::InvocationArg<test::Widget*>> same(new wf::ScriptNamedInvocationArg<test::Widget*>("arg_same"));
    same->Release();
    same->Invoke(raw);
    EXPECT_EQ(test::String("arg_is_same"), "true");
}

// A callback may release the last holder of its own invocation.
TEST_F(ScriptInvocationTest, KeepsItselfAliveWhileRunning)
{
    // self_alive is assigned after DropHeld, so it shows that the callback carried on once the
    // outside holder was gone.
    test::held = new wf::ScriptInvocation(ref("function() DropHeld(); self_alive = 'yes' end"));
    test::held->Release();
    test::held->Invoke();
    EXPECT_FALSE(test::held);
    EXPECT_EQ(test::heldCountInsideCallback, 1);
    EXPECT_EQ(test::String("self_alive"), "yes");
}

// A script error deep in a chain of callbacks is contained where it happens:
// the callers above it finish, and the next listener still runs.
TEST_F(ScriptInvocationTest, ErrorDeepInAChainIsContained)
{
    // One run of outer writes '[', then middle writes '<', the listeners add 'a' and 'c' around
    // the failing one, and the callers close with '>' and ']', giving "[<ac>]".
    test::Run("chain = ''");
    std::vector<ph::Pointer<wf::Invocation>> listeners;
    for (const char* code : {"function() chain = chain .. 'a' end", "function() error('deep failure', 0) end",
                             "function() chain = chain .. 'c' end"}) {
        listeners.push_back(new wf::ScriptInvocation(ref(code)));
        listeners.back()->Release();
    }
    // The innermost listener list is run from inside Lua, three levels down.
    ph::Pointer<wf::Invocation> middle(new wf::ScriptInvocation(ref("function() chain = chain .. '<'; RunNested(); chain = chain .. '>' end")));
    middle->Release();
    // Both hooks capture locals by reference and must be set before outer runs.
    test::nested = [&] {
        for (auto& l : listeners)
            l->Invoke();
    };
    ph::Pointer<wf::Invocation> outer(new wf::ScriptInvocation(ref("function() chain = chain .. '['; RunOuter(); chain = chain .. ']' end")));
    outer->Release();
    test::outer = [&] { middle->Invoke(); };

    test::LogCapture cap(4);
    outer->Invoke();
    outer->Invoke();
    EXPECT_EQ(test::String("chain"), "[<ac>][<ac>]");
    EXPECT_EQ(cap.count("deep failure"), 2);
    // Together with the count above, this shows that no caller up the chain logs the error a
    // second time.
    EXPECT_EQ(cap.lines().size(), 2u) << cap.joined();
    // The hooks outlive this test while the locals they refer to do not, so they are cleared
    // before returning.
    test::nested = nullptr;
    test::outer = nullptr;
}

// Bindings build the form from the value a script gave: a name or a function,
// with or without a target.
TEST_F(ScriptInvocationTest, BindingsChooseTheFormFromTheCallbackValue)
{
    struct Case {
        const char* callback;
        const char* target;  // null: no target
        int calls;
    };
    // Both strings are Lua source: "'inv_good'" evaluates to a name, "inv_good" to the function
    // itself. A target of "nil" is a target that was given but is nil, so nothing runs, whereas a
    // null pointer means no target at all and the function runs.
    const Case cases[] = {
        {"'inv_good'", nullptr, 1}, {"inv_good", nullptr, 1}, {"nil", nullptr, 0},
        {"'good'", "inv_obj", 1},   {"inv_good", "inv_obj", 1}, {"inv_good", "nil", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.callback) + " / " + (c.target ? c.target : "-"));
        test::Run(std::string("inv_calls = 0; inv_cb = ") + c.callback + "; inv_tg = " + (c.target ? c.target : "nil"));
        luabind::object cb = luabind::globals(L)["inv_cb"];
        luabind::object tg = luabind::globals(L)["inv_tg"];
        // inv_tg is nil in both of those cases; the choice of overload is what tells them apart.
        ph::Pointer<wf::Invocation> plain(c.target ? wf::NewScriptInvocation(cb, tg) : wf::NewScriptInvocation(cb));
        plain->Release();
        ph::Pointer<wf::InvocationArg<float>> arg(c.target ? wf::NewScriptInvocationArg<float>(cb, tg)
                                                           : wf::NewScriptInvocationArg<float>(cb));
        arg->Release();
        test::LogCapture cap(4);
        plain->Invoke();
        arg->Invoke(1.0f);
        // The plain and the argument wrapper each run once, hence twice the count.
        EXPECT_EQ(test::Number("inv_calls"), 2 * c.calls);
        EXPECT_TRUE(cap.lines().empty()) << cap.joined();
    }
}

TEST_F(ScriptInvocationTest, ValueCallThroughAFunctionReference)
{
    luabind::object twice = luabind::globals(L)["inv_good"];
    // Passes two arguments, so inv_last must be the second one, 2.
    auto r = wf::script::CallFunctionValue(twice, 1, 2);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(test::Number("inv_last"), 2);
}

}  // namespace
