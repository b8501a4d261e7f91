#include "framework/lua/LuaHolder.h"

#include "framework/application/lua/ApplicationBindings.h"

#include "foundation/NumberCheck.h"
#include "framework/ScriptEngine.h"
#include "framework/application/Application.h"
#include "render/Sprite.h"
#include "system/HGE.h"
#include "system/services/localization/StringTables.h"

#include <stdexcept>

namespace {

using luabind::object;
using wf::Application;

// Stored by scripts, read by nothing.
int gScreenException = 0;

float getScreenWidth(const Application& app) { return static_cast<float>(app.GetDesignWidth()); }
float getScreenHeight(const Application& app) { return static_cast<float>(app.GetDesignHeight()); }
float getSystemScreenWidth(const Application& app) { return static_cast<float>(app.GetDesktopWidth()); }
float getSystemScreenHeight(const Application& app) { return static_cast<float>(app.GetDesktopHeight()); }
int getCurrentScreenWidth(const Application& app) { return app.GetSystem()->System_GetStateInt(HGE_SCREENWIDTH); }
int getCurrentScreenHeight(const Application& app) { return app.GetSystem()->System_GetStateInt(HGE_SCREENHEIGHT); }
ph::Vector<float> getScale(const Application& app) { return ph::Vector<float>(app.GetScaleX(), app.GetScaleY()); }
ph::string getAppLanguage(const Application&) { return StringTables::Instance().GetLanguage(); }

Application* getApplication() { return wf::GetApplication(); }

float getMousePosX()
{
    Application* app = wf::GetApplication();
    return app ? app->GetMousePos().x : 0.0f;
}

float getMousePosY()
{
    Application* app = wf::GetApplication();
    return app ? app->GetMousePos().y : 0.0f;
}

// A coordinate of the pointer in screen pixels lies within a million pixels
// of the origin: no screen is larger, and the system converts it to an int,
// undefined for a NaN or beyond int's range. Raises "SetMousePos: <name> is
// <value> (...)" (luabind turns the exception into the script's error).
void checkMouseCoordinate(const char* name, float value)
{
    const std::string why = ph::CheckRange(name, value, -1.0e6f, 1.0e6f);
    if (!why.empty())
        throw std::runtime_error("SetMousePos: " + why);
}

// Screen pixels, not design coordinates: the values go to the system unscaled.
void setMousePos(float x, float y)
{
    checkMouseCoordinate("x", x);
    checkMouseCoordinate("y", y);
    if (Application* app = wf::GetApplication())
        app->GetSystem()->Input_SetMousePos(x, y);
}

bool doFile(const std::string& path) { return ScriptEngine::DoFile(path); }

void setScreenEffect(int value)
{
    if (Application* app = wf::GetApplication())
        app->SetScreenEffect(value);
}

void setScreenException(int value) { gScreenException = value; }

// The mask animation is never made: always nil.
pr::Animation* setMaskStencil(bool on)
{
    if (Application* app = wf::GetApplication())
        app->SetMaskStencil(on);
    return nullptr;
}

// The element would be kept unretained and never read: nothing is kept.
void getMaskStencilSpriteEl(const object&) {}

// The screen-effect table is always empty: every index is outside it.
object getAnimForScreenEffect(lua_State* L, int) { return object(); (void)L; }

bool isOpenGL() { return false; }

}  // namespace

bool RegisterApplicationBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<Application, wf::CompositeObject, ph::Pointer<Application>>("Application")
            .def("PerformExit", &Application::PerformExit)
            .def("DropTextureCache", &Application::DropTextureCache)
            .def("Minimize", &Application::Minimize)
            .def("GetScreenWidth", &getScreenWidth)
            .def("GetScreenHeight", &getScreenHeight)
            .def("GetSystemScreenWidth", &getSystemScreenWidth)
            .def("GetSystemScreenHeight", &getSystemScreenHeight)
            .def("GetCurrentScreenWidth", &getCurrentScreenWidth)
            .def("GetCurrentScreenHeight", &getCurrentScreenHeight)
            .def("setAsScreensaver", &Application::setAsScreensaver)
            .def("setWallpaper", &Application::setWallpaper)
            .def("runProcess", &Application::runProcess)
            .def("saveToDesktop", &Application::saveToDesktop)
            .def("saveToDocuments", &Application::saveToDocuments)
            .def("getSavePathToDocuments", &Application::getSavePathToDocuments)
            .def("getContentSavePath", &Application::getContentSavePath)
            .def("autohideCursor", &Application::autohideCursor)
            .def("GetScale", &getScale)
            .def("IsFullScreen", &Application::IsFullScreen)
            .def("SetFullScreen", &Application::SetFullScreen)
            .def("getAppLanguage", &getAppLanguage)
            .def("SetTextsXmlApp", &Application::SetTextsXmlApp)
            .def("GetLinesXmlApp", &Application::GetLinesXmlApp)
            .def("GetStringFromXmlApp", &Application::GetStringFromXmlApp),
        def("GetApplication", &getApplication),
        def("GetMousePosX", &getMousePosX),
        def("GetMousePosY", &getMousePosY),
        def("SetMousePos", &setMousePos),
        def("DoFile", &doFile),
        def("SetScreenEffect", &setScreenEffect),
        def("SetScreenExeption", &setScreenException),
        def("SetMaskStencil", &setMaskStencil),
        def("GetMaskStencilSpriteEl", &getMaskStencilSpriteEl),
        def("GetAnimForScreenEffect", &getAnimForScreenEffect),
        def("IsOpenGL", &isOpenGL)
    ];
    return true;
}
