#pragma once
#include "framework/application/Application.h"

// The stand-in game application: design size 1280 x 720, the crash-report
// set-up, the save folder, the main script and its hooks ("StartApplication",
// "onKeyDown", "ApplicationWillExit"). Until scripted elements exist it also
// tells the scripts about clicks: "onElementClick" (application, element) when
// the left button is released over an element.
class DemoApp : public wf::Application {
public:
    DemoApp();
    ~DemoApp() override;

    bool InitSystem() override;
    bool OnKeyDown(const wf::InputEvent& event) override;
    void HandleInputEvent(wf::RunLoop* loop, const wf::InputEvent& event) override;

    bool ScriptsStarted() const { return (demoFlags_ & 1u) != 0; }

private:
    uint32_t demoFlags_ = 0;  // bit 0: scripts started
};
