#include "app/MorvaleApp.h"

#include "app/widgets/GUIEffects.h"
#include "app/widgets/SimpleLabel.h"
#include "foundation/AutoreleasePool.h"
#include "foundation/Log.h"
#include "framework/CrashReporter.h"
#include "framework/ScriptEngine.h"
#include "game/core/Screen.h"
#include "game/core/ScreenStack.h"
#include "scene/gui/TextField.h"
#include "system/HGE.h"

namespace {
const char* const kMainScript = "data/scripts/main.lua";
const char* const kAppName = "Veylmoor";
const char* const kCompany = "Brenvask";
MorvaleApp::MessageScreenPusher gMessageScreenPusher = nullptr;
}  // namespace

void MorvaleApp::SetMessageScreenPusher(MessageScreenPusher pusher) { gMessageScreenPusher = pusher; }

MorvaleApp::MorvaleApp()
{
    SetDesignSize(1280, 720);
    gf::ScreenStack* stack = new gf::ScreenStack(this);
    SetMainScreenStack(stack);
    stack->Release();  // the application's slot keeps the only reference
}

MorvaleApp::~MorvaleApp()
{
    ph::AutoreleasePool pool;
    // The screens leave while the scripts can still answer their hooks.
    ph::Pointer<gf::ScreenStack> stack = mainStack_;
    mainStack_.reset();
    stack.reset();
    if (ScriptsStarted())
        ScriptEngine::CallGlobal("ApplicationWillExit", wf::ScriptArg(static_cast<wf::Application*>(this)));
    // Started effects hold widgets, and widgets hold script callbacks: they go
    // while the Lua state is still open (the base destructor closes it).
    CGUIEffectsManager::DestroyInstance();
}

MorvaleApp* MorvaleApp::GetMorvale() { return dynamic_cast<MorvaleApp*>(wf::GetApplication()); }

void MorvaleApp::SetGameSaveFolder() { SetSaveFolder(kCompany, kAppName); }

bool MorvaleApp::InitSystem()
{
    const char* appPath = GetSystem()->System_GetStateString(HGE_APPPATH);
    InstallCrashReporter(appPath ? appPath : "", kAppName + GetTitle());
    SetIcon(101);
    if (!wf::Application::InitSystem())
        return false;

    ph::AutoreleasePool pool;
    GetSystem()->System_SetStateBool(HGE_TEXTURECLAMP, true);
    if (GetAppName() != kAppName) {
        SetAppName(kAppName);
        SetWindowTitle();
    }
    if (ScriptEngine::DoFile(kMainScript)) {
        ScriptEngine::CallGlobal("StartApplication", wf::ScriptArg(static_cast<wf::Application*>(this)));
        flags_ |= kScriptsStarted;
    }
    // A failed main script still gets the frame loop (an empty screen).
    return true;
}

void MorvaleApp::DisplayMessage(const ph::string& title, const ph::string& text)
{
    if (!ScriptsStarted()) {
        ShowSystemMessage(title, text);
        return;
    }
    ph::AutoreleasePool pool;
    gf::ScreenStack* stack = getMainScreenStack();
    ph::Pointer<gf::Screen> screen(stack && gMessageScreenPusher ? gMessageScreenPusher(stack) : nullptr);
    if (!screen) {
        // The user must still see the message: a missing or failing script
        // screen is no reason to lose it.
        PH_LOG(1) << "MessageBoxScreen gave no screen; showing the message natively.";
        ShowSystemMessage(title, text);
        return;
    }
    if (auto* label = dynamic_cast<SimpleLabel*>(screen->GetChildByName("lblTitle", true)))
        label->SetText(title);
    if (auto* field = dynamic_cast<wf::TextField*>(screen->GetChildByName("lblText", true)))
        field->SetText(text);
}

bool MorvaleApp::OnKeyDown(const wf::InputEvent& event)
{
    ScriptEngine::CallGlobal("onKeyDown", wf::ScriptArg(static_cast<wf::Application*>(this)),
                             wf::ScriptArg(static_cast<int>(event.key)));
    return true;
}

bool MorvaleApp::update(float dt)
{
    const bool result = gf::GFApp::update(dt);
    // After the scene: a pulse is drawn on top of whatever scale the widget's
    // own animation gave it in this frame, and effects run whichever screen is
    // on top, paused or not.
    CGUIEffectsManager::Instance()->update(dt);
    return result;
}

ph::Pointer<gf::Screen> MorvaleApp::getGameScreen(const std::function<bool(gf::Screen*)>& isGameScreen) const
{
    gf::ScreenStack* stack = getMainScreenStack();
    return stack ? stack->FindScreen(isGameScreen) : nullptr;
}
