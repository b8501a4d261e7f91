#include "framework/lua/LuaHolder.h"

#include "TestBindings.h"

#include "framework/ScriptEngine.h"
#include "framework/ScriptInvocation.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Closing ends the state for the whole process: one test walks through it.
TEST(ScriptCloseTest, CloseReleasesEverythingBeforeTheStateGoesAway)
{
    lua_State* L = ScriptEngine::GetState();
    ASSERT_NE(L, nullptr);
    test::RegisterAll(L);

    // An object held only by its script value dies with the state.
    test::Run("ct_w = Widget('c'); ct_w:Release()");
    // Finalizers that fail at the end: the collection before lua_close runs
    // those of garbage, lua_close those of everything still held.
    test::Run("collectgarbage('stop')\n"
              "class 'CtFailing' (Widget)\n"
              "function CtFailing:__init() Widget.__init(self, 'failing') end\n"
              "function CtFailing:__finalize() error('held finalize boom', 0) end\n"
              "ct_held = {setmetatable({}, {__gc = function() error('held boom', 0) end}), CtFailing()}\n"
              "ct_held[2]:Release()\n"
              "setmetatable({}, {__gc = function() error('garbage boom', 0) end})");
    const int alive = test::Widget::alive;
    ASSERT_GE(alive, 2);

    // Handlers run newest first, while Lua is still usable.
    std::vector<int> order;
    int marker1 = 0, marker2 = 0, marker3 = 0;
    ScriptEngine::AddCloseHandler(&marker1, [&] { order.push_back(10); });  // replaced below
    ScriptEngine::AddCloseHandler(&marker2, [&] {
        order.push_back(2);
        EXPECT_TRUE(ScriptEngine::DoString("ct_ran = true"));
    });
    ScriptEngine::AddCloseHandler(&marker1, [&] { order.push_back(1); });
    ScriptEngine::AddCloseHandler(&marker3, [&] { order.push_back(3); });
    ScriptEngine::RemoveCloseHandler(&marker3);

    // Script callbacks that outlive the state.
    test::Run("function ct_fn() ct_called = true end");
    lua_getglobal(L, "ct_fn");
    ph::Pointer<wf::Invocation> survivor(new wf::ScriptInvocation(wf::LuaRef::FromStack(L, -1)));
    survivor->Release();
    lua_getglobal(L, "ct_fn");
    ph::Pointer<wf::Invocation> named(new wf::ScriptNamedInvocation("ct_fn"));
    named->Release();
    lua_pop(L, 2);

    {
        // Each failing finalizer is logged with its text and the shutdown's
        // prefix, and the closing goes on.
        test::LogCapture closing(4);
        ScriptEngine::Close();
        for (const char* text : {"(garbage boom)", "(held boom)", "(held finalize boom)"})
            EXPECT_EQ(closing.count(std::string("Lua garbage collection error at shutdown:\n"
                                                "error in __gc metamethod ") +
                                    text),
                      1)
                << text << "\n"
                << closing.joined();
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_FALSE(ScriptEngine::IsOpen());
    EXPECT_EQ(ScriptEngine::GetState().GetLuaState(), nullptr);
    EXPECT_EQ(test::Widget::alive, alive - 2);

    // Afterwards nothing reaches Lua and nothing crashes.
    test::LogCapture cap(4);
    survivor->Invoke();
    named->Invoke();
    ScriptEngine::CallGlobal("ct_fn");
    EXPECT_TRUE(cap.lines().empty()) << cap.joined();
    EXPECT_FALSE(ScriptEngine::DoString("x = 1"));
    EXPECT_EQ(cap.count("Lua do string error:"), 1);
    survivor.reset();  // drops its reference without touching the closed state
    named.reset();
    ScriptEngine::Close();  // a second close does nothing
}

}  // namespace
