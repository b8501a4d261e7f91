#include "game/core/GFApp.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/Log.h"
#include "framework/application/Console.h"
#include "game/core/Screen.h"
#include "game/core/ScreenStack.h"
#include "render/Cursor.h"
#include "scene/gui/GUIHost.h"

namespace gf {

namespace {

wf::Cursor* FindGameCursor(const ph::string& name)
{
    GFApp* app = GFApp::GetGFApp();
    return app ? app->getCursorByName(name) : nullptr;
}

}  // namespace

GFApp::GFApp()
{
    // GUI elements name their cursors; the names are the game's.
    wf::SetCursorLookup(&FindGameCursor);
}

GFApp::~GFApp()
{
    wf::SetCursorLookup(nullptr);
    // The screens leave while the scripts still run; the pool takes what the
    // root's removals hand over, so the screens die before the Lua state closes.
    ph::AutoreleasePool pool;
    ph::Pointer<ScreenStack> stack = mainStack_;
    mainStack_.reset();  // the stack's last key-responder update must not see it
    stack.reset();
    cursors_.clear();
}

GFApp* GFApp::GetGFApp() { return dynamic_cast<GFApp*>(wf::GetApplication()); }

wf::Cursor* GFApp::getCursorByName(const ph::string& name) const
{
    auto found = cursors_.find(name);
    return found == cursors_.end() ? nullptr : found->second.get();
}

void GFApp::addCursor(wf::Cursor* cursor)
{
    if (!cursor)
        return;
    cursors_[cursor->GetName()] = cursor;
}

void GFApp::setDefaultCursor(wf::Cursor* cursor)
{
    if (!cursor)
        return;
    SetCursor(cursor);
    addCursor(cursor);
}

void GFApp::SetMainScreenStack(ScreenStack* stack)
{
    if (mainStack_) {
        PH_LOG(1) << "GFApp: the main screen stack is set already";
        return;
    }
    mainStack_ = stack;
}

void GFApp::UpdateKeyResponder()
{
    wf::Console* console = wf::Console::HasMainConsole() ? wf::Console::GetMainConsole() : nullptr;
    if (console && console->IsVisible()) {
        keyResponder_ = console;
        console->SetNextResponder(this);
        keyResponderChoseConsole_ = true;
        return;
    }
    keyResponderChoseConsole_ = false;
    Screen* top = mainStack_ ? mainStack_->Top() : nullptr;
    if (top) {
        keyResponder_ = top;
        top->SetNextResponder(this);
    } else {
        keyResponder_ = this;
    }
}

}  // namespace gf
