// Costs of the script boundary, in nanoseconds per call, median of several runs:
// the engine calling Lua through invocations, Lua calling the engine through a
// bound method and the "Point" constructor, setmetatable as class systems call
// it and objects with finalizers made and collected, and a failing script call
// (an ordinary error against a runaway recursion, each followed by the full
// collection every frame makes). Prints figures; no pass or fail.
#include "framework/lua/LuaHolder.h"

#include "foundation/Log.h"
#include "foundation/lua/FoundationBindings.h"
#include "framework/ScriptEngine.h"
#include "framework/ScriptInvocation.h"
#include "framework/lua/ScriptCall.h"

#include <log4cplus/initializer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// A counted engine object with a bound getter and a two-number setter.
class Probe : public ph::RefCounter {
public:
    float GetValue() const { return value_; }
    void SetXY(float x, float y) { value_ = x + y; }

private:
    float value_ = 1.5f;
};

// Calls on it reach the methods bound on its base class through luabind's casts.
class ProbeChild : public Probe {
};

constexpr int kRuns = 7;

double medianNs(long iterations, const std::function<void()>& run)
{
    std::vector<double> perCall;
    for (int r = 0; r < kRuns; ++r) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const auto end = std::chrono::steady_clock::now();
        perCall.push_back(std::chrono::duration<double, std::nano>(end - start).count() / double(iterations));
    }
    std::sort(perCall.begin(), perCall.end());
    return perCall[kRuns / 2];
}

wf::LuaRef global(lua_State* L, const char* name)
{
    wf::script::StackGuard guard(L);
    lua_getglobal(L, name);
    return wf::LuaRef::FromStack(L, -1);
}

// Time of a Lua loop of `n` iterations running `body`, less the empty loop;
// `o` is the global `object` made local.
double luaLoopNs(long n, const std::string& body, const std::string& object = "bench_probe")
{
    const std::string loop = "local o, N = " + object + ", " + std::to_string(n) + " for i = 1, N do ";
    const std::string withBody = loop + body + " end";
    const std::string empty = loop + " end";
    const double full = medianNs(n, [&] { ScriptEngine::DoString(withBody.c_str()); });
    const double base = medianNs(n, [&] { ScriptEngine::DoString(empty.c_str()); });
    return full - base;
}

}  // namespace

int main()
{
    log4cplus::Initializer logging;
    lua_State* L = ScriptEngine::GetState();
    RegisterRefCounterBindings(L);
    RegisterGeometryBindings(L);
    luabind::module(L)[luabind::class_<Probe, ph::RefCounter, ph::Pointer<Probe>>("Probe")
                           .def(luabind::constructor<>())
                           .def("GetValue", &Probe::GetValue)
                           .def("SetXY", &Probe::SetXY),
                       luabind::class_<ProbeChild, Probe, ph::Pointer<ProbeChild>>("ProbeChild")
                           .def(luabind::constructor<>())];
    ScriptEngine::DoString("bench_calls = 0\n"
                           "function bench_fn() bench_calls = bench_calls + 1 end\n"
                           "bench_obj = {}\n"
                           "function bench_obj:step(dt) bench_calls = bench_calls + dt end\n"
                           "bench_probe = Probe(); bench_probe:Release()\n"
                           "bench_child = ProbeChild(); bench_child:Release()");

    const long calls = 1000000;
    {
        ph::Pointer<wf::Invocation> fn(new wf::ScriptInvocation(global(L, "bench_fn")));
        fn->Release();
        ph::Pointer<wf::Invocation> named(new wf::ScriptNamedInvocation("bench_fn"));
        named->Release();
        ph::Pointer<wf::InvocationArg<float>> method(
            new wf::ScriptNamedInvocationTargetArg<float>("step", global(L, "bench_obj")));
        method->Release();

        std::printf("engine -> Lua (ns per call, median of %d runs of %ld calls)\n", kRuns, calls);
        std::printf("  function invocation          %8.1f\n", medianNs(calls, [&] {
                        for (long i = 0; i < calls; ++i)
                            fn->Invoke();
                    }));
        std::printf("  named global invocation      %8.1f\n", medianNs(calls, [&] {
                        for (long i = 0; i < calls; ++i)
                            named->Invoke();
                    }));
        std::printf("  method invocation, float arg %8.1f\n", medianNs(calls, [&] {
                        for (long i = 0; i < calls; ++i)
                            method->Invoke(0.5f);
                    }));
    }

    std::printf("Lua -> engine (ns per call, loop overhead removed)\n");
    std::printf("  bound getter o:GetValue()    %8.1f\n", luaLoopNs(calls, "local v = o:GetValue()"));
    std::printf("  bound setter o:SetXY(x, y)   %8.1f\n", luaLoopNs(calls, "o:SetXY(i, 2)"));
    std::printf("  the same on a derived object %8.1f\n", luaLoopNs(calls, "o:SetXY(i, 2)", "bench_child"));
    std::printf("  Point(x, y) construction     %8.1f\n", luaLoopNs(calls, "local p = Point(i, i)"));

    ScriptEngine::DoString("bench_class = {__index = {}}\n"
                           "bench_gc = {__gc = function(t) bench_calls = bench_calls + 1 end}\n"
                           "class 'BenchFinalized'\n"
                           "function BenchFinalized:__init() end\n"
                           "function BenchFinalized:__finalize() bench_calls = bench_calls + 1 end");
    std::printf("objects of scripts (ns per object, collection included)\n");
    std::printf("  setmetatable({}, class)      %8.1f\n", luaLoopNs(calls, "local t = setmetatable({}, bench_class)"));
    std::printf("  setmetatable({}, with __gc)  %8.1f\n", luaLoopNs(calls, "local t = setmetatable({}, bench_gc)"));
    std::printf("  class instance, __finalize   %8.1f\n", luaLoopNs(calls / 10, "local t = BenchFinalized()"));

    std::printf("a failing call and a full collection (microseconds per call)\n");
    ScriptEngine::DoString("function bench_error() error('failed') end\n"
                           "function bench_overflow() local function f() return f() + 1 end f() end");
    const int saved = gLogLevel;
    gLogLevel = -1;  // the failures would each write a log line
    const long failures = 200;
    for (const char* name : {"bench_error", "bench_overflow"}) {
        std::printf("  %-28s %8.1f\n", name, medianNs(failures, [&] {
                        for (long i = 0; i < failures; ++i) {
                            ScriptEngine::CallGlobal(name);
                            ScriptEngine::CollectGarbage();
                        }
                    }) / 1000.0);
    }
    gLogLevel = saved;

    ScriptEngine::Close();
    return 0;
}
