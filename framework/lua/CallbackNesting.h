#pragma once
#include <cstddef>

struct lua_State;

namespace wf {
namespace script {

// Engine callbacks (a global by name, a method, a function, a hook) nested
// inside one another through engine calls: a script callback that calls the
// engine function that calls it again ("MessageBoxScreen" calling
// "DisplayMessage", a mouse tracking end method calling "stopMouseTracking")
// would otherwise run into Lua's "C stack overflow", which names nothing.
// A callback nests one C call in Lua's count of 200: the limit stays below
// that, and above the deepest nesting the engine allows on purpose (100
// script task rules, each inside the one below it).
constexpr int kMaxCallbackNesting = 150;

// One callback's call from the engine, for as long as it runs: the road of
// every call into Lua takes one before it calls. Past kMaxCallbackNesting the
// callback is not called: allowed() is false and one error line names the
// callback, how often it re-entered the engine and through which function.
// Main thread only; owns nothing.
class CallbackNesting {
public:
    // A callback named `name` (`length` bytes, not copied: it outlives the
    // call), or the Lua function on top of `L`'s stack when `name` is null.
    CallbackNesting(lua_State* L, const char* name, size_t length);
    ~CallbackNesting();
    CallbackNesting(const CallbackNesting&) = delete;
    CallbackNesting& operator=(const CallbackNesting&) = delete;

    bool allowed() const { return allowed_; }

private:
    bool allowed_;
};

}  // namespace script
}  // namespace wf
