#include "framework/lua/LuaHolder.h"

#include "game/core/lua/GameCoreBindings.h"

#include "foundation/Log.h"
#include "framework/ScriptInvocation.h"
#include "framework/lua/ScriptCall.h"
#include "game/core/GFApp.h"
#include "game/core/ScreenStack.h"
#include "render/Cursor.h"

namespace {

using gf::GFApp;

// The target's moveMethod gets the mouse position at once and on every move,
// endMethod when tracking ends; the application holds both callbacks.
void trackMouse(const std::string& moveMethod, const std::string& endMethod, const luabind::object& target)
{
    wf::Application* app = wf::GetApplication();
    if (!app) {
        PH_LOG(0) << "trackMouse: no application";
        return;
    }
    using Callback = wf::ScriptNamedInvocationTargetArg<ph::Vector<float>>;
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
