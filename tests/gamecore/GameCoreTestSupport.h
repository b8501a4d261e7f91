#pragma once
// Recording screens and a windowless game application for the game core tests.
#include "framework/application/Application.h"
#include "game/core/GFApp.h"
#include "game/core/ScreenStack.h"
#include "game/core/ScriptedScreen.h"

#include <string>
#include <vector>

namespace gctest {

using Calls = std::vector<std::string>;

// A screen that writes each of its steps into a shared log.
class RecordingScreen : public gf::ScriptedScreen {
public:
    RecordingScreen(Calls& calls, const std::string& name) : ScriptedScreen(name), calls_(calls) {}

    bool Load() override
    {
        calls_.push_back(GetName() + " Load");
        return loadResult;
    }
    bool onEnter() override
    {
        calls_.push_back(GetName() + " onEnter");
        return true;
    }
    bool onLeave() override
    {
        calls_.push_back(GetName() + " onLeave");
        return true;
    }
    bool onUpdate(float) override
    {
        calls_.push_back(GetName() + " onUpdate");
        return true;
    }
    bool onKeyDown(int32_t key) override
    {
        calls_.push_back(GetName() + " key " + std::to_string(key));
        return consumeKeys;
    }

    bool loadResult = true;
    bool consumeKeys = true;

private:
    Calls& calls_;
};

// A game application without a window: its stack's root is itself, and the
// mouse can be placed by the test.
class TestApp : public gf::GFApp {
public:
    TestApp()
    {
        gf::ScreenStack* stack = new gf::ScreenStack(this);
        SetMainScreenStack(stack);
        stack->Release();
    }
    void SetMouse(float x, float y) { mousePos_ = ph::Vector<float>(x, y); }
    bool OnKeyDown(const wf::InputEvent& event) override
    {
        keys.push_back(event.key);
        return true;
    }
    std::vector<int> keys;
};

}  // namespace gctest
