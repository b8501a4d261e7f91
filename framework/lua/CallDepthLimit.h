#pragma once

struct lua_State;

namespace wf {
namespace script {

// Nested calls a script may make before the call fails with "stack overflow"
// (Python's default recursion limit). Lua 5.2's own limit is a million stack
// slots: a runaway recursion makes a few hundred thousand calls, grows the
// stack to 16 MB and lets it go again before it fails, about a hundred
// milliseconds where an ordinary script error costs microseconds, and a hook
// that recurses runs into it every frame. A thousand frames of a small
// function keep the stack in the allocator's heap, where growing it is cheap.
constexpr int kMaxCallDepth = 1000;

// Installs a count hook on `L` (coroutines made from it inherit it) that looks
// at the depth every kDepthCheckInterval instructions and raises
// "stack overflow" beyond kMaxCallDepth. A script that sets its own hook
// through the debug library replaces it.
constexpr int kDepthCheckInterval = 1000;
void LimitCallDepth(lua_State* L);

}  // namespace script
}  // namespace wf
