#include "framework/lua/LuaHolder.h"

#include "app/lua/EntryBindings.h"

#include "app/DemoApp.h"
#include "foundation/lua/FoundationBindings.h"
#include "framework/app/lua/AppBindings.h"
#include "framework/application/lua/ApplicationBindings.h"
#include "scene/lua/SceneBindings.h"

void RegisterGameBindings(lua_State* L)
{
    RegisterRefCounterBindings(L);
    RegisterObjectBindings(L);
    RegisterCompositeObjectBindings(L);
    RegisterElementBindings(L);
    RegisterConsoleBindings(L);
    RegisterSpriteAnimationBindings(L);
    RegisterSpriteElementBindings(L);
    RegisterApplicationBindings(L);
    RegisterRenderClipperBindings(L);
    RegisterTimerBindings(L);
    RegisterGeometryBindings(L);
    RegisterLogBindings(L);
    RegisterSplitStringBindings(L);
    // The most derived class: scripts reach the application as "DemoApp".
    luabind::module(L)[luabind::class_<DemoApp, wf::Application, ph::Pointer<DemoApp>>("DemoApp")];
}

void PublishOptions(lua_State* L, const std::map<std::string, std::string>& options)
{
    luabind::object globals = luabind::globals(L);
    auto find = [&](const char* name) { return options.find(name); };
    if (find("killmusic") != options.end())
        globals["_KILL_MUSIC"] = true;
    if (find("nologo") != options.end() || find("n") != options.end())
        globals["_START_WITH_LOGO"] = false;
    auto level = find("loadlevel");
    if (level == options.end())
        level = find("l");
    if (level != options.end())
        globals["_START_WITH_LEVEL"] = level->second;
    auto fullscreen = find("fullscreen");
    if (fullscreen != options.end())
        globals["_FULLSCREEN"] = fullscreen->second == "1";
}
