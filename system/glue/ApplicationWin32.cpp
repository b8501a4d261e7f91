/*
 * Connects the application object to the window system, the desktop and the file system.
 * InitWindow brings up the window and graphics, then sets the scale and draws a black frame. Paths
 * from scripts get '/' separators first, and are then joined to the application folder; runProcess
 * and SaveToFolder also refuse those that leave it. Desktop changes such as wallpaper go to a
 * desktop.ini, which lives in the save folder once SetSaveFolder has succeeded. One process-wide
 * pointer names the current application, and the renderer comes from a factory that must be
 * installed before CreateRenderer.
 */
#include "system/glue/ApplicationWin32.h"

#include "foundation/CommandLine.h"
#include "foundation/Executable.h"
#include "foundation/Log.h"
#include "foundation/PathResolve.h"
#include "foundation/RunSwitches.h"
#include "foundation/StringUtils.h"
#include "platform/desktop/Desktop.h"
#include "system/HGE_Impl.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace wf {
namespace {

ApplicationWin32* gApplication = nullptr;
ApplicationWin32::RendererFactory gRendererFactory = nullptr;

// '\' read as '/', as every path from scripts and data.
ph::string Slashes(const ph::string& path) { return ph::normalizePathSeparators(path); }

// Expects '/' separators, so callers run Slashes first. "a/b.png" gives "b.png", and "a/" gives an
// empty name.
ph::string BaseName(const ph::string& path)
{
    size_t slash = path.rfind('/');
    return slash == ph::string::npos ? path : path.substr(slash + 1);
}

// A program name a script may run: a relative path inside the application folder.
bool IsSafeRelativePath(const ph::string& path)
{
    if (path.empty() || path[0] == '/')
        return false;
    // Whole parts are compared, so "data/../x" is refused while "data/a..b" passes.
    for (const ph::string& part : ph::split(path, "/")) {
        if (part == "..")
            return false;
    }
    return true;
}

}  // namespace

void ApplicationWin32::SetRendererFactory(RendererFactory factory) { gRendererFactory = factory; }

ApplicationWin32* ApplicationWin32::GetInstance() { return gApplication; }

ApplicationWin32::ApplicationWin32() { gApplication = this; }

ApplicationWin32::~ApplicationWin32()
{
    // An older object destroyed after a newer one was made must not clear the newer one's
    // registration.
    if (gApplication == this)
        gApplication = nullptr;
}

// The folder given to SetAppFolder wins, then the HGE_APPPATH state, then the executable's folder.
// The first two are given a closing '/', since callers append file names directly.
ph::string ApplicationWin32::GetAppFolder() const
{
    if (!appFolder_.empty())
        return appFolder_;
    if (HGE_Impl* hge = HGE_Impl::Instance()) {
        const char* path = hge->System_GetStateString(HGE_APPPATH);
        if (path && *path) {
            ph::string folder = Slashes(path);
            if (folder.back() != '/')
                folder += '/';
            return folder;
        }
    }
    return ph::executableFolder();
}

void ApplicationWin32::SetAppFolder(const ph::string& folder)
{
    // An empty folder stays empty instead of becoming "/", which makes GetAppFolder fall back
    // again.
    appFolder_ = Slashes(folder);
    if (!appFolder_.empty() && appFolder_.back() != '/')
        appFolder_ += '/';
}

std::vector<ph::string> ApplicationWin32::SystemInfoLines()
{
    std::vector<ph::string> lines;
    time_t now = std::time(nullptr);
    struct tm tm {};
    localtime_r(&now, &tm);
    // tm_mon counts from 0 and tm_year from 1900, hence the offsets.
    lines.push_back(ph::format("Date: %02d.%02d.%d, %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900,
                               tm.tm_hour, tm.tm_min, tm.tm_sec));
    lines.push_back("OS: " + desktop::OperatingSystem());
    uint64_t total = 0, available = 0;
    desktop::MemoryKiB(&total, &available);
    lines.push_back(ph::format("Memory: %lluK total, %lluK free", static_cast<unsigned long long>(total),
                               static_cast<unsigned long long>(available)));
    return lines;
}

bool ApplicationWin32::InitWindow()
{
    if (gLogLevel >= 2) {
        PH_LOG(2) << "Application: " << name_ << " " << title_;
        PH_LOG(2) << "System starting";
        for (const ph::string& line : SystemInfoLines()) {
            PH_LOG(2) << line;
        }
    }
    HGE_Impl* hge = HGE_Impl::Instance();
    if (!hge) {
        PH_LOG(2) << "Can't create window";
        return false;
    }
    // The window class, rectangles and styles live in the system layer and its
    // display; the close button asks this object through the process-wide pointer.
    hge->SetCloseQuery([] { return !gApplication || gApplication->CanClose(); });
    const ph::string caption = name_ + " " + title_;
    if (!hge->Window_Create(caption.c_str())) {
        PH_LOG(2) << "Can't create window";
        return false;
    }
    window_ = hge->System_GetStateHwnd(HGE_HWND);
    hge->Window_Show();
    hge->Random_Seed(0);
    hge->Power_Update();
    hge->Input_Init();
    // The window already exists here, so a failure shuts the system down and clears window_, which
    // the other methods test before using the display.
    if (!hge->Gfx_Init()) {
        hge->System_Shutdown();
        window_ = nullptr;
        return false;
    }
    UpdateScale();
    // The first frame shows black, not whatever the window held.
    if (hge->Gfx_BeginScene()) {
        hge->Gfx_Clear(0xFF000000);
        hge->Gfx_EndScene();
    }
    hge->Timer_Reset();
    return true;
}

void ApplicationWin32::SetWindowTitle()
{
    ApplicationBase::SetWindowTitle();
    HGE_Impl* hge = HGE_Impl::Instance();
    if (hge && window_ && hge->Display())
        hge->Display()->SetTitle(name_ + " " + title_);
}

void ApplicationWin32::OpenInShell(const ph::string& path)
{
    if (path.empty())
        return;
    ph::string target = Slashes(path);
    size_t colon = target.find(':');
    // An address has a colon past index 1 and no '/' before it. "mailto:a" qualifies, as a missing
    // '/' is npos and so larger than 6; "docs/a:b" does not, as its '/' is at 4. A colon at index
    // 1 is a drive letter, not a scheme.
    bool isAddress = colon != ph::string::npos && colon > 1 && target.find('/') > colon;
    if (!isAddress && target[0] != '/')
        target = GetAppFolder() + target;
    if (ph::IsHeadlessRun()) {
        PH_LOG(2) << "OpenInShell (headless, not opened): " << target;
        return;
    }
    if (!desktop::OpenUrl(target)) {
        PH_LOG(3) << "OpenInShell: the desktop could not open " << target;
    }
}

DesktopSettings ApplicationWin32::GetDesktopSettings() const
{
    // Settings written before SetSaveFolder succeeds go to the application folder's file, and are
    // not carried over afterwards.
    const ph::string folder = saveFolder_.empty() ? GetAppFolder() : saveFolder_;
    return DesktopSettings(folder + "desktop.ini");
}

void ApplicationWin32::setAsScreensaver(bool enable)
{
    DesktopSettings settings = GetDesktopSettings();
    // Switching off removes the program entry only; ScreenSaveActive keeps its value.
    if (!enable) {
        settings.Remove("SCRNSAVE.EXE");
        return;
    }
    // The executable's path with its extension replaced by "scr"; a name without
    // an extension gets one. The short form of a path is the path itself here.
    ph::string exe = ph::executablePath();
    if (exe.empty())
        return;
    size_t slash = exe.rfind('/');
    size_t dot = exe.rfind('.');
    // Only a dot after the last '/' starts an extension: "/opt/game.bin" becomes "/opt/game.scr",
    // but "/opt/my.app/game" keeps its folder name and becomes "/opt/my.app/game.scr".
    if (dot != ph::string::npos && (slash == ph::string::npos || dot > slash))
        exe.erase(dot);
    settings.Set("SCRNSAVE.EXE", exe + ".scr");
    settings.Set("ScreenSaveActive", "1");
}

void ApplicationWin32::setWallpaper(const ph::string& file)
{
    DesktopSettings settings = GetDesktopSettings();
    settings.Set("WallpaperStyle", "2");
    settings.Set("TileWallpaper", "0");
    // What the desktop itself would record; the real wallpaper is never touched.
    settings.Set("Wallpaper", GetAppFolder() + Slashes(file));
}

// Full screen is left before the window is minimized, and both are undone in reverse order at the
// end. A refused path or a failed start does not return early, because the window would then stay
// minimized.
void ApplicationWin32::runProcess(const ph::string& program, const ph::string& arguments)
{
    HGE_Impl* hge = HGE_Impl::Instance();
    const bool hasWindow = hge && window_;
    const bool wasFullScreen = hasWindow && !hge->System_GetStateBool(HGE_WINDOWED);
    if (wasFullScreen)
        hge->System_SetStateBool(HGE_WINDOWED, true);
    if (hasWindow && hge->Display())
        hge->Display()->MinimizeWindow();

    const ph::string relative = Slashes(program);
    if (!IsSafeRelativePath(relative)) {
        PH_LOG(0) << "runProcess: refused program path " << program;
    } else {
        const ph::string path = GetAppFolder() + relative;
        const std::vector<ph::string> argv = ph::tokenize(arguments, " \t", "\"'", true);
        // The game waits here until the program ends, as it does on Windows.
        const int status = desktop::RunAndWait(path, argv);
        if (status < 0) {
            PH_LOG(0) << "runProcess: cannot start " << path;
        } else {
            PH_LOG(3) << "runProcess: " << path << " ended with " << status;
        }
    }

    if (hasWindow && hge->Display())
        hge->Display()->RestoreWindow();
    if (wasFullScreen)
        hge->System_SetStateBool(HGE_WINDOWED, false);
}

bool ApplicationWin32::SaveToFolder(const char* caller, const ph::string& folder, const ph::string& file,
                                    bool failIfExists)
{
    // An empty name passes this test without a log line and is turned down below, where its base
    // name is empty too.
    const ph::string relative = Slashes(file);
    // A script copies out files of the game, never one beyond its folder.
    if (!relative.empty() && !IsSafeRelativePath(relative)) {
        PH_LOG(0) << caller << ": refused path " << file << ": outside the game's folder";
        return false;
    }
    if (folder.empty())
        return false;
    const ph::string base = BaseName(relative);
    if (base.empty())
        return false;
    ph::string source = GetAppFolder() + relative;
    // Data paths were written for Windows: find the file without regard to case.
    const ph::string resolved = ph::resolveExistingPath(source);
    // Only the source takes the spelling found on disk; the copy keeps the script's. If nothing
    // was found, the path stays as written and the copy is tried with it.
    if (!resolved.empty())
        source = resolved;
    return desktop::CopyFile(source, folder + "/" + base, failIfExists);
}

bool ApplicationWin32::saveToDesktop(const ph::string& file, bool failIfExists)
{
    return SaveToFolder("saveToDesktop", desktop::GetUserDir(desktop::UserDir::kDesktop), file, failIfExists);
}

bool ApplicationWin32::saveToDocuments(const ph::string& file, bool failIfExists)
{
    return SaveToFolder("saveToDocuments", desktop::GetUserDir(desktop::UserDir::kDocuments), file, failIfExists);
}

// Gives the path where saveToDocuments would put the same file, without its checks and without
// touching the disk. Empty when there is no documents folder or no file name.
ph::string ApplicationWin32::getSavePathToDocuments(const ph::string& file)
{
    const ph::string folder = desktop::GetUserDir(desktop::UserDir::kDocuments);
    const ph::string base = BaseName(Slashes(file));
    if (folder.empty() || base.empty())
        return ph::string();
    return folder + "/" + base;
}

ph::string ApplicationWin32::getContentSavePath() { return desktop::GetUserDir(desktop::UserDir::kDocuments); }

void ApplicationWin32::SetSaveFolder(const ph::string& company, const ph::string& product)
{
    // Without a product the application's name is used, so SetName has to come first. The loop
    // turns "Game:2" into "Game 2".
    ph::string folderName = product.empty() ? name_ : product;
    for (char& c : folderName) {
        if (c == ':')
            c = ' ';
    }
    // Said loudly when the saves cannot go there: they would otherwise land
    // elsewhere without a word at the default log level.
    const ph::string stay = saveFolder_.empty() ? GetAppFolder() : saveFolder_;
    const ph::string dataHome = desktop::DataHome();
    if (dataHome.empty()) {
        PH_LOG(0) << "SetSaveFolder: no data folder (HOME and XDG_DATA_HOME are unset); saves stay in " << stay;
        return;
    }
    const ph::string folder = dataHome + "/" + company + "/" + folderName + "/";
    std::string reason;
    if (!desktop::MakeDirectories(folder, &reason)) {
        PH_LOG(0) << "SetSaveFolder: cannot create the save folder " << folder << " (" << reason
                  << "); saves stay in " << stay;
        return;
    }
    // Set only once the directories exist, so a failed call leaves the earlier folder in use. The
    // closing '/' lets file names be appended directly.
    saveFolder_ = folder;
}

// Returns true even when no factory is installed or the factory gives null, so a caller that needs
// the renderer must test GetRenderer.
bool ApplicationWin32::CreateRenderer()
{
    if (!gRendererFactory) {
        PH_LOG(1) << "CreateRenderer: no renderer factory is installed";
        return true;
    }
    ph::RefCounter* renderer = gRendererFactory();
    renderer_ = renderer;
    if (renderer)
        renderer->Release();  // the pointer holds the factory's reference now
    return true;
}

}  // namespace wf
