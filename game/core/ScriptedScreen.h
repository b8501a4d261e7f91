#pragma once
#include "game/core/Screen.h"

#include <cstdint>

namespace gf {

// A screen whose every step is a hook that scripts override: the Lua class
// "Screen" derives from it (its binding overrides each hook with a call of the
// Lua method of the same name). Owns nothing beyond the screen; the engine
// versions of the hooks are the defaults a Lua class falls back on.
class ScriptedScreen : public Screen {
public:
    explicit ScriptedScreen(const ph::string& name);
    ~ScriptedScreen() override;

    // onUpdate first (its answer is not used), then the screen's update.
    bool update(float dt) override;
    bool Load() override { return true; }
    // onEnter once per entry: false without the hook when already entered.
    bool Enter() override;
    // onLeave once per entry: false without the hook when not entered.
    bool Leave() override;

    virtual bool onUpdate(float) { return true; }
    virtual bool onLeftMouseDown(float, float) { return false; }
    virtual bool onLeftMouseUp(float, float) { return false; }
    virtual bool onRightMouseDown(float, float) { return false; }
    virtual bool onRightMouseUp(float, float) { return false; }
    virtual bool onKeyDown(int32_t) { return false; }
    virtual bool onKeyUp(int32_t) { return false; }
    virtual bool onEnter() { return true; }
    virtual bool onLeave() { return true; }

    bool OnMouseLeftDown(const wf::InputEvent& event) override { return onLeftMouseDown(event.x, event.y); }
    bool OnMouseLeftUp(const wf::InputEvent& event) override { return onLeftMouseUp(event.x, event.y); }
    bool OnMouseRightDown(const wf::InputEvent& event) override { return onRightMouseDown(event.x, event.y); }
    bool OnMouseRightUp(const wf::InputEvent& event) override { return onRightMouseUp(event.x, event.y); }
    bool OnKeyDown(const wf::InputEvent& event) override { return onKeyDown(event.key); }
    bool OnKeyUp(const wf::InputEvent& event) override { return onKeyUp(event.key); }
};

}  // namespace gf
