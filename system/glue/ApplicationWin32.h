#pragma once
#include "system/glue/ApplicationBase.h"
#include "system/glue/DesktopSettings.h"

#include <vector>

namespace wf {

// The application glue over this desktop: owns the window start-up (log lines,
// window, device through the system layer), the save folder under the XDG data
// home, and the desktop services the scripts call (opening files, screensaver and
// wallpaper values in the game's own desktop settings, running another program,
// copies to the desktop and documents folders). There is at most one; it is
// published process-wide for the window's close query.
class ApplicationWin32 : public ApplicationBase {
public:
    // Makes the renderer for CreateRenderer; installed by the rendering layer
    // (this layer sits below it). Returns one reference, or null.
    using RendererFactory = ph::RefCounter* (*)();
    static void SetRendererFactory(RendererFactory factory);

    // The live application object, or null.
    static ApplicationWin32* GetInstance();

    ApplicationWin32();
    ~ApplicationWin32() override;

    bool InitWindow() override;
    HWND GetWindowHandle() override { return window_; }
    void OpenInShell(const ph::string& path) override;
    void setAsScreensaver(bool enable) override;
    void setWallpaper(const ph::string& file) override;
    void runProcess(const ph::string& program, const ph::string& arguments) override;
    bool saveToDesktop(const ph::string& file, bool failIfExists) override;
    bool saveToDocuments(const ph::string& file, bool failIfExists) override;
    ph::string getSavePathToDocuments(const ph::string& file) override;
    ph::string getContentSavePath() override;
    void SetWindowTitle() override;
    void SetSaveFolder(const ph::string& company, const ph::string& product) override;
    bool CreateRenderer() override;

    // The executable's folder with a trailing '/': the system layer's HGE_APPPATH,
    // unless set here (tests, tools).
    ph::string GetAppFolder() const;
    void SetAppFolder(const ph::string& folder);

    // The desktop settings store: "desktop.ini" in the save folder (the
    // application folder until the save folder is set).
    DesktopSettings GetDesktopSettings() const;

    // The "Date", "OS" and "Memory" lines of the window start-up.
    static std::vector<ph::string> SystemInfoLines();

private:
    bool SaveToFolder(const char* caller, const ph::string& folder, const ph::string& file, bool failIfExists);

    // No module handle and no keyboard hook exist on this desktop.
    HWND window_ = nullptr;
    ph::string appFolder_;
};

}  // namespace wf
