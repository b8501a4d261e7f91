#pragma once
#include <map>
#include <string>

struct lua_State;

// Every script interface of the game, in the program entry's fixed order (each
// class after its bases). Once per Lua state.
void RegisterGameBindings(lua_State* L);

// Class "MorvaleApp" (base "GFApp": "getSecondSprite", "getGameScreen",
// "DisplayMessage") and the functions "getMorvale", "isThisElement",
// "OpenSurveyURL" and "FillCredits". Returns true.
bool RegisterMorvaleAppBindings(lua_State* L);

// The command-line options as the globals "_KILL_MUSIC", "_START_WITH_LOGO",
// "_START_WITH_LEVEL" and "_FULLSCREEN" (absent options set nothing).
void PublishOptions(lua_State* L, const std::map<std::string, std::string>& options);
