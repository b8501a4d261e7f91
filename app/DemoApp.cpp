/*
 * Runs the demo as an application whose behaviour lives in Lua. InitSystem brings up the engine,
 * then the main script, then its start hook; key presses and clicks afterwards go to global script
 * functions with the application as first argument. A flag bit set after the start hook tells the
 * destructor whether the exit hook is due.
 */
#include "app/DemoApp.h"

#include "foundation/AutoreleasePool.h"
#include "framework/CrashReporter.h"
#include "framework/ScriptEngine.h"
#include "scene/Element.h"
#include "system/HGE.h"

DemoApp::DemoApp() { SetDesignSize(1280, 720); }

DemoApp::~DemoApp()
{
    ph::AutoreleasePool pool;
    if (ScriptsStarted())
        ScriptEngine::CallGlobal("ApplicationWillExit", wf::ScriptArg(static_cast<wf::Application*>(this)));
}

bool DemoApp::InitSystem()
{
    const char* appPath = GetSystem()->System_GetStateString(HGE_APPPATH);
    // A null path becomes "" because a string must not be built from a null pointer.
    InstallCrashReporter(appPath ? appPath : "", "Veylmoor" + GetTitle());
    SetIcon(101);
    if (!wf::Application::InitSystem())
        return false;
    ph::AutoreleasePool pool;
    GetSystem()->System_SetStateBool(HGE_TEXTURECLAMP, true);
    SetSaveFolder("Brenvask", "Veylmoor");
    if (GetAppName() != "Veylmoor") {
        SetAppName("Veylmoor");
        SetWindowTitle();
    }
    // If the main script fails, the flag stays clear and the exit hook is skipped, but start-up
    // still succeeds.
    if (ScriptEngine::DoFile("data/scripts/main.lua")) {
        ScriptEngine::CallGlobal("StartApplication", wf::ScriptArg(static_cast<wf::Application*>(this)));
        demoFlags_ |= 1u;
    }
    return true;
}

bool DemoApp::OnKeyDown(const wf::InputEvent& event)
{
    ScriptEngine::CallGlobal("onKeyDown", wf::ScriptArg(static_cast<wf::Application*>(this)),
                             wf::ScriptArg(static_cast<int>(event.key)));
    return true;
}

void DemoApp::HandleInputEvent(wf::RunLoop* loop, const wf::InputEvent& event)
{
    wf::Application::HandleInputEvent(loop, event);
    if (event.type != wf::InputEvent::kMouseLeftUp || IsTrackingMouse())
        return;
    if (wf::Element* element = GetHoveredElement()) {
        ph::AutoreleasePool pool;
        // The handler may drop the element, so a reference is held until the call returns.
        ph::Pointer<wf::Element> hold(element);
        ScriptEngine::CallGlobal("onElementClick", wf::ScriptArg(static_cast<wf::Application*>(this)),
                                 wf::ScriptArg(element));
    }
}
