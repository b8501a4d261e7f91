#pragma once
#include "foundation/Pointer.h"
#include "foundation/RefCounter.h"
#include "foundation/String.h"
#include "system/HGE.h"

#include <cstdint>

namespace wf {

// The platform-neutral root of the application class: owns the scale factors,
// the design and desktop sizes, the application's name and title, the save
// folder and the renderer (one counted reference).
class ApplicationBase {
public:
    ApplicationBase();
    virtual ~ApplicationBase();
    ApplicationBase(const ApplicationBase&) = delete;
    ApplicationBase& operator=(const ApplicationBase&) = delete;

    virtual bool InitWindow() = 0;
    virtual HWND GetWindowHandle() = 0;
    virtual void OpenInShell(const ph::string& path) = 0;
    virtual void setAsScreensaver(bool enable) = 0;
    virtual void setWallpaper(const ph::string& file) = 0;
    // Asked before the window closes.
    virtual bool CanClose() { return true; }
    virtual void runProcess(const ph::string& program, const ph::string& arguments) = 0;
    virtual bool saveToDesktop(const ph::string& file, bool failIfExists) = 0;
    virtual bool saveToDocuments(const ph::string& file, bool failIfExists) = 0;
    virtual ph::string getSavePathToDocuments(const ph::string& file) = 0;
    virtual ph::string getContentSavePath() = 0;
    // HGE_TITLE := name + " " + title.
    virtual void SetWindowTitle();
    virtual void SetSaveFolder(const ph::string& company, const ph::string& product) = 0;
    virtual bool CreateRenderer() = 0;

    // Scale := screen size / design size, after the window start-up.
    void UpdateScale();

    float GetScaleX() const { return scaleX_; }
    float GetScaleY() const { return scaleY_; }
    bool IsScaleSet() const { return (flags_ & 1u) != 0; }
    int32_t GetDesignWidth() const { return designWidth_; }
    int32_t GetDesignHeight() const { return designHeight_; }
    void SetDesignSize(int32_t width, int32_t height)
    {
        designWidth_ = width;
        designHeight_ = height;
    }
    bool GetFrameFlag() const { return frameFlag_; }
    void SetFrameFlag(bool on) { frameFlag_ = on; }
    const ph::string& GetName() const { return name_; }
    void SetName(const ph::string& name) { name_ = name; }
    const ph::string& GetTitle() const { return title_; }
    void SetTitle(const ph::string& title) { title_ = title; }
    // Ends in '/' once set; empty before.
    const ph::string& GetSaveFolder() const { return saveFolder_; }
    int32_t GetDesktopWidth() const { return desktopWidth_; }
    int32_t GetDesktopHeight() const { return desktopHeight_; }
    void SetDesktopSize(int32_t width, int32_t height)
    {
        desktopWidth_ = width;
        desktopHeight_ = height;
    }
    // The renderer made by CreateRenderer (a pr renderer; this layer sits below
    // the rendering layer and keeps it as a counted engine object).
    ph::RefCounter* GetRenderer() const { return renderer_.get(); }
    template <class R>
    R* GetRendererAs() const
    {
        return static_cast<R*>(renderer_.get());
    }

protected:
    // Called by UpdateScale: the application passes the scale on to the render context.
    virtual void ScaleChanged() {}

    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    int32_t designWidth_ = 800;
    int32_t designHeight_ = 600;
    bool frameFlag_ = false;
    uint32_t flags_ = 0;
    ph::string name_ = "Application";
    ph::string title_;
    ph::string saveFolder_;
    int32_t desktopWidth_ = 0;
    int32_t desktopHeight_ = 0;
    ph::Pointer<ph::RefCounter> renderer_;
};

}  // namespace wf
