/*
 * Exposes the application's cursor and screen stack calls to Lua, along with mouse tracking that
 * reports to methods of a script object. A tracking request first has its target checked, then
 * both method names are wrapped in callbacks and handed to the application. A bad target raises a
 * script error, while a missing application is only logged.
 */
#include "framework/lua/LuaHolder.h"

#include "game/core/lua/GameCoreBindings.h"

#include "foundation/Log.h"
#include "framework/ScriptEngine.h"
#include "framework/ScriptInvocation.h"
#include "framework/lua/ScriptCall.h"
#include "game/core/GFApp.h"
#include "game/core/ScreenStack.h"
#include "render/Cursor.h"

#include <string>

namespace {

using gf::GFApp;

// (target, name) -> target[name], looked up protected: the target's __index
// is script code.
int lookUp(lua_State* L)
{
    // The name on top of the stack is replaced by the value found, which becomes the single
    // result.
    lua_gettable(L, 1);
    return 1;
}

// Refuses a target whose methods cannot be called, once, here: its callbacks
// would fail on every move. Raises the script's error naming them.
void checkTrackingTarget(const std::string& moveMethod, const std::string& endMethod, const luabind::object& target)
{
    lua_State* L = target.interpreter();
    const int type = luabind::type(target);
    if (!L || (type != LUA_TTABLE && type != LUA_TUSERDATA)) {
        const char* what = L ? lua_typename(L, type) : "nothing";
        wf::script::RaiseScriptError("trackMouse: the target is " + std::string(type == LUA_TNIL ? "" : "a ") + what +
                                     ", not an object with the methods '" + moveMethod + "' and '" + endMethod + "'");
    }
    std::string missing;
    // Both names are tried before anything is raised, so one error can report the two together, as
    // in 'move' and 'end'. A lookup that itself failed adds its error text in brackets.
    for (const std::string* name : {&moveMethod, &endMethod}) {
        wf::script::StackGuard guard(L);
        lua_pushcfunction(L, &lookUp);
        target.push(L);
        lua_pushlstring(L, name->data(), name->size());
        const bool found = lua_pcall(L, 2, 1, 0) == LUA_OK;
        // A table or userdata with a __call metafield passes as well as a plain function.
        const bool callable = found && (lua_isfunction(L, -1) || luaL_getmetafield(L, -1, "__call"));
        if (!callable)
            missing += (missing.empty() ? "'" : " and '") + *name + "'" +
                       (found ? "" : " (" + ScriptEngine::DescribeError(L) + ")");
    }
    if (!missing.empty())
        wf::script::RaiseScriptError("trackMouse: the target has no method " + missing);
}

// The target's moveMethod gets the mouse position at once and on every move,
// endMethod when tracking ends; the application holds both callbacks.
void trackMouse(const std::string& moveMethod, const std::string& endMethod, const luabind::object& target)
{
    // Checked before the application is looked up, so a bad target raises its error even when
    // there is no application.
    checkTrackingTarget(moveMethod, endMethod, target);
    wf::Application* app = wf::GetApplication();
    if (!app) {
        PH_LOG(0) << "trackMouse: no application";
        return;
    }
    using Callback = wf::ScriptNamedInvocationTargetArg<ph::Vector<float>>;
    // The Pointer takes its own reference and Release gives up the one from new, so the local
    // alone holds the callback until TrackMouse gets it. The same goes for the end callback.
    ph::Pointer<wf::PointCallback> move(new Callback(moveMethod, wf::ToLuaRef(target)));
    move->Release();
    ph::Pointer<wf::PointCallback> end(new Callback(endMethod, wf::ToLuaRef(target)));
    end->Release();
    app->TrackMouse(move.get(), end.get());
}

void stopMouseTracking()
{
    if (wf::Application* app = wf::GetApplication())
        app->StopMouseTracking();
}

}  // namespace

bool RegisterGFAppBindings(lua_State* L)
{
    using namespace luabind;
    // Some Lua names differ from the C++ ones: GetCursorDisplayMode and SetCursorDisplayMode reach
    // GetCursorMode and SetCursorMode, and GetCursorVisible reaches IsCursorVisible.
    module(L)[
        class_<GFApp, wf::Application, ph::Pointer<GFApp>>("GFApp")
            .def("getMainScreenStack", &GFApp::getMainScreenStack)
            .def("getCursorByName", &GFApp::getCursorByName)
            .def("addCursor", &GFApp::addCursor)
            .def("setDefaultCursor", &GFApp::setDefaultCursor)
            .def("GetCursorDisplayMode", &GFApp::GetCursorMode)
            .def("SetCursorDisplayMode", &GFApp::SetCursorMode)
            .def("SetCursorVisible", &GFApp::SetCursorVisible)
            .def("GetCursorVisible", &GFApp::IsCursorVisible),
        def("trackMouse", &trackMouse),
        def("stopMouseTracking", &stopMouseTracking)
    ];
    return true;
}
