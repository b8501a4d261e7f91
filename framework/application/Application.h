#pragma once
#include "foundation/Geometry.h"
#include "foundation/Pointer.h"
#include "foundation/String.h"
#include "framework/Invocation.h"
#include "framework/Responder.h"
#include "framework/application/RunLoop.h"
#include "framework/application/TestSwitches.h"
#include "scene/CompositeObject.h"
#include "system/glue/ApplicationWin32.h"

#include <cstdint>
#include <memory>
#include <vector>

class HGE;
class TheoraVideoManager;

namespace pugi {
class xml_document;
}

namespace pr {
class RenderContext;
class ResourceCache;
}

namespace wf {

class Cursor;
class Element;

using PointCallback = InvocationArg<ph::Vector<float>>;

// The engine's application: the root of the scene tree, the delegate of its own
// run loop, the responder of last resort and the owner of the window glue. Owns
// the run loop, the render context, the texture and font cache, the video
// manager, the hovered element, the cursor, the mouse-tracking callbacks, its own
// "Texts" document and one system-layer reference. There is one; its
// constructor publishes it (GetApplication).
class Application : public CompositeObject, public RunLoopDelegate, public Responder, public ApplicationWin32 {
public:
    enum Flags : uint32_t {
        kWindowedUnsupported = 1,
        kForcingFullScreen = 2,
        kCursorVisible = 4,
        kMouseTracking = 8,
        kFocus = 16,
        kCursorAutoHidden = 32,
    };

    Application();
    ~Application() override;

    // The process-wide application, or null.
    static Application* GetApplication();

    // The system initialisation in its fixed order; true when the engine is ready.
    virtual bool InitSystem();
    // Runs the application's loop until it stops or the window closes.
    void Run();

    virtual bool OnFocusLost();
    virtual bool OnFocusGained();
    virtual void DisplayMessage(const ph::string& title, const ph::string& text);
    // Blocks in a native box, except in headless runs (logged instead).
    void ShowSystemMessage(const ph::string& title, const ph::string& text);
    bool IsFullScreen() const;
    void SetFullScreen(bool fullScreen);
    void CheckWindowedSupport();
    virtual void SaveWindowedSetting();
    virtual void UpdateKeyResponder();
    virtual void PreRender(int32_t frame);
    virtual void PostRender(int32_t frame);
    void PerformExit();
    void Minimize();
    void DropTextureCache();

    // Cursor state.
    void SetCursor(Cursor* cursor);
    Cursor* GetCursor() const { return cursor_.get(); }
    void SetCursorMode(int32_t mode);
    int32_t GetCursorMode() const { return cursorMode_; }
    bool IsCursorVisible() const { return (appFlags_ & kCursorVisible) != 0; }
    void SetCursorVisible(bool visible);
    void autohideCursor();
    void RestoreCursor();

    // The frame (run-loop delegate), the update and the render pass.
    void UpdateFrame(RunLoop* loop, float dt) override;
    // Counts a frame and hands it the replayed input of its number; false when
    // the frame reached the run's frame limit. Every frame goes through it, also
    // those of a loop nested in a script call (the console's block), so recorded
    // input reaches a waiting script and the limit ends every run.
    bool CountFrame();
    void HandleInputEvent(RunLoop* loop, const InputEvent& event) override;
    bool update(float dt) override;
    void RenderFrame();

    using Handler = bool (Responder::*)(const InputEvent&);
    // From `responder` (the application when null) along the next links until
    // one consumes the event; the next link is read before each call.
    bool SendToResponderChain(Responder* responder, Handler handler, const InputEvent& event);
    // The pointer from the system layer, in design coordinates.
    void UpdateMousePosition();
    // The pointer as the input handled so far left it.
    ph::Vector<float> GetMousePos() const { return mousePos_; }

    // Mouse tracking: the move callback is required and called at once.
    void TrackMouse(PointCallback* move, PointCallback* end);
    void StopMouseTracking();
    void HandleTrackedMouseEvent(const InputEvent& event);
    bool IsTrackingMouse() const { return (appFlags_ & kMouseTracking) != 0; }

    // Swallows key-downs that reach it.
    bool OnKeyDown(const InputEvent& event) override;

    // The application's own "Texts" document (root folder + path).
    void SetTextsXmlApp(const ph::string& path);
    int32_t GetLinesXmlApp() const;
    ph::string GetStringFromXmlApp(const ph::string& id, const ph::string& language) const;

    // Values the scripts store and nothing reads.
    void SetScreenEffect(int32_t value) { screenEffect_ = value; }
    int32_t GetScreenEffect() const { return screenEffect_; }
    void SetMaskStencil(bool on) { maskStencil_ = on; }
    bool GetMaskStencil() const { return maskStencil_; }

    uint32_t GetAppFlags() const { return appFlags_; }
    RunLoop* GetRunLoop() const { return runLoop_.get(); }
    Element* GetHoveredElement() const { return hovered_.get(); }
    Responder* GetKeyResponder() const { return keyResponder_; }
    HGE* GetSystem() const { return hge_; }
    void SetIcon(int32_t icon) { icon_ = icon; }
    // The number of frames updated so far.
    int64_t GetFrameCount() const { return frameCount_; }

    // Replaces the environment's test switches (before InitSystem).
    void SetTestSwitches(const TestSwitches& switches);
    const TestSwitches& GetTestSwitches() const { return switches_; }

    // Name and the name setter of the scene node (the glue's name is the
    // application's own, GetAppName).
    using CompositeObject::GetName;
    using CompositeObject::SetName;
    const ph::string& GetAppName() const { return ApplicationBase::GetName(); }
    void SetAppName(const ph::string& name) { ApplicationBase::SetName(name); }

protected:
    void ScaleChanged() override;
    // The element under `point` (design coordinates), front-most first.
    Element* FindHoverElement(ph::Vector<float> point);
    void SetHovered(Element* element, const InputEvent& event);
    // The element under the pointer becomes the hovered one; the hover
    // notifications carry `event`.
    void RefreshHover(const InputEvent& event);
    // A mouse button or the wheel: to the chain of what is under the pointer now.
    void SendToPointer(Handler handler, const InputEvent& event);
    // The key responder, chosen again when the console was shown or hidden.
    Responder* ChooseKeyResponder();
    // To the console alone while it is shown; else the controls of the running
    // scene, then the key responder's chain.
    void HandleKeyDown(const InputEvent& event);
    // Hands the key to every element that input reaches when it comes, in
    // the order of the frame's update.
    void DeliverKeyToScene(const InputEvent& event);
    static void CollectKeyTargets(CompositeObject* parent, std::vector<ph::Pointer<Element>>& reached);
    void ApplyCursor();

    int32_t screenEffect_ = 0;
    bool maskStencil_ = false;
    uint32_t appFlags_ = kCursorVisible | kFocus;
    ph::Pointer<RunLoop> runLoop_;
    ph::Vector<float> mousePos_{0.0f, 0.0f};
    ph::Pointer<Cursor> cursor_;
    int32_t cursorMode_ = 2;
    int32_t savedCursorMode_ = 2;
    Responder* keyResponder_ = nullptr;
    bool keyResponderChoseConsole_ = false;
    ph::Pointer<Element> hovered_;
    std::unique_ptr<pugi::xml_document> texts_;
    bool textsLoaded_ = false;
    ph::Pointer<PointCallback> trackMove_;
    ph::Pointer<PointCallback> trackEnd_;
    int32_t trackedButton_ = -1;
    int32_t icon_ = 0;
    ph::string iniFileName_ = "app.ini";
    ph::string logName_ = "app.log";

    HGE* hge_ = nullptr;
    std::unique_ptr<pr::RenderContext> renderContext_;
    std::unique_ptr<pr::ResourceCache> cache_;
    std::unique_ptr<TheoraVideoManager> videoManager_;
    TestSwitches switches_;
    InputReplay replay_;
    int64_t frameCount_ = 0;
};

// The process-wide application, or null.
Application* GetApplication();

}  // namespace wf
