#pragma once
// A windowless game application that walks the real input road: the mouse is
// placed by the test, the hover search and the responder chains are the
// application's own. Plus a game screen that notes every hook.
#include "framework/application/Application.h"
#include "game/core/Event.h"
#include "game/core/GFApp.h"
#include "game/core/ScreenStack.h"
#include "game/objects/GameObject.h"
#include "game/objects/GameScreen.h"

#include <string>
#include <vector>

namespace objtest {

using Calls = std::vector<std::string>;

class TestApp : public gf::GFApp {
public:
    TestApp()
    {
        gf::ScreenStack* stack = new gf::ScreenStack(this);
        SetMainScreenStack(stack);
        stack->Release();
    }

    // Lays the tree out (transforms, as the render pass does), then hovers
    // what lies under (x, y) as a frame's update does.
    void MoveTo(float x, float y)
    {
        RenderChildren(++frame_);
        mousePos_ = ph::Vector<float>(x, y);
        wf::Element* found = FindHoverElement(mousePos_);
        if (found != hovered_.get())
            SetHovered(found, wf::InputEvent::Synthetic(x, y));
    }
    // A button record at the mouse, dispatched as the frame function does.
    void Button(int32_t type) { HandleInputEvent(nullptr, wf::InputEvent(type, mousePos_.x, mousePos_.y)); }
    void LeftClick()
    {
        Button(wf::InputEvent::kMouseLeftDown);
        Button(wf::InputEvent::kMouseLeftUp);
    }
    bool OnMouseLeftUp(const wf::InputEvent&) override
    {
        calls.push_back("app left up");
        return true;
    }

    Calls calls;

private:
    int32_t frame_ = 0;
};

// Notes each game screen hook with the object's name (or the point).
class RecordingGameScreen : public gf::GameScreen {
public:
    RecordingGameScreen(Calls& calls, const std::string& name) : GameScreen(name), calls_(calls) {}

    bool onGameObjectLeftDown(gf::GameObject* o) override { return note("down", o); }
    bool onGameObjectLeftUp(gf::GameObject* o) override { return note("up", o); }
    bool onGameObjectClick(gf::GameObject* o) override { return note("click", o); }
    bool onGameObjectRightDown(gf::GameObject* o) override { return note("right down", o); }
    bool onGameObjectRightUp(gf::GameObject* o) override { return note("right up", o); }
    bool onGameObjectMouseIn(gf::GameObject* o) override { return note("in", o); }
    bool onGameObjectMouseOut(gf::GameObject* o) override { return note("out", o); }
    bool onLeftMouseDown(ph::Vector<float> p) override
    {
        calls_.push_back("screen down " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
        return true;
    }
    bool onLeftMouseUp(float x, float y) override
    {
        calls_.push_back("screen up " + std::to_string(int(x)) + "," + std::to_string(int(y)));
        return true;
    }
    using GameScreen::onLeftMouseDown;

    // Runs in the named hook, once.
    std::string removeIn;

private:
    bool note(const char* what, gf::GameObject* o)
    {
        calls_.push_back(std::string(what) + " " + o->GetName());
        if (removeIn == what) {
            removeIn.clear();
            RemoveObject(o->GetName());
        }
        return true;
    }
    Calls& calls_;
};

// Notes the type of each event it is given.
class EventProbe : public wf::InvocationArg<gf::Event*> {
public:
    explicit EventProbe(Calls& calls) : calls_(calls) {}
    void Invoke(gf::Event* event) override { calls_.push_back(event->GetType()); }

private:
    Calls& calls_;
};

}  // namespace objtest
