#pragma once
#include <map>
#include <string>

struct lua_State;

// Registers every script interface that exists, base classes first.
void RegisterGameBindings(lua_State* L);

// The command-line options as the globals "_KILL_MUSIC", "_START_WITH_LOGO",
// "_START_WITH_LEVEL" and "_FULLSCREEN" (absent options set nothing).
void PublishOptions(lua_State* L, const std::map<std::string, std::string>& options);
