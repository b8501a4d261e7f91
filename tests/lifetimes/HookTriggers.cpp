/*
 * Calls a named virtual of an engine object from C++ and counts what comes of it. Three tables map
 * hook names to type-erased calls; TriggerHook gathers the entries for a name, runs each on the
 * object, if asked with raiseOnce as the Lua call hook, and sorts the captured log lines into a
 * HookRun. raiseOnce shares file-level counters with TriggerHook, which sets them before each call
 * and reads them after it, so runs must not overlap.
 */
#include "HookTriggers.h"

#include "foundation/Geometry.h"
#include "game/core/ScriptedScreen.h"
#include "game/objects/GameScreen.h"
#include "game/tasks/Task.h"
#include "support/LogCapture.h"

#include <lua.hpp>

#include <functional>
#include <map>
#include <vector>

namespace lifetimes {
namespace {

using Call = std::function<void(ph::RefCounter*)>;

// Hides the concrete class behind Call. An object that is null or not a T is skipped silently, so
// an entry may be tried on any object.
template <class T>
Call on(std::function<void(T&)> call)
{
    return [call](ph::RefCounter* object) {
        if (T* typed = dynamic_cast<T*>(object))
            call(*typed);
    };
}

// Every hook a script class can override, by class and name, called as the
// engine calls it.
const std::map<std::string, Call>& screenHooks()
{
    using gf::ScriptedScreen;
    static const std::map<std::string, Call> hooks = {
        {"Load", on<ScriptedScreen>([](ScriptedScreen& s) { s.Load(); })},
        {"Unload", on<ScriptedScreen>([](ScriptedScreen& s) { s.Unload(); })},
        {"FadeIn", on<ScriptedScreen>([](ScriptedScreen& s) { s.FadeIn(); })},
        {"FadeOut", on<ScriptedScreen>([](ScriptedScreen& s) { s.FadeOut(); })},
        {"onUpdate", on<ScriptedScreen>([](ScriptedScreen& s) { s.onUpdate(0.1f); })},
        {"onLeftMouseDown", on<ScriptedScreen>([](ScriptedScreen& s) { s.onLeftMouseDown(1, 2); })},
        {"onLeftMouseUp", on<ScriptedScreen>([](ScriptedScreen& s) { s.onLeftMouseUp(1, 2); })},
        {"onRightMouseDown", on<ScriptedScreen>([](ScriptedScreen& s) { s.onRightMouseDown(1, 2); })},
        {"onRightMouseUp", on<ScriptedScreen>([](ScriptedScreen& s) { s.onRightMouseUp(1, 2); })},
        {"onKeyDown", on<ScriptedScreen>([](ScriptedScreen& s) { s.onKeyDown(27); })},
        {"onKeyUp", on<ScriptedScreen>([](ScriptedScreen& s) { s.onKeyUp(27); })},
        {"onEnter", on<ScriptedScreen>([](ScriptedScreen& s) { s.onEnter(); })},
        {"onLeave", on<ScriptedScreen>([](ScriptedScreen& s) { s.onLeave(); })},
    };
    return hooks;
}

const std::map<std::string, Call>& gameScreenHooks()
{
    using gf::GameScreen;
    // Two names, onLeftMouseDown and onRightMouseDown, also stand in screenHooks with other
    // parameters; an object of both types gets both calls. The object hooks are passed a null game
    // object.
    static const std::map<std::string, Call> hooks = {
        {"onGameObjectLeftDown", on<GameScreen>([](GameScreen& s) { s.onGameObjectLeftDown(nullptr); })},
        {"onGameObjectLeftUp", on<GameScreen>([](GameScreen& s) { s.onGameObjectLeftUp(nullptr); })},
        {"onGameObjectClick", on<GameScreen>([](GameScreen& s) { s.onGameObjectClick(nullptr); })},
        {"onGameObjectRightUp", on<GameScreen>([](GameScreen& s) { s.onGameObjectRightUp(nullptr); })},
        {"onGameObjectRightDown", on<GameScreen>([](GameScreen& s) { s.onGameObjectRightDown(nullptr); })},
        {"onGameObjectMouseIn", on<GameScreen>([](GameScreen& s) { s.onGameObjectMouseIn(nullptr); })},
        {"onGameObjectMouseOut", on<GameScreen>([](GameScreen& s) { s.onGameObjectMouseOut(nullptr); })},
        // The point forms, beside the scripted screen's.
        {"onLeftMouseDown", on<GameScreen>([](GameScreen& s) { s.onLeftMouseDown(ph::Vector<float>(1, 2)); })},
        {"onRightMouseDown", on<GameScreen>([](GameScreen& s) { s.onRightMouseDown(ph::Vector<float>(1, 2)); })},
    };
    return hooks;
}

const std::map<std::string, Call>& taskHooks()
{
    using gf::Task;
    static const std::map<std::string, Call> hooks = {
        {"Evaluate", on<Task>([](Task& t) { t.Evaluate(); })},
        {"OnSubtaskChanges", on<Task>([](Task& t) { t.OnSubtaskChanges(); })},
        {"OnComplete", on<Task>([](Task& t) { t.OnComplete(); })},
    };
    return hooks;
}

// The raising call hook's state: one raise, at the raiseAt-th call.
int gRaiseAt = 0;
int gCalls = 0;
int gRaised = 0;

// Counts calls and raises at one of them: with gRaiseAt 3 the first two return, the third raises,
// and later ones are past the number and return. gRaised goes up first because lua_error does not
// return.
void raiseOnce(lua_State* L, lua_Debug*)
{
    if (++gCalls != gRaiseAt)
        return;
    ++gRaised;
    lua_pushliteral(L, "the call hook raised");
    lua_error(L);
}

}  // namespace

HookRun TriggerHook(lua_State* L, ph::RefCounter* object, const std::string& name, int raiseAt)
{
    HookRun run;
    std::vector<Call> calls;
    for (const auto* table : {&screenHooks(), &gameScreenHooks(), &taskHooks()}) {
        auto found = table->find(name);
        if (found != table->end())
            calls.push_back(found->second);
    }
    // Goes by the name alone; whether the object takes the call is left to the cast in on().
    run.known = !calls.empty();
    const lua_Hook saved = lua_gethook(L);
    const int savedMask = lua_gethookmask(L);
    const int savedCount = lua_gethookcount(L);
    test::LogCapture cap(0);
    for (const Call& call : calls) {
        // The count restarts for each entry, so a name found in two tables can raise twice.
        gRaiseAt = raiseAt;
        gCalls = 0;
        if (raiseAt > 0)
            lua_sethook(L, &raiseOnce, LUA_MASKCALL, 0);
        call(object);
        // lua_sethook replaces the hook in place, so function, mask and count are all needed to
        // bring the earlier one back.
        lua_sethook(L, saved, savedMask, savedCount);
        run.raised += gRaised;
        gRaised = 0;
    }
    for (const test::LogCapture::Line& line : cap.lines()) {
        ++run.lines;
        // The prefix must open the line; other errors count in lines only.
        if (line.text.find("script hook ") != 0 || line.text.find(" failed: the call hook raised") == std::string::npos)
            continue;
        ++run.logged;
        // The space after the name keeps Load from matching a longer name such as LoadAll.
        if (line.text.find("script hook " + name + " ") == 0)
            ++run.named;
    }
    return run;
}

}  // namespace lifetimes
