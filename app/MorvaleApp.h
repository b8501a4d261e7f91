#pragma once
#include "foundation/String.h"
#include "game/core/GFApp.h"

#include <cstdint>
#include <functional>

namespace gf {
class Screen;
class ScreenStack;
}
namespace wf {
class SpriteElement;
}

// The game's application: owns the main screen stack (through the game
// application base), starts "data/scripts/main.lua" once the engine is ready,
// hands key presses and the end of the run to the scripts' global hooks, and
// shows messages natively until the scripts run, then on their message screen,
// and advances the started GUI effects once per frame.
class MorvaleApp : public gf::GFApp {
public:
    MorvaleApp();
    ~MorvaleApp() override;

    static MorvaleApp* GetMorvale();

    // The save folder under the user's data folder ("Brenvask/Veylmoor"), made
    // when missing. Set before anything can use it: the start-up chunk may
    // write a save, and the engine's start-up cleans it and keeps its
    // settings there.
    void SetGameSaveFolder();
    // The engine's start-up (which needs the save folder set), then the main script.
    bool InitSystem() override;
    void DisplayMessage(const ph::string& title, const ph::string& text) override;
    bool OnKeyDown(const wf::InputEvent& event) override;
    // The application's frame update, then the running GUI effects.
    bool update(float dt) override;

    // Never set: scripts always see nil.
    wf::SpriteElement* getSecondSprite() const { return secondSprite_; }
    // The first screen from the bottom of the stack that `isGameScreen` accepts
    // (which may take it off the stack).
    ph::Pointer<gf::Screen> getGameScreen(const std::function<bool(gf::Screen*)>& isGameScreen) const;

    bool ScriptsStarted() const { return (flags_ & kScriptsStarted) != 0; }

    // Asks the scripts for their message screen and pushes it on the stack,
    // pausing the top; answers the pushed screen or null. The script interface
    // installs it, since a script-made screen must be pushed through the
    // script's adopting push to keep its Lua half alive.
    using MessageScreenPusher = gf::Screen* (*)(gf::ScreenStack* stack);
    static void SetMessageScreenPusher(MessageScreenPusher pusher);

private:
    enum : uint32_t { kScriptsStarted = 1 };

    wf::SpriteElement* secondSprite_ = nullptr;
    uint32_t flags_ = 0;
};
