#include "framework/lua/CallbackNesting.h"

#include "framework/ScriptEngine.h"
#include "framework/lua/BoundCallErrors.h"

#include <lua.hpp>

#include <cstring>
#include <string>

namespace wf {
namespace script {
namespace {

// A running callback: its name, or the identity of its function.
struct Running {
    const char* name;
    size_t length;
    const void* function;
};

Running gRunning[kMaxCallbackNesting];
int gDepth = 0;

bool same(const Running& a, const Running& b)
{
    if (a.name || b.name)
        return a.name && b.name && a.length == b.length && std::memcmp(a.name, b.name, a.length) == 0;
    return a.function == b.function;
}

// "MessageBoxScreen", or "the function of main.lua:12" for the one on top.
std::string describe(lua_State* L, const Running& callback)
{
    if (callback.name)
        return std::string(callback.name, callback.length);
    lua_Debug ar;
    lua_pushvalue(L, -1);
    if (!lua_getinfo(L, ">S", &ar))
        return "a function";
    return std::string("the function of ") + ar.short_src + ":" + std::to_string(ar.linedefined);
}

// The engine function the running Lua code called to come back here.
std::string through(lua_State* L)
{
    lua_State* running = RunningThread(L);
    lua_Debug ar;
    if (lua_getstack(running, 0, &ar) && lua_getinfo(running, "n", &ar) && ar.name)
        return ar.name;
    return std::string();
}

// "script callback X not called: it re-entered itself through Y 39 times
// (...)", or, for callbacks that call each other in turn, how deep they are.
void logRefusal(lua_State* L, const Running& callback)
{
    int repeats = 0;
    while (repeats < gDepth && same(gRunning[gDepth - 1 - repeats], callback))
        ++repeats;
    const std::string via = through(L);
    const std::string how = via.empty() ? "" : " through " + via;
    std::string text = "script callback " + describe(L, callback) + " not called: ";
    if (repeats > 1)
        text += "it re-entered itself" + how + " " + std::to_string(repeats) + " times";
    else
        text += std::to_string(gDepth) + " callbacks were running, the innermost ones calling each other" + how;
    text += " (callbacks nest at most " + std::to_string(kMaxCallbackNesting) + " deep)";
    ScriptEngine::LogError(text);
}

}  // namespace

CallbackNesting::CallbackNesting(lua_State* L, const char* name, size_t length)
{
    const Running callback{name, length, name ? nullptr : lua_topointer(L, -1)};
    allowed_ = gDepth < kMaxCallbackNesting;
    if (allowed_)
        gRunning[gDepth++] = callback;
    else
        logRefusal(L, callback);
}

CallbackNesting::~CallbackNesting()
{
    if (allowed_)
        --gDepth;
}

}  // namespace script
}  // namespace wf
