// Finalizers of scripts: a __gc metamethod of a script's table and a class's
// __finalize. Lua runs them from its own collection steps, at whatever
// allocation reaches the end of a cycle, including the engine's allocations
// outside any protected call; there an error of theirs was a Lua panic. Now a
// finalizer's error never leaves the finalizer: it is logged and the engine
// goes on. Lua's rules for finalizers, which scripts may rely on, stay.
#include "framework/lua/LuaHolder.h"

#include "TestBindings.h"

#include "foundation/AutoreleasePool.h"
#include "framework/ScriptEngine.h"
#include "support/EndsInChild.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

class FinalizerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L = ScriptEngine::GetState();
        test::RegisterAll(L);
        ScriptEngine::CollectGarbage();
        top = lua_gettop(L);
    }
    void TearDown() override
    {
        ScriptEngine::CollectGarbage();
        EXPECT_EQ(lua_gettop(L), top);
    }

    // Lets the garbage that `script` leaves pile up, then arranges that the
    // next allocation check anywhere runs one whole collection cycle with its
    // finalizers, as Lua's own steps do at the end of a cycle.
    void leaveGarbageForTheNextStep(const std::string& script)
    {
        ScriptEngine::CollectGarbage();
        lua_gc(L, LUA_GCSTOP, 0);
        test::Run(script);
        savedStepMul = lua_gc(L, LUA_GCSETSTEPMUL, 1000000000);
        lua_gc(L, LUA_GCRESTART, 0);
        // An allocation puts the collector in debt: the next check pays it.
        lua_newtable(L);
        lua_pop(L, 1);
    }
    void restoreCollector() { lua_gc(L, LUA_GCSETSTEPMUL, savedStepMul); }

    // The error lines of `cap` that come from finalizers.
    static Lines finalizerErrors(const test::LogCapture& cap)
    {
        Lines found;
        for (const auto& line : cap.lines())
            if (line.level == 0 && line.text.find("garbage collection error") != std::string::npos)
                found.push_back(line.text);
        return found;
    }

    lua_State* L = nullptr;
    int top = 0;
    int savedStepMul = 200;
};

// Where the engine calls into Lua and allocates (the function's name, a hook's
// name) before its protected call starts.
struct EntryPoint {
    const char* name;
    std::function<void()> call;
    const char* ranGlobal;  // what the called Lua code sets when it runs
};

// Each kind of finalizer that raises, left as garbage for a collection step
// that runs inside an engine call: the error is logged with its text, the
// call goes on, and the process lives. (Before, the step raised outside any
// protected call: "PANIC: unprotected error in call to Lua API" and abort.)
TEST_F(FinalizerTest, AFinalizerErrorInAStepOfTheEnginesOwnIsLoggedAndTheCallGoesOn)
{
    test::Run("class 'FzRaising'\n"
              "function FzRaising:__init() end\n"
              "function FzRaising:__finalize() error('finalize boom', 0) end\n"
              "class 'FzToucher' (Widget)\n"
              "function FzToucher:__init(victim) Widget.__init(self, 'toucher') self.victim = victim end\n"
              "function FzToucher:__finalize() self.victim:GetName() end\n"
              "class 'FzScripted' (Widget)\n"
              "function FzScripted:__init() Widget.__init(self, 'scripted') end\n"
              "function FzScripted:OnUpdate(dt) fz_hook_ran = true return true end\n"
              "function fz_next() fz_next_ran = true end\n"
              "fz_scripted = FzScripted()\n"
              "fz_scripted:Release()");  // the holder's reference is left
    {
        ph::AutoreleasePool pool;
        test::Run("fz_gone = CreateWidget('gone')");  // dies with the pool
    }
    ph::Pointer<test::Widget> scripted(luabind::object_cast<test::Widget*>(luabind::globals(L)["fz_scripted"]));

    struct Garbage {
        const char* name;
        const char* script;
        Lines messages;  // in the order Lua finalizes (newest first)
    };
    const Garbage kinds[] = {
        {"a table's __gc", "setmetatable({}, {__gc = function() error('table boom', 0) end})",
         {"error in __gc metamethod (table boom)"}},
        {"a __gc set after setmetatable",
         "local mt = {__gc = true}\n"
         "setmetatable({}, mt)\n"
         "mt.__gc = function() error('late boom', 0) end",
         {"error in __gc metamethod (late boom)"}},
        {"one metatable for several tables",
         "local mt = {__gc = function(t) error('shared boom ' .. t.n, 0) end}\n"
         "for n = 1, 3 do setmetatable({n = n}, mt) end",
         {"(shared boom 3)", "(shared boom 2)", "(shared boom 1)"}},
        {"debug.setmetatable", "debug.setmetatable({}, {__gc = function() error('debug boom', 0) end})",
         {"error in __gc metamethod (debug boom)"}},
        {"a __gc raising a table", "setmetatable({}, {__gc = function() error({}) end})",
         {"error in __gc metamethod ((error object is a table value))"}},
        {"a class's __finalize", "FzRaising()", {"error in __gc metamethod (finalize boom)"}},
        {"a __finalize touching a dead engine object", "FzToucher(fz_gone):Release()",
         {"Widget:GetName: the widget was destroyed"}},
    };
    const EntryPoint entries[] = {
        {"a global by name", [] { ScriptEngine::CallGlobal("fz_next"); }, "fz_next_ran"},
        {"a hook of a script subclass", [&] { scripted->OnUpdate(0.5f); }, "fz_hook_ran"},
    };
    for (const Garbage& garbage : kinds) {
        for (const EntryPoint& entry : entries) {
            SCOPED_TRACE(std::string(garbage.name) + " collected inside " + entry.name);
            test::Run(std::string(entry.ranGlobal) + " = false");
            const std::string ended = test::InChildThenHere([&] {
                const int alive = test::Widget::alive;
                leaveGarbageForTheNextStep(garbage.script);
                test::LogCapture cap(4);
                entry.call();
                restoreCollector();
                EXPECT_EQ(test::Widget::alive, alive);  // a failed __finalize still frees
                const Lines errors = finalizerErrors(cap);
                ASSERT_EQ(errors.size(), garbage.messages.size()) << cap.joined();
                for (size_t i = 0; i < errors.size(); ++i) {
                    EXPECT_EQ(errors[i].rfind("Lua garbage collection error:\n", 0), 0u) << errors[i];
                    EXPECT_NE(errors[i].find(garbage.messages[i]), std::string::npos) << errors[i];
                }
            });
            EXPECT_EQ(ended, "");
            test::Run(std::string("fz_ran = tostring(") + entry.ranGlobal + ")");
            EXPECT_EQ(test::String("fz_ran"), "true");
        }
    }
    test::Run("fz_scripted = nil fz_gone = nil");
}

}  // namespace

// Lua's rules for finalizers, as scripts see them, after each script and a
// collection (and, for some, a script after that and another collection).
TEST_F(FinalizerTest, LuasRulesForFinalizersHold)
{
    struct Rule {
        const char* name;
        const char* script;  // note(text) adds to what is seen
        const char* after;   // or null
        const char* seen;
    };
    const Rule rules[] = {
        {"each object once, newest first, with itself",
         "local f = function(t) note(t.name) end\n"
         "for _, n in ipairs{'a', 'b', 'c'} do setmetatable({name = n}, {__gc = f}) end",
         nullptr, "c b a"},
        {"the metatable and its __gc read back as the script set them",
         "local f = function() end\n"
         "local mt = {__gc = f}\n"
         "local t = setmetatable({}, mt)\n"
         "note(tostring(getmetatable(t) == mt and rawget(mt, '__gc') == f and mt.__gc == f))",
         nullptr, "true"},
        {"the __gc of the moment of finalization",
         "local mt = {__gc = true}\n"
         "setmetatable({name = 'x'}, mt)\n"
         "mt.__gc = function(t) note('later ' .. t.name) end",
         nullptr, "later x"},
        {"false holds the place as well",
         "local mt = {__gc = false}\n"
         "setmetatable({}, mt)\n"
         "mt.__gc = function() note('from false') end",
         nullptr, "from false"},
        {"a field added after setmetatable marks nothing",
         "local mt = {}\n"
         "setmetatable({}, mt)\n"
         "mt.__gc = function() note('never') end",
         nullptr, ""},
        {"a callable table is not called",
         "setmetatable({}, {__gc = setmetatable({}, {__call = function() note('called') end})})", nullptr, ""},
        {"a metatable taken away before",
         "local t = setmetatable({}, {__gc = function() note('removed') end})\n"
         "setmetatable(t, nil)",
         nullptr, ""},
        {"a metatable replaced: the new one's __gc, once",
         "local t = setmetatable({}, {__gc = function() note('first') end})\n"
         "setmetatable(t, {__gc = function() note('second') end})",
         nullptr, "second"},
        {"a weak value is cleared before the finalizer runs",
         "fz_weak = setmetatable({}, {__mode = 'v'})\n"
         "fz_weak[1] = setmetatable({}, {__gc = function() note(tostring(fz_weak[1])) end})",
         nullptr, "nil"},
        {"brought back by its finalizer, never finalized again",
         "setmetatable({}, {__gc = function(t) note('once') fz_kept = t end})",
         "setmetatable(fz_kept, getmetatable(fz_kept)) fz_kept = nil", "once"},
        {"freed by the collection after its finalizer",
         "fz_seen = setmetatable({}, {__mode = 'k'})\n"
         "fz_seen[setmetatable({}, {__gc = function() end})] = true",
         "note(tostring(next(fz_seen)))", "nil"},
        {"a table that is its own metatable", "local t = {name = 'self'} t.__gc = function(o) note(o.name) end\n"
                                              "setmetatable(t, t)",
         nullptr, "self"},
    };
    for (const Rule& rule : rules) {
        SCOPED_TRACE(rule.name);
        test::Run("fz_seen_text = ''\n"
                  "function note(text) fz_seen_text = fz_seen_text == '' and text or fz_seen_text .. ' ' .. text end");
        test::Run(std::string("do ") + rule.script + " end");
        ScriptEngine::CollectGarbage();
        ScriptEngine::CollectGarbage();
        if (rule.after) {
            test::Run(rule.after);
            ScriptEngine::CollectGarbage();
            ScriptEngine::CollectGarbage();
        }
        EXPECT_EQ(test::String("fz_seen_text"), rule.seen);
    }
    test::Run("fz_weak, fz_seen = nil, nil");
}

// setmetatable and debug.setmetatable answer and fail as Lua's own, except
// that a userdata keeps the metatable it was made with.
TEST_F(FinalizerTest, SetmetatableKeepsItsAnswersAndChecks)
{
    test::Run("fz_widget = Widget('w')\n"
              "fz_locked = setmetatable({}, {__metatable = 'locked'})\n"
              "function fz_try(f)\n"
              "  local ok, v = pcall(f)\n"
              "  return (ok and 'value: ' or 'error: ') .. tostring(v)\n"
              "end");
    struct Call {
        const char* expression;
        const char* outcome;  // what fz_try gives, or the end of its error
    };
    const Call calls[] = {
        {"local t = {} return rawequal(setmetatable(t, {}), t)", "value: true"},
        {"local t = {} return rawequal(setmetatable(t, {__gc = true}), t)", "value: true"},
        {"return select('#', setmetatable({}, nil))", "value: 1"},
        {"return debug.setmetatable(5, nil)", "value: 5"},
        {"return rawequal(debug.setmetatable(fz_locked, nil), fz_locked)", "value: true"},
        {"return setmetatable(1, {})", "bad argument #1 to 'setmetatable' (table expected, got number)"},
        {"return setmetatable({}, 1)", "bad argument #2 to 'setmetatable' (nil or table expected)"},
        {"return setmetatable(fz_widget, {})", "bad argument #1 to 'setmetatable' (table expected, got userdata)"},
        {"return setmetatable(setmetatable({}, {__metatable = 1}), {})", "cannot change a protected metatable"},
        {"return debug.setmetatable({}, 1)", "bad argument #2 to 'setmetatable' (nil or table expected)"},
        {"return debug.setmetatable(fz_widget, {__gc = function() end})",
         "bad argument #1 to 'setmetatable' (a userdata keeps the metatable it was made with)"},
        {"return debug.setmetatable(fz_widget, nil)",
         "bad argument #1 to 'setmetatable' (a userdata keeps the metatable it was made with)"},
        {"return fz_widget:GetName()", "value: w"},
    };
    for (const Call& call : calls) {
        test::Run(std::string("fz_outcome = fz_try(function() ") + call.expression + " end)");
        const std::string outcome = test::String("fz_outcome");
        const std::string expected = call.outcome;
        const bool ends = outcome.size() >= expected.size() &&
                          outcome.compare(outcome.size() - expected.size(), expected.size(), expected) == 0;
        EXPECT_TRUE(ends) << call.expression << ": " << outcome;
    }
    test::Run("fz_widget:Release() fz_widget, fz_locked = nil, nil");
}

// Tables with finalizers cost their memory only while they live: once they
// have gone, the collections after give it all back.
TEST_F(FinalizerTest, MemoryOfFinalizedTablesIsGivenBack)
{
    const auto kilobytes = [this] {
        for (int i = 0; i < 3; ++i)
            ScriptEngine::CollectGarbage();
        return lua_gc(L, LUA_GCCOUNT, 0);
    };
    const int before = kilobytes();
    test::Run("local mt = {__gc = function() fz_finalized = fz_finalized + 1 end}\n"
              "fz_finalized = 0\n"
              "fz_many = {}\n"
              "for i = 1, 20000 do fz_many[i] = setmetatable({}, mt) end");
    const int held = kilobytes();
    test::Run("fz_many = nil");
    const int after = kilobytes();
    EXPECT_EQ(test::Number("fz_finalized"), 20000);
    EXPECT_GT(held - before, 1000);
    EXPECT_LT(after - before, 64) << "held " << held - before << " KiB while the tables lived";
}

// The metatables holding finalizers that run protected (a file's, an engine
// class's) are out of a script's reach: its own finalizer there would run
// unprotected, and a replaced one would free nothing again.
TEST_F(FinalizerTest, ScriptsCannotReachTheFinalizersOfUserdata)
{
    test::Run("fz_file = type(getmetatable(io.stdout))\n"
              "fz_debug = tostring((pcall(debug.getmetatable, io.stdout)))\n"
              "local m = {}\n"
              "fz_table = tostring(debug.getmetatable(setmetatable({}, m)) == m)");
    EXPECT_EQ(test::String("fz_file"), "boolean");
    EXPECT_EQ(test::String("fz_debug"), "false");
    EXPECT_EQ(test::String("fz_table"), "true");
}
