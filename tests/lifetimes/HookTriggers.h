#pragma once
// The engine's side of script-class hooks for the generated misuse test: each
// hook called the way the engine calls it (the C++ virtual, from outside any
// Lua call of its own), optionally under a debug call hook that raises once.
#include <string>

struct lua_State;

namespace ph {
class RefCounter;
}

namespace lifetimes {

struct HookRun {
    bool known = false;  // the object's class has this hook and the walk can call it
    int raised = 0;      // times the debug hook raised during the call
    int logged = 0;      // error lines "script hook ... failed: the call hook raised" (an engine
                         // default may call other hooks)
    int named = 0;       // those of them naming this hook
    int lines = 0;       // every line logged at error level
};

// Calls hook `name` of `object` as the engine does. With `raiseAt` > 0 a call
// hook on `L` raises at the raiseAt-th call into a function after this one
// starts; the hook that was there before (the engine's depth limit) comes back
// afterwards.
HookRun TriggerHook(lua_State* L, ph::RefCounter* object, const std::string& name, int raiseAt);

}  // namespace lifetimes
