// The re-entrancy walk: reentry.lua's random walk of engine calls whose
// callbacks call the engine again, one seed per child process, on the whole
// registration list and one game application without a window.
//
// The normal run takes a few fixed seeds. Longer runs take the first seed, the
// number of seeds and the steps per seed from the command line or the
// environment (the sanitizer build is the one to run them on):
//   reentry_lua_tests --seed=1 --seeds=500 --steps=2000
//   REENTRY_SEED=1 REENTRY_SEEDS=500 REENTRY_STEPS=2000 reentry_lua_tests
// A seed that ends its child names the step it was at.
#include "LifetimeScript.h"
#include "LuaDriver.h"

#include "framework/InputEvent.h"
#include "framework/lua/CallDepthLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using lifetimes::LifetimeScript;

// A number given as "--name=value" on the command line or in the environment
// variable, else `fallback`.
long numberSetting(const std::string& name, const char* variable, long fallback)
{
    const std::string prefix = "--" + name + "=";
    for (const std::string& arg : ::testing::internal::GetArgvs())
        if (arg.rfind(prefix, 0) == 0)
            return std::strtol(arg.c_str() + prefix.size(), nullptr, 10);
    const char* value = std::getenv(variable);
    return value ? std::strtol(value, nullptr, 10) : fallback;
}

class ReentryWalk : public LifetimeScript {
protected:
    // One seed's walk, a step at a time; the engine's own debug hook comes
    // back after each (a script's debug.sethook replaces it). The Lua stack
    // must be as the walk found it.
    lifetimes::DriverReport walkSeed(long seed, int steps)
    {
        luabind::object helpers = luabind::newtable(L);
        helpers["frames"] = luabind::make_function(L, +[](int count) { frames(count, 0.1f); });
        helpers["key"] = luabind::make_function(L, +[](int key) {
            app->HandleInputEvent(nullptr, wf::InputEvent(wf::InputEvent::kKeyDown, 0, 0, key));
            app->HandleInputEvent(nullptr, wf::InputEvent(wf::InputEvent::kKeyUp, 0, 0, key));
        });
        helpers["click"] = luabind::make_function(L, +[](float x, float y) {
            app->HandleInputEvent(nullptr, wf::InputEvent(wf::InputEvent::kMouseMove, x, y));
            app->HandleInputEvent(nullptr, wf::InputEvent(wf::InputEvent::kMouseLeftDown, x, y));
            app->HandleInputEvent(nullptr, wf::InputEvent(wf::InputEvent::kMouseLeftUp, x, y));
        });
        const int before = lua_gettop(L);
        std::string error;
        const luabind::object walker = lifetimes::CallDriver(L, VEYL_REENTRY_DRIVER, "reentry.lua", [&] {
            lua_pushinteger(L, lua_Integer(seed));
            lua_pushinteger(L, steps);
            helpers.push(L);
            return 3;
        }, error);
        lifetimes::DriverReport report;
        report.error = error;
        if (!error.empty())
            return report;
        const luabind::object stepFunction = walker["step"];
        const luabind::object finishFunction = walker["finish"];
        for (int step = 1; step <= steps; ++step) {
            lifetimes::ReportProgress("seed " + std::to_string(seed) + ", step " + std::to_string(step));
            ph::AutoreleasePool pool;
            // A raising hook of the walk's may raise at the call itself.
            stepFunction.push(L);
            lua_pushinteger(L, step);
            if (lua_pcall(L, 1, 0, 0) != 0)
                lua_pop(L, 1);
            wf::script::LimitCallDepth(L);
        }
        lifetimes::ReportProgress("seed " + std::to_string(seed) + ", the end");
        report = lifetimes::CallForReport(L, finishFunction);
        if (lua_gettop(L) != before)
            report.failures.push_back("seed " + std::to_string(seed) + ": the Lua stack went from " +
                                      std::to_string(before) + " to " + std::to_string(lua_gettop(L)) + " values");
        return report;
    }
};

TEST_F(ReentryWalk, CallbacksReenteringTheEngineEndInLuaErrorsOnly)
{
    // One given seed alone, unless a number of seeds is given too.
    const long unset = -1;
    const long given = numberSetting("seed", "REENTRY_SEED", unset);
    const long first = given == unset ? 1 : given;
    const long seeds = std::max(1L, numberSetting("seeds", "REENTRY_SEEDS", given == unset ? 4 : 1));
    const int steps = int(std::max(1L, numberSetting("steps", "REENTRY_STEPS", 150)));
    for (long seed = first; seed < first + seeds; ++seed)
        lifetimes::RunInChild("reentry seed " + std::to_string(seed), [&] { return walkSeed(seed, steps); }, 30);
}

}  // namespace
