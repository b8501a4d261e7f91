/*
 * Test doubles that append a short text to one shared list when the framework reaches them, so a
 * test can check the order of events across application, elements and scene. The list is held by
 * reference and must outlive these objects. Where RecordingApp passes a call on to the base class
 * it logs first, so whatever that call sets off comes later in the list.
 */
#pragma once
// A recording application and element for the lifecycle, frame and input tests.
#include "framework/Invocation.h"
#include "framework/application/Application.h"
#include "scene/Element.h"
#include "support/LogCapture.h"

#include <string>
#include <vector>

namespace apptest {

using Calls = std::vector<std::string>;

// Logs the virtual steps of start-up and of each frame.
class RecordingApp : public wf::Application {
public:
    explicit RecordingApp(Calls& calls) : calls_(calls) { SetDesignSize(1280, 720); }

    bool InitWindow() override
    {
        calls_.push_back("InitWindow");
        // A simulated failure never reaches the base class, so no window is opened, yet the
        // attempt is logged.
        return failWindow ? false : wf::Application::InitWindow();
    }
    bool CreateRenderer() override
    {
        calls_.push_back("CreateRenderer");
        return wf::Application::CreateRenderer();
    }
    void UpdateKeyResponder() override
    {
        calls_.push_back("UpdateKeyResponder");
        wf::Application::UpdateKeyResponder();
    }
    void UpdateFrame(wf::RunLoop* loop, float dt) override
    {
        // The number is one ahead of the count, while PreRender logs the count itself; both lines
        // of a frame agree when the count goes up between them.
        calls_.push_back("update " + std::to_string(GetFrameCount() + 1));
        wf::Application::UpdateFrame(loop, dt);
    }
    void HandleInputEvent(wf::RunLoop* loop, const wf::InputEvent& event) override
    {
        calls_.push_back("input " + std::to_string(event.type));
        wf::Application::HandleInputEvent(loop, event);
    }
    void PreRender(int32_t frame) override
    {
        calls_.push_back("render " + std::to_string(GetFrameCount()));
        wf::Application::PreRender(frame);
    }
    void RunLoopFinished(wf::RunLoop*) override { calls_.push_back("finished"); }
    bool OnMouseLeftDown(const wf::InputEvent&) override
    {
        calls_.push_back("app left down");
        return false;
    }
    bool OnKeyDown(const wf::InputEvent& event) override
    {
        calls_.push_back("app key " + std::to_string(event.key));
        // The exit is requested from inside event handling, after the key is logged.
        if (exitOnKey)
            PerformExit();
        return true;
    }

    bool failWindow = false;
    bool exitOnKey = false;

private:
    Calls& calls_;
};

// A rectangle that records what reaches its responder.
class ProbeElement : public wf::Element {
public:
    ProbeElement(Calls& calls, std::string name, float x, float y, float w, float h)
        : calls_(calls), name_(std::move(name)), x_(x), y_(y), w_(w), h_(h)
    {
    }
    // The right and bottom edges are outside: x 10 with width 100 covers 10 up to but not
    // including 110, so two touching rectangles never both claim a point.
    bool HitTest(ph::Vector<float> p) override { return p.x >= x_ && p.x < x_ + w_ && p.y >= y_ && p.y < y_ + h_; }
    bool OnMouseIn(const wf::InputEvent& e) override { return note("in", e); }
    bool OnMouseOut(const wf::InputEvent& e) override { return note("out", e); }
    bool OnMouseMove(const wf::InputEvent& e) override { return note("move", e); }
    // note returns false, so "|| true" makes the element accept the left button, while it still
    // declines moves and the right button.
    bool OnMouseLeftDown(const wf::InputEvent& e) override { return note("left down", e) || true; }
    bool OnMouseLeftUp(const wf::InputEvent& e) override { return note("left up", e) || true; }
    bool OnMouseRightDown(const wf::InputEvent& e) override { return note("right down", e); }

private:
    bool note(const char* what, const wf::InputEvent& e)
    {
        calls_.push_back(name_ + " " + what + (e.key == -1 ? " (synthetic)" : ""));
        return false;
    }
    Calls& calls_;
    std::string name_;
    float x_, y_, w_, h_;
};

// A scene object that records each update and draw.
class ProbeObject : public wf::Object {
public:
    explicit ProbeObject(Calls& calls) : calls_(calls) {}
    bool update(float dt) override
    {
        calls_.push_back("tree update");
        // The steps are kept as numbers beside the log, so a test can check their values without
        // parsing text.
        dts.push_back(dt);
        return true;
    }
    void render() override { calls_.push_back("tree render"); }
    std::vector<float> dts;

private:
    Calls& calls_;
};

class CountingInvocation : public wf::Invocation {
public:
    explicit CountingInvocation(Calls& calls, std::string text) : calls_(calls), text_(std::move(text)) {}
    void Invoke() override { calls_.push_back(text_); }

private:
    Calls& calls_;
    std::string text_;
};

}  // namespace apptest
