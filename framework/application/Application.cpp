/*
 * Runs a game on HGE: sets up folders, settings, window, renderer, sound and console, then turns
 * each frame and input record into calls on a tree of scene objects. The run loop drives it
 * through UpdateFrame and HandleInputEvent, while HGE calls plain functions that find the object
 * through gApplication. InitSystem must succeed before Run, and the destructor takes things down
 * in a fixed order. Mouse input goes to the hovered element and along its responder chain, unless
 * a drag is being tracked. Keys go to a visible console, otherwise to the scene and then the key
 * responder. Flags in appFlags_ tie focus, cursor hiding, tracking and window mode together.
 */
#include "framework/application/Application.h"

#include "audio/AudioManager.h"
#include "foundation/AutoreleasePool.h"
#include "foundation/FileSystem.h"
#include "foundation/Log.h"
#include "foundation/RegularFile.h"
#include "foundation/TempFiles.h"
#include "framework/ScriptEngine.h"
#include "framework/application/Console.h"
#include "render/Cursor.h"
#include "render/RenderContext.h"
#include "render/ResourceCache.h"
#include "render/Texture.h"
#include "scene/Element.h"
#include "system/HGE_Impl.h"
#include "system/services/localization/StringTables.h"
#include "system/services/res/XmlFile.h"
#include "video/src/TheoraVideoManager.h"

#include <pugixml.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wf {
namespace {

// HGE's callbacks carry no context argument, so they reach the object through this pointer. The
// constructor sets it and the destructor clears it; in between, each callback still checks it for
// null.
Application* gApplication = nullptr;

// Any non-null cursor handle shows the standard arrow.
char gArrowCursor;
HCURSOR ArrowCursor() { return &gArrowCursor; }

ph::RefCounter* MakeRenderer() { return new pr::DX9Renderer; }

// CopyFileA with "fail if it exists": the target is created exclusively.
void CopyIfMissing(const ph::string& from, const ph::string& to)
{
    if (from.empty() || to.empty())
        return;
    std::string why;
    int in = ph::openRegularFile(from, &why);
    if (in < 0) {
        // No settings to copy is the usual case; anything else there is named.
        if (why != ph::kFileNotFound) {
            PH_LOG(0) << "File " << from << " not copied to " << to << ": " << why;
        }
        return;
    }
    // A target already there is kept, whatever it is: reading it says what it is.
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        // When the save folder is the application folder, both paths can name the same file. The
        // exclusive open then fails with EEXIST and the settings stay untouched, without a log
        // line.
        if (errno != EEXIST) {
            PH_LOG(0) << "File " << from << " not copied to " << to << ": " << std::strerror(errno);
        }
        ::close(in);
        return;
    }
    char buffer[4096];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero from read is the end of the file and a complete copy; a negative result is a
        // failure and leaves ok false, which removes the target below.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // A write may take fewer bytes than asked. With n = 4096 and a first write of 1000, done
        // becomes 1000 and the next write sends the remaining 3096 from buffer + 1000.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        // The break above leaves only the write loop; this one ends the read loop as well.
        if (!ok)
            break;
    }
    ::close(in);
    ::close(out);
    if (!ok)
        ::unlink(to.c_str());  // a half copy would hide the real settings from the next start
}

bool AppRenderFunc()
{
    if (gApplication)
        gApplication->RenderFrame();
    return false;
}
bool AppFocusLostFunc() { return gApplication ? gApplication->OnFocusLost() : false; }
bool AppFocusGainFunc() { return gApplication ? gApplication->OnFocusGained() : false; }
// With no application there is nobody to object, so the exit is allowed.
bool AppExitFunc() { return gApplication ? gApplication->CanClose() : true; }
bool AppWindowedChangedFunc()
{
    if (gApplication)
        gApplication->SaveWindowedSetting();
    return false;
}
// The answer is true when the switch may go ahead: no application, a windowed one going full
// screen, or a desktop with room for a window. Only leaving full screen with kWindowedUnsupported
// set shows the warning and answers false.
bool AppWindowedRefusedFunc()
{
    if (!gApplication)
        return true;
    ph::AutoreleasePool pool;
    if (gApplication->IsFullScreen() && (gApplication->GetAppFlags() & Application::kWindowedUnsupported)) {
        StringTables& texts = StringTables::Instance();
        gApplication->DisplayMessage(texts.GetLocalizedString("WARNING"),
                                     texts.GetLocalizedString("CANNOT_SWITCH_WINDOWED"));
        return false;
    }
    return true;
}

}  // namespace

Application* GetApplication() { return gApplication; }
Application* Application::GetApplication() { return gApplication; }

Application::Application()
{
    hge_ = hgeCreate();
    RunLoop* loop = new RunLoop;
    runLoop_ = loop;
    loop->Release();  // the member holds it now
    // The loop calls this object back through the delegate for frames and input, so the object has
    // to stay alive while the loop runs.
    runLoop_->SetDelegate(this);
    if (!texts_)
        texts_.reset(new pugi::xml_document);
    gApplication = this;
    switches_ = TestSwitches::FromEnvironment();
}

Application::~Application()
{
    // Whatever holds a Lua reference goes before the state closes.
    if (IsTrackingMouse())
        appFlags_ &= ~kMouseTracking;
    // The callbacks are dropped without running the end callback, unlike in StopMouseTracking:
    // script code should not start while the application is being taken apart.
    trackMove_.reset();
    trackEnd_.reset();

    RemoveAllChildren();
    cursor_.reset();
    hovered_.reset();
    keyResponder_ = nullptr;
    {
        // The pool is declared before the close, so it drains after it: whatever the close
        // autoreleases goes at the end of this block, while the renderer, the cache and the audio
        // manager still exist.
        ph::AutoreleasePool pool;
        ScriptEngine::Close();
    }
    renderContext_.reset();
    if (cache_) {
        // Cached resources are let go while renderer_ still exists.
        cache_->Clear();
        cache_.reset();
    }
    AudioManager::Instance()->SetNoDeviceHandler(nullptr);  // it reaches this object
    AudioManager::Instance()->RemoveAll();
    AudioManager::Instance()->Shutdown();
    // The decoding workers stop and join before the window and device go.
    videoManager_.reset();
    renderer_.reset();
    // Clears the pointer only if it still names this object; a later application that has taken it
    // over keeps it.
    if (gApplication == this)
        gApplication = nullptr;
    if (hge_) {
        // HGE goes last because the steps above may still need its window and device.
        hge_->Release();
        hge_ = nullptr;
    }
}

void Application::SetTestSwitches(const TestSwitches& switches) { switches_ = switches; }

// The order matters: folders first, then the settings file, the HGE states read from it, the
// window, the renderer, and the parts that need both. Only a failed window or renderer makes the
// result false; what was built by then is left to the destructor.
bool Application::InitSystem()
{
    ph::AutoreleasePool pool;
    HGE_Impl* impl = HGE_Impl::Instance();

    const char* appPath = hge_->System_GetStateString(HGE_APPPATH);
    ph::string folder = appPath ? appPath : "";
    ph::string root = folder;
    // Only root gets forward slashes, so "C:\Game\" becomes "C:/Game/"; a defaulted saveFolder_
    // keeps the path as HGE gave it.
    for (char& c : root) {
        if (c == '\\')
            c = '/';
    }
    ph::FileSystem::instance()->setRoot(root);
    // The game sets its save folder before this; without one, saves and
    // settings stay in the application folder. The log stays there either way.
    if (saveFolder_.empty())
        saveFolder_ = folder;
    // File names are appended with no separator, so the folders must end in one: "/opt/game/"
    // gives "/opt/game/Log.log", while "/opt/game" would give "/opt/gameLog.log".
    gLogFilePath = root + "Log.log";
    // Saves cut short by a crash or a kill leave their temporary files behind.
    ph::removeStaleTempFiles(saveFolder_);
    int desktopW = 0, desktopH = 0;
    if (impl && impl->Display() && impl->Display()->DesktopSize(&desktopW, &desktopH))
        SetDesktopSize(desktopW, desktopH);
    // The game's own app.ini starts the settings of a new save folder.
    CopyIfMissing(root + iniFileName_, saveFolder_ + iniFileName_);
    // Must follow the copy above and precede the Ini_ reads below, since those read from the file
    // named here.
    hge_->System_SetStateString(HGE_INIFILE, (saveFolder_ + iniFileName_).c_str());
    // The icon number itself travels in the pointer argument; it is not the address of a text.
    if (icon_ != 0)
        hge_->System_SetStateString(HGE_ICON, reinterpret_cast<const char*>(static_cast<uintptr_t>(icon_)));
    hge_->System_SetStateInt(HGE_SCREENWIDTH, designWidth_);
    hge_->System_SetStateInt(HGE_SCREENHEIGHT, designHeight_);
    // Without a saved value the default 0 means full screen.
    hge_->System_SetStateBool(HGE_WINDOWED, hge_->Ini_GetInt("SYSTEM", "Windowed", 0) != 0);
    hge_->System_SetStateBool(HGE_SHOWSPLASH, false);
    hge_->System_SetStateBool(HGE_USESOUND, false);
    hge_->System_SetStateFunc(HGE_RENDERFUNC, AppRenderFunc);
    hge_->System_SetStateFunc(HGE_FOCUSLOSTFUNC, AppFocusLostFunc);
    hge_->System_SetStateFunc(HGE_FOCUSGAINFUNC, AppFocusGainFunc);
    hge_->System_SetStateFunc(HGE_EXITFUNC, AppExitFunc);
    hge_->System_SetStateFunc(HGE_WINDOWCHANGEDFUNC, AppWindowedChangedFunc);
    hge_->System_SetStateFunc(HGE_WINDOWCHANGEQUERYFUNC, AppWindowedRefusedFunc);
    hge_->System_SetStateInt(HGE_FPS, HGEFPS_VSYNC);
    // A missing entry gives "EN"; an entry that is present but empty leaves the string tables'
    // language as it is.
    const ph::string language = hge_->Ini_GetString("SYSTEM", "Language", "EN");
    renderContext_.reset(new pr::RenderContext);
    if (!language.empty())
        StringTables::Instance().SetLanguage(language);

    if (!InitWindow()) {
        PH_LOG(2) << "system initialization failed.";
        return false;
    }
    SetRendererFactory(MakeRenderer);
    if (!CreateRenderer()) {
        PH_LOG(2) << "renderer creation failed.";
        return false;
    }
    PH_LOG(2) << "system initialization successful.";
    cache_.reset(new pr::ResourceCache);

    AudioManager* audio = AudioManager::Instance();
    // Installed before Init so that a missing device noticed there can already be reported. The
    // string tables have their language by now, so the message comes out translated.
    audio->SetNoDeviceHandler([this](const ph::string& captionKey, const ph::string& textKey) {
        StringTables& texts = StringTables::Instance();
        ShowSystemMessage(texts.GetLocalizedString(captionKey), texts.GetLocalizedString(textKey));
    });
    audio->Init();

    hge_->System_SetStateBool(HGE_HIDEMOUSE, cursorMode_ == 1);
    hge_->Random_Seed(0);
    renderContext_->SetScale(scaleX_, scaleY_);
    // Needs the desktop size, the window and the string tables, because it may show a message and
    // switch the mode at once.
    CheckWindowedSupport();

    Console* console = Console::GetMainConsole();
    Add(console);
    // Keys the console declines go on to the application.
    console->SetNextResponder(this);
    UpdateKeyResponder();

    try {
        // A failure here costs only the movies: the exception stops at this point, videoManager_
        // stays null and start-up goes on.
        videoManager_.reset(new TheoraVideoManager(4));
    } catch (...) {
        PH_LOG(0) << "Video manager could not start its workers; movies will not play.";
    }

    // The test switches act only when set: a fixed delta or a frame limit of 0 or less, or an
    // empty input path, changes nothing.
    if (switches_.fixedDelta > 0.0f)
        runLoop_->SetFixedDelta(switches_.fixedDelta);
    // A run with a frame limit must reach it: a window without the focus keeps
    // counting frames instead of suspending them.
    if (switches_.frames > 0)
        hge_->System_SetStateBool(HGE_DONTSUSPEND, true);
    if (!switches_.inputPath.empty())
        replay_.Load(switches_.inputPath);
    PH_LOG(2) << "Engine initialization complete.";
    return true;
}

void Application::Run()
{
    hge_->Random_Seed(0);
    // Gives the first frame's hover test a real pointer position; later ones come from mouse
    // records and from RenderFrame.
    UpdateMousePosition();
    runLoop_->Run();
}

bool Application::OnFocusLost()
{
    // RenderFrame draws the cursor picture only while this flag is set.
    appFlags_ &= ~kFocus;
    AudioManager::Instance()->PauseAll();
    return false;
}

bool Application::OnFocusGained()
{
    HGE_Impl* impl = HGE_Impl::Instance();
    // The desktop resolution may have changed while another program had the focus, so the size is
    // read again before windowed support is judged from it.
    int w = 0, h = 0;
    if (impl && impl->Display() && impl->Display()->DesktopSize(&w, &h))
        SetDesktopSize(w, h);
    appFlags_ |= kFocus;
    CheckWindowedSupport();
    AudioManager::Instance()->ResumeAll();
    return false;
}

void Application::DisplayMessage(const ph::string& title, const ph::string& text) { ShowSystemMessage(title, text); }

void Application::ShowSystemMessage(const ph::string& title, const ph::string& text)
{
    PH_LOG(2) << "Displaying system message " << title << " : " << text;
    HGE_Impl* impl = HGE_Impl::Instance();
    IDisplay* display = impl ? impl->Display() : nullptr;
    if (!display)
        return;
    // Decided once, before the box opens, so that minimizing and restoring stay paired even if the
    // mode changes meanwhile. The full-screen window is moved aside because it could cover the
    // box.
    const bool fullScreen = IsFullScreen() && display->HasWindow() && !display->IsHeadless();
    if (fullScreen)
        display->MinimizeWindow();
    display->MessageBox(title, text, true);
    if (fullScreen)
        display->RestoreWindow();
}

bool Application::IsFullScreen() const { return !hge_->System_GetStateBool(HGE_WINDOWED); }

void Application::SetFullScreen(bool fullScreen)
{
    if (fullScreen == IsFullScreen())
        return;
    PH_LOG(2) << "Trying switch fullscreen mode " << (fullScreen ? 1 : 0);
    // Only the way to windowed mode can be refused, which is why CheckWindowedSupport can set the
    // flag first and then call this with true.
    if (!fullScreen && (appFlags_ & kWindowedUnsupported)) {
        PH_LOG(2) << "Cannot switch to windowed.";
        StringTables& texts = StringTables::Instance();
        DisplayMessage(texts.GetLocalizedString("WARNING"), texts.GetLocalizedString("CANNOT_SWITCH_WINDOWED"));
    } else {
        hge_->System_SetStateBool(HGE_WINDOWED, !fullScreen);
        // The setting stores the opposite sense: full screen is written as 0, windowed as 1.
        hge_->Ini_SetInt("SYSTEM", "Windowed", fullScreen ? 0 : 1);
        UpdateScale();
    }
    PH_LOG(2) << "Switch fullscreen mode complete " << (fullScreen ? 1 : 0);
}

void Application::CheckWindowedSupport()
{
    // The message and the mode switch below can bring a focus change, and OnFocusGained calls this
    // method again. The flag stops that inner call from forcing the mode a second time.
    if (appFlags_ & kForcingFullScreen)
        return;
    // Equality counts as too small, and one dimension is enough: a 1024x768 design on a 1280x768
    // desktop is refused because 768 <= 768. A desktop dimension of 0 is unknown and refuses
    // nothing.
    const bool tooSmall = (desktopWidth_ > 0 && desktopWidth_ <= designWidth_) ||
                          (desktopHeight_ > 0 && desktopHeight_ <= designHeight_);
    if (tooSmall)
        appFlags_ |= kWindowedUnsupported;
    else
        appFlags_ &= ~kWindowedUnsupported;
    if (tooSmall && !IsFullScreen()) {
        PH_LOG(2) << "Forcing fullscreen mode.";
        appFlags_ |= kForcingFullScreen;
        StringTables& texts = StringTables::Instance();
        ShowSystemMessage(texts.GetLocalizedString("WARNING"), texts.GetLocalizedString("FORCING_FULLSCREEN"));
        SetFullScreen(true);
        appFlags_ &= ~kForcingFullScreen;
    }
}

void Application::SaveWindowedSetting()
{
    hge_->Ini_SetInt("SYSTEM", "Windowed", hge_->System_GetStateBool(HGE_WINDOWED) ? 1 : 0);
}

void Application::UpdateKeyResponder()
{
    // keyResponder_ and keyResponderChoseConsole_ must change together: ChooseKeyResponder
    // compares the flag with the console's visibility to see whether this choice is out of date.
    Console* console = Console::HasMainConsole() ? Console::GetMainConsole() : nullptr;
    if (console && console->IsVisible()) {
        keyResponder_ = console;
        console->SetNextResponder(this);
        keyResponderChoseConsole_ = true;
    } else {
        keyResponder_ = this;
        keyResponderChoseConsole_ = false;
    }
}

void Application::ScaleChanged()
{
    // The scale can change before InitSystem has made the context; InitSystem passes the current
    // scale on later.
    if (renderContext_)
        renderContext_->SetScale(scaleX_, scaleY_);
}

void Application::PreRender(int32_t)
{
    // Scene coordinates are design units. With a scale of 2 an element at x = 100 is drawn at 200,
    // and UpdateMousePosition divides by the same factor to get back to 100.
    if (IsScaleSet())
        hge_->Gfx_SetTransform(0, 0, 0, 0, 0, scaleX_, scaleY_);
}

void Application::PostRender(int32_t)
{
    // HGE takes a vertical scale of 0 as a request for the identity transform, so this is a reset
    // and does not shrink anything to nothing.
    if (IsScaleSet())
        hge_->Gfx_SetTransform(0, 0, 0, 0, 0, 0, 0);
}

// Only asks the loop to stop; the object stays usable until Run returns and its owner destroys it.
void Application::PerformExit() { runLoop_->Stop(); }

void Application::Minimize()
{
    if (HGE_Impl* impl = HGE_Impl::Instance()) {
        if (impl->Display() && impl->Display()->HasWindow())
            impl->Display()->MinimizeWindow();
    }
}

void Application::DropTextureCache()
{
    if (cache_)
        cache_->ClearTextures();
}

void Application::ApplyCursor()
{
    // The modes: 0 nothing, 1 the picture (system pointer hidden), 2 and 4 the
    // arrow, 3 the cursor's own system cursor; others leave everything alone.
    switch (cursorMode_) {
    case 0:
        hge_->Input_SetCursor(nullptr);
        hge_->System_SetStateBool(HGE_HIDEMOUSE, true);
        break;
    case 1:
        hge_->Input_SetCursor(ArrowCursor());
        hge_->System_SetStateBool(HGE_HIDEMOUSE, true);
        break;
    case 2:
    case 4:
        hge_->Input_SetCursor(ArrowCursor());
        hge_->System_SetStateBool(HGE_HIDEMOUSE, false);
        break;
    case 3: {
        // With no cursor set, or one without a system cursor of its own, mode 3 falls back to the
        // arrow.
        void* own = cursor_ ? cursor_->GetSystemCursor() : nullptr;
        hge_->Input_SetCursor(own ? own : ArrowCursor());
        hge_->System_SetStateBool(HGE_HIDEMOUSE, false);
        break;
    }
    default:
        break;
    }
}

void Application::SetCursor(Cursor* cursor)
{
    if (cursor != cursor_.get())
        cursor_ = cursor;
    void* own = cursor_ ? cursor_->GetSystemCursor() : nullptr;
    // Chooses only the shape. Whether the system pointer is hidden depends on the mode and is left
    // to ApplyCursor.
    hge_->Input_SetCursor(own && cursorMode_ == 3 ? own : ArrowCursor());
}

void Application::SetCursorMode(int32_t mode)
{
    if (mode == cursorMode_)
        return;
    cursorMode_ = mode;
    ApplyCursor();
}

void Application::SetCursorVisible(bool visible)
{
    // Affects only the picture drawn by RenderFrame; the system pointer follows the cursor mode.
    appFlags_ = visible ? (appFlags_ | kCursorVisible) : (appFlags_ & ~kCursorVisible);
}

void Application::autohideCursor()
{
    // Also protects the saved mode: after hiding from mode 3, a second call would otherwise save 0
    // and RestoreCursor would have nothing to bring back.
    if (cursorMode_ == 0)
        return;
    appFlags_ |= kCursorAutoHidden;
    savedCursorMode_ = cursorMode_;
    cursorMode_ = 0;
    hge_->Input_SetCursor(nullptr);
    hge_->System_SetStateBool(HGE_HIDEMOUSE, true);
    PH_LOG(2) << "Autohiding cursor";
}

void Application::RestoreCursor()
{
    if (!(appFlags_ & kCursorAutoHidden))
        return;
    PH_LOG(2) << "restoring cursor";
    // Puts back the mode from before the hiding, even if another one was set in the meantime.
    // SetCursorMode does nothing if that mode is already current.
    SetCursorMode(savedCursorMode_);
    appFlags_ &= ~kCursorAutoHidden;
}

void Application::UpdateMousePosition()
{
    float x = 0, y = 0;
    hge_->Input_GetMousePos(&x, &y);
    // Turns window pixels into design units: at a scale of 1.5, x = 300 becomes 200. A zero factor
    // is skipped to avoid dividing by it.
    if (IsScaleSet()) {
        if (scaleX_ != 0.0f)
            x /= scaleX_;
        if (scaleY_ != 0.0f)
            y /= scaleY_;
    }
    mousePos_ = ph::Vector<float>(x, y);
}

Element* Application::FindHoverElement(ph::Vector<float> point)
{
    ElementHitTestPredicate predicate(point);
    return FindElement(this, predicate);
}

void Application::RefreshHover(const InputEvent& event)
{
    Element* found = FindHoverElement(mousePos_);
    if (found != hovered_.get())
        SetHovered(found, event);
}

void Application::SetHovered(Element* found, const InputEvent& event)
{
    ph::Pointer<Element> old = hovered_;  // alive through its own OnMouseOut
    ph::Pointer<Element> next(found);     // the script there may end what held it
    // hovered_ still names the old element during OnMouseOut and already names the new one during
    // OnMouseIn. Either may be null, when the pointer enters from or leaves to empty space.
    if (old)
        static_cast<Responder*>(old.get())->OnMouseOut(event);
    hovered_ = next;
    if (next)
        static_cast<Responder*>(next.get())->OnMouseIn(event);
}

bool Application::CountFrame()
{
    ++frameCount_;
    if (!switches_.inputPath.empty()) {
        if (HGE_Impl* impl = HGE_Impl::Instance())
            replay_.Feed(static_cast<int>(frameCount_), *impl);
    }
    // With a limit of 3 the answer is true at counts 1 and 2 and false at 3. A limit of 0 or less
    // never ends the run.
    return !(switches_.frames > 0 && frameCount_ >= switches_.frames);
}

void Application::UpdateFrame(RunLoop*, float dt)
{
    ph::AutoreleasePool pool;
    // The answer is kept until the end of the frame, so the last frame within a limit is still
    // updated in full before the loop stops.
    const bool withinLimit = CountFrame();
    // The pointer is where the input handled so far left it: the frame's own
    // moves and presses reach it in their order, each where it happened.
    if (!IsTrackingMouse())
        RefreshHover(InputEvent::Synthetic(mousePos_.x, mousePos_.y));
    if (!update(dt))
        runLoop_->Stop();
    ScriptEngine::CollectGarbage();
    if (!withinLimit)
        runLoop_->Stop();
}

bool Application::update(float dt)
{
    AudioManager::Instance()->Update(dt);
    UpdateChildren(dt);
    // The cursor is not a child of the scene, so UpdateChildren does not reach its animation.
    if (cursor_ && cursor_->GetAnimation())
        cursor_->GetAnimation()->Update(dt);
    return true;
}

void Application::RenderFrame()
{
    ph::AutoreleasePool pool;
    // Every record of the frame has been handled: the pointer is the system's.
    UpdateMousePosition();
    // A frame that cannot begin is skipped whole, EndFrame included; the mouse position above has
    // been refreshed all the same.
    if (!renderContext_ || !renderContext_->BeginFrame())
        return;
    const int32_t frame = renderContext_->GetFrameNumber();
    SortIfNeeded();
    PreRender(frame);
    RenderChildren(frame);
    // Drawn after the children to lie on top of them, and before PostRender because mousePos_ is
    // in design units and needs the scale.
    if (cursor_ && (appFlags_ & kCursorVisible) && (appFlags_ & kFocus) && hge_->Input_IsMouseOver())
        cursor_->Render(cursorMode_, mousePos_.x, mousePos_.y);
    PostRender(frame);
    renderContext_->EndFrame();
}

bool Application::SendToResponderChain(Responder* responder, Handler handler, const InputEvent& event)
{
    Responder* current = responder ? responder : static_cast<Responder*>(this);
    while (current) {
        // Read before the call because the handler may relink or destroy current. A change it
        // makes to the link therefore does not affect this event.
        Responder* next = current->next;
        if ((current->*handler)(event))
            return true;
        current = next;
    }
    return false;
}

void Application::HandleInputEvent(RunLoop*, const InputEvent& event)
{
    ph::AutoreleasePool pool;
    const bool key = event.type == InputEvent::kKeyDown || event.type == InputEvent::kKeyUp;
    // Each mouse record carries the pointer as it was when it came.
    if (!key)
        mousePos_ = ph::Vector<float>(event.x, event.y);
    // Tracking takes the mouse only.
    if (IsTrackingMouse() && !key) {
        // The hovered element gets no mouse events during a drag, and an automatically hidden
        // cursor is not restored by them. Keys pass on to the normal handling below.
        HandleTrackedMouseEvent(event);
        return;
    }
    RestoreCursor();
    switch (event.type) {
    case InputEvent::kMouseLeftDown: SendToPointer(&Responder::OnMouseLeftDown, event); break;
    case InputEvent::kMouseLeftUp: SendToPointer(&Responder::OnMouseLeftUp, event); break;
    case InputEvent::kMouseRightDown: SendToPointer(&Responder::OnMouseRightDown, event); break;
    case InputEvent::kMouseRightUp: SendToPointer(&Responder::OnMouseRightUp, event); break;
    case InputEvent::kMouseWheel: SendToPointer(&Responder::OnMouseWheel, event); break;
    case InputEvent::kMouseMove: {
        // A move onto another element is told as OnMouseOut and OnMouseIn; OnMouseMove is sent
        // only while the hovered element stays the same.
        Element* found = FindHoverElement(mousePos_);
        if (found != hovered_.get())
            SetHovered(found, event);
        else
            SendToResponderChain(hovered_.get(), &Responder::OnMouseMove, event);
        break;
    }
    case InputEvent::kKeyDown: HandleKeyDown(event); break;
    case InputEvent::kKeyUp: SendToResponderChain(ChooseKeyResponder(), &Responder::OnKeyUp, event); break;
    default:
        break;
    }
}

void Application::SendToPointer(Handler handler, const InputEvent& event)
{
    // The element under the pointer now: what the frame's earlier input did (a
    // screen pushed or leaving, an element moved) counts as it would a frame
    // later.
    RefreshHover(InputEvent::Synthetic(mousePos_.x, mousePos_.y));
    // With nothing under the pointer hovered_ is null and the chain starts at the application
    // itself.
    SendToResponderChain(hovered_.get(), handler, event);
}

Responder* Application::ChooseKeyResponder()
{
    // The console shown or hidden by a script since the last choice: the
    // key responder follows it, or typing would never reach the prompt.
    if (Console::HasMainConsole() && Console::GetMainConsole()->IsVisible() != keyResponderChoseConsole_)
        UpdateKeyResponder();
    return keyResponder_;
}

void Application::HandleKeyDown(const InputEvent& event)
{
    Responder* responder = ChooseKeyResponder();
    // A character typed with no key of its own (an input method's commit) is
    // typing only.
    const bool typingOnly = event.key == 0;
    if (keyResponderChoseConsole_) {
        // The console has the keys: nothing else reads what is typed at its prompt.
        if (typingOnly) {
            // Goes to the console alone and not along its chain, since there is no key for the
            // application to act on.
            if (responder)
                responder->OnKeyDown(event);
        } else {
            SendToResponderChain(responder, &Responder::OnKeyDown, event);
        }
        return;
    }
    // The controls first, as in the frame's update, then the key responder of
    // after their actions (a screen pushed or left meanwhile is no longer it).
    DeliverKeyToScene(event);
    if (!typingOnly)
        SendToResponderChain(ChooseKeyResponder(), &Responder::OnKeyDown, event);
}

void Application::DeliverKeyToScene(const InputEvent& event)
{
    // Those that input reaches when the key comes, in the order of the frame's
    // update: what the key's own actions do (a screen pushed, left or resumed)
    // does not change who hears it.
    std::vector<ph::Pointer<Element>> reached;
    // Works in two passes: the whole list is gathered before the first element hears the key. The
    // counted pointers keep the elements alive, and IsDead is asked again because an earlier
    // element's action may have ended a later one.
    CollectKeyTargets(this, reached);
    for (const ph::Pointer<Element>& element : reached)
        if (!element->IsDead())
            element->TakeKey(event);
}

void Application::CollectKeyTargets(CompositeObject* parent, std::vector<ph::Pointer<Element>>& reached)
{
    // The walk of the frame's update: paused, dead and leaving subtrees are skipped.
    for (size_t i = 0; i < parent->GetChildCount(); ++i) {
        Object* child = parent->GetChildAt(i);
        if (!child || child->IsDead() || child->IsPaused())
            continue;
        if (Element* element = child->AsElement()) {
            // Skips the children too, so an element that takes no input shuts off everything below
            // it. An object that is not an element is not collected, but its children are still
            // visited.
            if (!element->TakesInput())
                continue;
            reached.emplace_back(element);
        }
        if (CompositeObject* composite = child->AsCompositeObject())
            CollectKeyTargets(composite, reached);
    }
}

// The application ends the usual chain and reports any key press that reaches it as consumed; a
// subclass can override this to act on keys.
bool Application::OnKeyDown(const InputEvent&) { return true; }

void Application::TrackMouse(PointCallback* move, PointCallback* end)
{
    // A drag in progress is not replaced: a second request is ignored until the first one ends.
    // The end callback may be null, the move callback may not.
    if (IsTrackingMouse() || !move)
        return;
    appFlags_ |= kMouseTracking;
    trackedButton_ = HGEK_LBUTTON;
    trackMove_ = move;
    trackEnd_ = end;
    // The first call comes at once, with the current position. The callback may stop the tracking,
    // which resets trackMove_, so a local reference keeps it alive.
    ph::Pointer<PointCallback> hold = trackMove_;
    hold->Invoke(mousePos_);
}

void Application::StopMouseTracking()
{
    if (!IsTrackingMouse())
        return;
    ph::Pointer<PointCallback> end = trackEnd_;
    // Runs while the tracking flag is still set, so a TrackMouse call made inside the end callback
    // is ignored.
    if (end)
        end->Invoke(mousePos_);
    appFlags_ &= ~kMouseTracking;
    trackMove_.reset();
    trackEnd_.reset();
}

void Application::HandleTrackedMouseEvent(const InputEvent& event)
{
    // The release may have happened without a record reaching this point, for instance while the
    // window had no focus. Any mouse record that finds the button up therefore ends the drag.
    if (!hge_->Input_GetKeyState(trackedButton_)) {
        StopMouseTracking();
        return;
    }
    if ((event.type == InputEvent::kMouseLeftUp && trackedButton_ == HGEK_LBUTTON) ||
        (event.type == InputEvent::kMouseRightUp && trackedButton_ == HGEK_RBUTTON)) {
        StopMouseTracking();
    } else if (event.type == InputEvent::kMouseMove) {
        ph::Pointer<PointCallback> move = trackMove_;
        if (move)
            move->Invoke(ph::Vector<float>(event.x, event.y));
    }
}

void Application::SetTextsXmlApp(const ph::string& path)
{
    // A regular file only (an empty name is the application folder), within
    // the limits of parsed texts; a damaged one says why.
    const std::string full = ph::FileSystem::instance()->fullPath(path, false);
    std::string reason;
    const svc::XmlLoad result = path.empty() ? svc::XmlLoad::Missing : svc::loadXmlFile(full, *texts_, reason);
    // False after a missing file as well as a refused one, and the lookups below then give their
    // fallback answers. Only a refusal is logged; a missing file is passed over silently.
    textsLoaded_ = result == svc::XmlLoad::Loaded;
    if (result == svc::XmlLoad::Refused) {
        PH_LOG(0) << "Application texts " << full << " not loaded: " << reason;
    }
}

int32_t Application::GetLinesXmlApp() const
{
    if (!textsLoaded_)
        return 0;
    int32_t count = 0;
    // Counts the direct children of "Texts". Without that element pugixml answers with null nodes
    // and the count is 0.
    for (pugi::xml_node node = texts_->child("Texts").first_child(); node; node = node.next_sibling())
        ++count;
    return count;
}

ph::string Application::GetStringFromXmlApp(const ph::string& id, const ph::string& language) const
{
    if (!textsLoaded_)
        return "INVALID_XML_FILE";
    // Each failure has its own visible answer. For id "PLAY" and language "DE", a missing entry
    // gives "$PLAY" and an entry without a "DE" attribute gives "NO_LACALIZATION|PLAY". An
    // attribute that is present but empty gives an empty text. If an Id occurs twice, the first
    // entry wins.
    pugi::xml_node entry = texts_->child("Texts").find_child_by_attribute("Id", id.c_str());
    if (!entry)
        return "$" + id;
    pugi::xml_attribute text = entry.attribute(language.c_str());
    if (!text)
        return "NO_LACALIZATION|" + id;
    return text.value();
}

}  // namespace wf
