#pragma once
// Running a Lua driver of the generated suites (misuse.lua, reentry.lua) on
// the suite's Lua state, in the suite's process or in a child process where a
// road that ends the process (a crash, a sanitizer's report) fails the test
// with the road's name instead of ending the suite.
#include "framework/lua/LuaHolder.h"

#include <functional>
#include <string>
#include <vector>

namespace lifetimes {

// What a run of a driver answered: its failures, one line each, its figures
// and its per-class lines (optional); `error` when the driver itself failed.
struct DriverReport {
    std::string error;
    std::string figures;
    std::string classes;
    std::vector<std::string> failures;
};

// Loads the Lua file `path` (named `chunkName` in messages) and calls it,
// under debug.traceback, with the values `pushArguments` pushes (it answers
// how many): its first result, or nil with `error` set.
luabind::object CallDriver(lua_State* L, const std::string& path, const std::string& chunkName,
                           const std::function<int()>& pushArguments, std::string& error);

// A driver's report, {failures = {...}, figures = "...", classes = "..."}.
DriverReport ReportOf(const luabind::object& report);

// Calls a driver's function without arguments, under debug.traceback, for
// the report it answers.
DriverReport CallForReport(lua_State* L, const luabind::object& function);

// CallDriver's answer as a report.
DriverReport RunDriver(lua_State* L, const std::string& path, const std::string& chunkName,
                       const std::function<int()>& pushArguments);

// The name of the road a driver takes next: in a child process (RunInChild)
// it reaches the parent before the road runs.
void ReportProgress(const std::string& road);

// Each failure of the report fails the test; the figures are printed after
// "[label]".
void ExpectCleanReport(const std::string& label, const DriverReport& report);

// `run` in a child process (whose changes stay there): its report's failures
// fail the test, and so does a child that ends otherwise than by answering
// or that still runs after `minutes`, naming the last road it reported.
void RunInChild(const std::string& label, const std::function<DriverReport()>& run, int minutes = 5);

}  // namespace lifetimes
