#pragma once
// The common frame of the script suites on the process-wide Lua state.
// Header-only: each suite links the bindings it registers.
#include "framework/lua/LuaHolder.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/Log.h"
#include "framework/ScriptEngine.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace test {

// The engine's Lua state, `Register` run on it the first time only: a second
// registration would add duplicate overloads.
template <void (*Register)(lua_State*)>
lua_State* RegisteredState()
{
    static bool done = false;
    lua_State* L = ScriptEngine::GetState();
    if (!done) {
        done = true;
        Register(L);
    }
    return L;
}

// A fixture for script suites: the state with its stack top noted, chunks run
// with Lua's message on failure, and globals read back. Owns nothing: the
// state is the engine's.
class ScriptTest : public ::testing::Test {
protected:
    // Takes the state and notes its stack top for ExpectBalancedStack.
    void UseState(lua_State* state)
    {
        L = state;
        top = lua_gettop(L);
    }
    void ExpectBalancedStack() const { EXPECT_EQ(lua_gettop(L), top); }

    // Runs a chunk inside a pool of its own, as the engine gives every
    // callback (unless poolPerChunk is off). A failure fails the test with the
    // chunk and what was logged at chunkLogLevel or more severe.
    void run(const std::string& code)
    {
        if (!poolPerChunk)
            return runInOpenPool(code);
        ph::AutoreleasePool pool;
        runInOpenPool(code);
    }
    // The same inside whatever pool is open.
    void runInOpenPool(const std::string& code)
    {
        LogCapture cap(chunkLogLevel == kKeepLogLevel ? gLogLevel : chunkLogLevel);
        EXPECT_TRUE(ScriptEngine::DoString(code.c_str())) << code << "\n" << cap.joined();
    }
    // Runs a chunk that must fail; returns what was logged.
    std::string fail(const std::string& code)
    {
        LogCapture cap(0);
        EXPECT_FALSE(ScriptEngine::DoString(code.c_str())) << code;
        return cap.joined();
    }

    // A global holding an engine object; null when it holds something else.
    template <class T>
    T* global(const char* name)
    {
        return luabind::object_cast<T*>(luabind::globals(L)[name]);
    }
    // What Lua's tostring makes of the expression.
    std::string text(const std::string& expression)
    {
        run("test_text = tostring(" + expression + ")");
        return luabind::object_cast<std::string>(luabind::globals(L)["test_text"]);
    }
    // The expression's number; -12345 when it is not one.
    double number(const std::string& expression)
    {
        run("test_value = " + expression);
        luabind::object v = luabind::globals(L)["test_value"];
        return luabind::type(v) == LUA_TNUMBER ? luabind::object_cast<double>(v) : -12345.0;
    }

    // A global "calls" list that the script's note(s) appends to.
    void StartNotes() { run("calls = {}  function note(s) calls[#calls + 1] = s end"); }
    // The notes so far, comma-separated.
    std::string calls()
    {
        run("callsText = table.concat(calls, ',')");
        return luabind::object_cast<std::string>(luabind::globals(L)["callsText"]);
    }

    static constexpr int kKeepLogLevel = -1;

    lua_State* L = nullptr;
    int top = 0;
    // The log threshold while a chunk runs: lines less severe are not logged
    // at all, so an outer capture misses them. kKeepLogLevel keeps the one in
    // force.
    int chunkLogLevel = 0;
    // Off for suites whose fixture holds the pool the chunks run in.
    bool poolPerChunk = true;
};

}  // namespace test
