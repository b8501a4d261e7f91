#pragma once
#include "foundation/Pointer.h"
#include "foundation/String.h"
#include "framework/application/Application.h"

#include <map>

namespace wf {
class Cursor;
}

namespace gf {

class ScreenStack;

// The game framework's application: owns the main screen stack (made by the
// game's own application class) and the game's cursors by name, and gives the
// keyboard to the console, the top screen or itself.
class GFApp : public wf::Application {
public:
    GFApp();
    ~GFApp() override;

    // The process-wide application when it is a GFApp, or null.
    static GFApp* GetGFApp();

    ScreenStack* getMainScreenStack() const { return mainStack_.get(); }
    // Null when no cursor of that name is registered.
    wf::Cursor* getCursorByName(const ph::string& name) const;
    // Registers the cursor under its own name, replacing one of the same name.
    void addCursor(wf::Cursor* cursor);
    // Makes the cursor current, then registers it.
    void setDefaultCursor(wf::Cursor* cursor);
    // The console when shown, else the top screen (with the application next),
    // else the application.
    void UpdateKeyResponder() override;

protected:
    // For the derived game application's constructor; set once.
    void SetMainScreenStack(ScreenStack* stack);

    std::map<ph::string, ph::Pointer<wf::Cursor>> cursors_;
    ph::Pointer<ScreenStack> mainStack_;
};

}  // namespace gf
