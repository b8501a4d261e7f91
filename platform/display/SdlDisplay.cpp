// SDL2 window, GL context, event translation and desktop services.
#include "platform/display/CloseSignals.h"
#include "platform/display/Display.h"
#include "platform/display/SurfaceSize.h"

#include "foundation/Log.h"
#include "foundation/RunSwitches.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// HGEINP_* values, repeated here so the platform needs no system header.
enum { kShift = 1, kCtrl = 2, kAlt = 4, kCaps = 8, kScroll = 16, kNum = 32 };

// Milliseconds are counted in 32 bits and wrap after about 49 days, so compare times by unsigned
// difference.
class SdlClock : public IClock {
public:
    uint32_t NowMs() override { return SDL_GetTicks(); }
    void SleepMs(uint32_t ms) override { SDL_Delay(ms); }
};

// SDL's combined masks cover the left and right key alike. Left Shift with Num Lock on gives 1 +
// 32 = 33.
int ModsToFlags(int mod)
{
    int flags = 0;
    if (mod & KMOD_SHIFT) flags |= kShift;
    if (mod & KMOD_CTRL) flags |= kCtrl;
    if (mod & KMOD_ALT) flags |= kAlt;
    if (mod & KMOD_CAPS) flags |= kCaps;
    if (mod & 0x8000) flags |= kScroll;  // KMOD_SCROLL, named only in newer headers
    if (mod & KMOD_NUM) flags |= kNum;
    return flags;
}

}  // namespace

// Tries the layout's character first, then the key's position. A keycode of 0 skips the layout
// step, which ScancodeOf uses to search by position alone.
int SdlVirtualKey(int scancode, int keycode)
{
    SDL_Scancode s = static_cast<SDL_Scancode>(scancode);
    // Keypad keys are kept out of the character tests because Windows gives them codes of their
    // own, 0x60 and up for the digits.
    bool keypad = s >= SDL_SCANCODE_KP_DIVIDE && s <= SDL_SCANCODE_KP_PERIOD;
    // Letters and digits follow the layout, as on Windows; everything else the key's place.
    if (!keypad && keycode >= 'a' && keycode <= 'z')
        return keycode - 'a' + 'A';
    if (!keypad && keycode >= '0' && keycode <= '9')
        return keycode;
    // Reached when the layout has no Latin letter on the key. On a Cyrillic layout the key in the
    // A position still gives 'A'.
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
        return 'A' + (s - SDL_SCANCODE_A);
    // Covers layouts whose digit row types symbols first, such as the French one. SDL places 0
    // after 9 while character codes place it before 1, so 0 is tested separately.
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return '1' + (s - SDL_SCANCODE_1);
    if (s == SDL_SCANCODE_0)
        return '0';
    // SDL numbers F1..F12 and F13..F24 in two separate runs, although the Windows codes are
    // continuous: F12 gives 0x7B and F13 gives 0x7C.
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
        return 0x70 + (s - SDL_SCANCODE_F1);
    if (s >= SDL_SCANCODE_F13 && s <= SDL_SCANCODE_F24)
        return 0x7C + (s - SDL_SCANCODE_F13);
    // These give keypad digits whatever Num Lock says. Keypad 0 follows 9 in SDL's order, so the
    // switch handles it.
    if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9)
        return 0x61 + (s - SDL_SCANCODE_KP_1);
    switch (s) {
    case SDL_SCANCODE_BACKSPACE: return 0x08;
    case SDL_SCANCODE_TAB: return 0x09;
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return 0x0D;
    // Left and right modifiers share the general Windows code, as do both Enter keys. The event's
    // scancode still tells them apart.
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: return 0x10;
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return 0x11;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return 0x12;
    case SDL_SCANCODE_PAUSE: return 0x13;
    case SDL_SCANCODE_CAPSLOCK: return 0x14;
    case SDL_SCANCODE_ESCAPE: return 0x1B;
    case SDL_SCANCODE_SPACE: return 0x20;
    case SDL_SCANCODE_PAGEUP: return 0x21;
    case SDL_SCANCODE_PAGEDOWN: return 0x22;
    case SDL_SCANCODE_END: return 0x23;
    case SDL_SCANCODE_HOME: return 0x24;
    case SDL_SCANCODE_LEFT: return 0x25;
    case SDL_SCANCODE_UP: return 0x26;
    case SDL_SCANCODE_RIGHT: return 0x27;
    case SDL_SCANCODE_DOWN: return 0x28;
    case SDL_SCANCODE_PRINTSCREEN: return 0x2C;
    case SDL_SCANCODE_INSERT: return 0x2D;
    case SDL_SCANCODE_DELETE: return 0x2E;
    case SDL_SCANCODE_LGUI: return 0x5B;
    case SDL_SCANCODE_RGUI: return 0x5C;
    case SDL_SCANCODE_APPLICATION: return 0x5D;
    case SDL_SCANCODE_KP_0: return 0x60;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x6A;
    case SDL_SCANCODE_KP_PLUS: return 0x6B;
    case SDL_SCANCODE_KP_MINUS: return 0x6D;
    case SDL_SCANCODE_KP_PERIOD: return 0x6E;
    case SDL_SCANCODE_KP_DIVIDE: return 0x6F;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x90;
    case SDL_SCANCODE_SCROLLLOCK: return 0x91;
    // Punctuation goes by its place on a US keyboard, whatever symbol the layout prints there.
    case SDL_SCANCODE_SEMICOLON: return 0xBA;
    case SDL_SCANCODE_EQUALS: return 0xBB;
    case SDL_SCANCODE_COMMA: return 0xBC;
    case SDL_SCANCODE_MINUS: return 0xBD;
    case SDL_SCANCODE_PERIOD: return 0xBE;
    case SDL_SCANCODE_SLASH: return 0xBF;
    case SDL_SCANCODE_GRAVE: return 0xC0;
    case SDL_SCANCODE_LEFTBRACKET: return 0xDB;
    case SDL_SCANCODE_BACKSLASH: return 0xDC;
    case SDL_SCANCODE_RIGHTBRACKET: return 0xDD;
    case SDL_SCANCODE_APOSTROPHE: return 0xDE;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0xE2;
    default: return 0;
    }
}

namespace {

// Scancode holding a virtual-key code, for "is it held now" questions.
SDL_Scancode ScancodeOf(int vk)
{
    // Letters are looked up through the layout, to match how SdlVirtualKey reports them.
    if (vk >= 'A' && vk <= 'Z')
        return SDL_GetScancodeFromKey(static_cast<SDL_Keycode>('a' + (vk - 'A')));
    if (vk >= '1' && vk <= '9')
        return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (vk - '1'));
    if (vk == '0')
        return SDL_SCANCODE_0;
    // Runs the forward mapping over the scancodes and takes the first match, so 0x0D finds the
    // main Enter key before the keypad one. A code of 0 matches scancode 0, which is
    // SDL_SCANCODE_UNKNOWN.
    for (int s = 0; s < SDL_NUM_SCANCODES; ++s)
        if (SdlVirtualKey(s, 0) == vk)
            return static_cast<SDL_Scancode>(s);
    return SDL_SCANCODE_UNKNOWN;
}

// Owns the SDL video subsystem, the window, its GL context and the arrow cursor.
class SdlDisplay : public IDisplay {
public:
    // The window, context and cursor belong to the video subsystem, so they go before it is shut
    // down.
    ~SdlDisplay() override
    {
        DestroyWindow();
        if (videoUp_)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Asks for display 0 and leaves the outputs untouched on failure. It works before any window
    // exists, because it starts video itself.
    bool DesktopSize(int* w, int* h) override
    {
        if (!StartVideo())
            return false;
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
            return false;
        *w = mode.w;
        *h = mode.h;
        // Headless runs get a desktop larger than the design size, so nothing forces full screen.
        if (ph::IsHeadlessRun()) {
            *w = std::max(*w, 1920);
            *h = std::max(*h, 1080);
        }
        return true;
    }

    // Replaces any window already open. The new one stays hidden until ShowWindow, and a failure
    // at any step leaves no window behind, with SDL's reason in error when that is not null.
    bool CreateWindow(const std::string& caption, int bw, int bh, bool fullscreen, bool depth,
                      std::string* error) override
    {
        if (!StartVideo()) {
            if (error)
                *error = SDL_GetError();
            return false;
        }
        DestroyWindow();
        // SDL reads these attributes when it creates the window and context, so they must be set
        // first. Version 3.3 core matches shaders written for #version 330.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // Frames are drawn straight into this buffer when it shows them one to one:
        // no alpha channel (destination alpha reads one), depth only when asked.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth ? 24 : 0);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
        // This mode keeps the desktop resolution instead of switching to bw x bh; Box then works
        // out where the picture sits in the larger window.
        if (fullscreen)
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, bw, bh, flags);
        if (!window_) {
            if (error)
                *error = SDL_GetError();
            return false;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            if (error)
                *error = SDL_GetError();
            // Without a context the window is useless, and HasWindow must report false after a
            // failure.
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            return false;
        }
        SDL_GL_MakeCurrent(window_, context_);
        sizeStale_ = true;
        bw_ = bw;
        bh_ = bh;
        // Kept even when starting in full screen, so SetFullscreen(false) has a size to go back
        // to. No position is known in that case and the window is centred.
        windowedW_ = bw;
        windowedH_ = bh;
        if (!arrow_)
            arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        if (arrow_)
            SDL_SetCursor(arrow_);
        // Assumed until PollEvent sees a focus or minimise event that says otherwise.
        focus_ = true;
        minimised_ = false;
        return true;
    }

    // Can be called with nothing open. The order matters: capture is released while window_ is
    // still set, as CaptureMouse ignores the call otherwise, and the context is detached and
    // deleted before its window.
    void DestroyWindow() override
    {
        if (captured_)
            CaptureMouse(false);
        if (context_) {
            SDL_GL_MakeCurrent(window_, nullptr);
            SDL_GL_DeleteContext(context_);
            context_ = nullptr;
        }
        if (window_) {
            SDL_DestroyWindow(window_);
            window_ = nullptr;
        }
        if (arrow_) {
            SDL_FreeCursor(arrow_);
            arrow_ = nullptr;
        }
    }

    bool HasWindow() const override { return window_ != nullptr; }
    void* WindowHandle() const override { return window_; }
    void ShowWindow() override
    {
        if (window_)
            SDL_ShowWindow(window_);
        // The window manager may give the window another size once it is shown, so the next
        // TrackSize measures afresh.
        sizeStale_ = true;
    }
    void HideWindow() override { if (window_) SDL_HideWindow(window_); }
    void MinimizeWindow() override { if (window_) SDL_MinimizeWindow(window_); }
    void RestoreWindow() override
    {
        if (window_)
            SDL_RestoreWindow(window_);
        sizeStale_ = true;
    }
    void SetTitle(const std::string& title) override { if (window_) SDL_SetWindowTitle(window_, title.c_str()); }

    void SetFullscreen(bool fullscreen) override
    {
        if (!window_)
            return;
        // SDL_WINDOW_FULLSCREEN_DESKTOP contains the plain full-screen bit too, so a non-zero
        // result covers both kinds.
        bool isFull = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        if (fullscreen == isFull)
            return;
        // Must be read before the switch; afterwards SDL would report the full-screen position.
        if (fullscreen) {
            // Where the window was, to put it back there when it is a window again.
            SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
            haveWindowedPos_ = true;
        }
        SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        sizeStale_ = true;
        if (!fullscreen) {
            // Uses the latest size from CreateWindow or SetBackBufferSize, so a size chosen during
            // full screen takes effect here.
            SDL_SetWindowSize(window_, windowedW_, windowedH_);
            if (haveWindowedPos_)
                SDL_SetWindowPosition(window_, windowedX_, windowedY_);
            else
                SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
    }

    // In full screen only the stored sizes change: the picture is fitted anew at once, while the
    // window itself follows when it leaves full screen.
    void SetBackBufferSize(int bw, int bh) override
    {
        bw_ = bw;
        bh_ = bh;
        windowedW_ = bw;
        windowedH_ = bh;
        if (window_ && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP))
            SDL_SetWindowSize(window_, bw, bh);
        sizeStale_ = true;
    }

    bool PollEvent(PlatformEvent& out) override;

    // Gives 0 x 0 without a window.
    void DrawableSize(int* w, int* h) override
    {
        *w = *h = 0;
        if (!window_)
            return;
        TrackSize();
        *w = drawW_;
        *h = drawH_;
    }
    void SwapBuffers() override { if (window_) SDL_GL_SwapWindow(window_); }
    // False without a window or when the driver refuses the interval.
    bool SetSwapInterval(int interval) override { return window_ && SDL_GL_SetSwapInterval(interval) == 0; }

    // Takes back-buffer pixels, as events report them, and turns them into SDL's window units.
    // Fractions are cut off because SDL accepts whole units only.
    void WarpMouse(float x, float y) override
    {
        if (!window_)
            return;
        float wx, wy;
        Box().ToWindow(x, y, bw_, bh_, &wx, &wy);
        SDL_WarpMouseInWindow(window_, static_cast<int>(wx), static_cast<int>(wy));
    }

    // SDL's figure dates from the last time events were pumped. Without a window Box maps the back
    // buffer onto itself and the position passes through unchanged.
    void GetMouse(float* x, float* y) override
    {
        int wx = 0, wy = 0;
        SDL_GetMouseState(&wx, &wy);
        Box().ToBackBuffer(static_cast<float>(wx), static_cast<float>(wy), bw_, bh_, x, y);
    }

    // Acts only on a change, and captured_ also makes IsMouseOver answer true during a drag beyond
    // the window's edge.
    void CaptureMouse(bool on) override
    {
        if (window_ && on != captured_) {
            SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
            captured_ = on;
        }
    }

    void ShowCursor(bool on) override { SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE); }

    bool IsMouseOver() override
    {
        if (!window_)
            return false;
        if (captured_)
            return true;
        if (SDL_GetMouseFocus() != window_)
            return false;
        int wx = 0, wy = 0;
        SDL_GetMouseState(&wx, &wy);
        Letterbox lb = Box();
        // The bars around the picture do not count as over it. An 800 x 600 picture in a 1000 x
        // 1000 window is 1000 x 750 at y = 125, so y from 125 to 874 is inside.
        return wx >= lb.x && wy >= lb.y && wx < lb.x + lb.w && wy < lb.y + lb.h;
    }

    bool IsKeyHeld(int vk) override
    {
        // Windows codes 1, 2 and 4 are the mouse buttons. SDL numbers the middle one 2 and the
        // right one 3, hence the translation. The global state also covers a pointer outside the
        // window.
        if (vk == 1 || vk == 2 || vk == 4) {
            Uint32 b = SDL_GetGlobalMouseState(nullptr, nullptr);
            int sdlButton = vk == 1 ? SDL_BUTTON_LEFT : vk == 2 ? SDL_BUTTON_RIGHT : SDL_BUTTON_MIDDLE;
            return (b & SDL_BUTTON(sdlButton)) != 0;
        }
        // The modifiers are asked for by mask because ScancodeOf would find only the left key of
        // each pair.
        if (vk == 0x10)
            return (SDL_GetModState() & KMOD_SHIFT) != 0;
        if (vk == 0x11)
            return (SDL_GetModState() & KMOD_CTRL) != 0;
        if (vk == 0x12)
            return (SDL_GetModState() & KMOD_ALT) != 0;
        SDL_Scancode s = ScancodeOf(vk);
        if (s == SDL_SCANCODE_UNKNOWN)
            return false;
        // SDL owns this array, indexed by scancode, and updates it as events are pumped.
        const Uint8* state = SDL_GetKeyboardState(nullptr);
        return state && state[s];
    }

    int ModFlags() override { return ModsToFlags(SDL_GetModState()); }

    // Returns the charge in percent on battery, -1 on mains power and -2 when the state or the
    // charge is unknown.
    int PowerStatus() override
    {
        int percent = -1;
        switch (SDL_GetPowerInfo(nullptr, &percent)) {
        case SDL_POWERSTATE_ON_BATTERY: return percent >= 0 ? percent : -2;
        case SDL_POWERSTATE_NO_BATTERY:
        case SDL_POWERSTATE_CHARGING:
        case SDL_POWERSTATE_CHARGED: return -1;
        default: return -2;
        }
    }

    bool OpenUrl(const std::string& url) override
    {
        if (!StartVideo())
            return false;
        return SDL_OpenURL(url.c_str()) == 0;
    }

    bool IsHeadless() const override
    {
        if (ph::IsHeadlessRun())
            return true;
        // SDL names a driver only once video has started. Before that the environment variable
        // tells which one was asked for.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver)
            driver = std::getenv("SDL_VIDEODRIVER");
        return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    }

    void MessageBox(const std::string& title, const std::string& text, bool warning) override
    {
        // A real box blocks until someone dismisses it, which would hang a run without a screen,
        // so the text goes to the log.
        if (IsHeadless()) {
            PH_LOG(1) << "Message box \"" << title << "\": " << text;
            return;
        }
        SDL_ShowSimpleMessageBox(warning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION, title.c_str(),
                                 text.c_str(), nullptr);
    }

private:
    // Starts video on first need; later calls return at once. A failed start leaves videoUp_
    // false, so the next call tries again.
    bool StartVideo()
    {
        if (videoUp_)
            return true;
        // SDL looks at the signal hint while it initialises, so the hints come before
        // SDL_InitSubSystem.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Keeps a full-screen window up when another window takes the focus.
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        // Lets the click that brings the window to the front also count as a click in it.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        // Closing the window is one request, asked once; SDL would add a quit event.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            PH_LOG(0) << "SDL video start-up failed: " << SDL_GetError();
            return false;
        }
        // The window system's own notes of a moved or resized window, which SDL
        // drops when they match what it had asked for.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        // In place of SDL's handlers: these ask once, and a second signal ends the process.
        InstallCloseSignals();
        videoUp_ = true;
        return true;
    }

    // Measures the window again when it may have changed: after the display's own
    // requests and window events (marked stale), or when SDL's figure moved. The
    // surface is asked for its size, as SDL takes a full-screen request as carried
    // out whether or not the window grew; the window size in SDL's units (those of
    // the pointer) is the surface's in SDL's ratio of units to pixels.
    void TrackSize()
    {
        int sw = 0, sh = 0;
        SDL_GL_GetDrawableSize(window_, &sw, &sh);
        // Called for every pointer conversion, so the usual case ends here after one cheap query.
        if (!sizeStale_ && sw == reportedW_ && sh == reportedH_)
            return;
        sizeStale_ = false;
        reportedW_ = sw;
        reportedH_ = sh;
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        int gw = 0, gh = 0;
        // CurrentSurfaceSize takes no window, so its answer is used only while this window is the
        // current one. The checks on sw and sh also guard the divisions below.
        if (sw > 0 && sh > 0 && SDL_GL_GetCurrentWindow() == window_ && CurrentSurfaceSize(&gw, &gh)) {
            drawW_ = gw;
            drawH_ = gh;
            // With SDL reporting 1600 pixels for 800 units and a surface of 2560 pixels, the
            // window is 2560 * 800 / 1600 = 1280 units wide. The wide type keeps the product from
            // overflowing.
            pointW_ = static_cast<int>(static_cast<long long>(gw) * ww / sw);
            pointH_ = static_cast<int>(static_cast<long long>(gh) * wh / sh);
        } else {
            // No surface figure is available, so SDL's own are taken as they are.
            drawW_ = sw;
            drawH_ = sh;
            pointW_ = ww;
            pointH_ = wh;
        }
    }

    // Where the back buffer shows in the window, in SDL's window units.
    Letterbox Box()
    {
        // Fitting the back buffer into itself gives a one-to-one mapping with no offset.
        if (!window_)
            return Letterbox::Fit(bw_, bh_, bw_, bh_);
        TrackSize();
        return Letterbox::Fit(pointW_, pointH_, bw_, bh_);
    }

    void ActivateEvent(PlatformEvent& out)
    {
        out.kind = PlatformEvent::Activate;
        // Focus and minimising arrive as separate events, so each one reports the combined result
        // of both flags.
        out.active = focus_ && !minimised_;
    }

    bool videoUp_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    SDL_Cursor* arrow_ = nullptr;
    // Size of the game's picture in pixels, the coordinate space of the positions in events and of
    // WarpMouse.
    int bw_ = 0, bh_ = 0;
    // The window as measured: SDL's drawable figure then, the surface's pixels and
    // the window in SDL's units.
    bool sizeStale_ = true;
    int reportedW_ = 0, reportedH_ = 0;
    int drawW_ = 0, drawH_ = 0;
    int pointW_ = 0, pointH_ = 0;
    // Size and place to return to when leaving full screen. The position is valid only once
    // haveWindowedPos_ is set.
    int windowedW_ = 0, windowedH_ = 0;
    int windowedX_ = 0, windowedY_ = 0;
    bool haveWindowedPos_ = false;
    bool captured_ = false;
    bool focus_ = true;
    bool minimised_ = false;
};

// Returns one event per call and false once the queue is empty, so callers repeat it until then.
// SDL events with nothing to report are consumed inside the loop, though they may still mark the
// size stale.
bool SdlDisplay::PollEvent(PlatformEvent& out)
{
    if (!videoUp_)
        return false;
    // Asked before SDL's queue, so a close signal does not wait behind pending input.
    if (const int signal = TakeCloseSignal()) {
        PH_LOG(2) << CloseSignalName(signal) << " asks the game to close, as its close button does";
        out = PlatformEvent();
        out.kind = PlatformEvent::CloseRequest;
        return true;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Cleared for each SDL event, so no field carries over from one that was skipped.
        out = PlatformEvent();
        switch (e.type) {
        case SDL_QUIT:
            out.kind = PlatformEvent::CloseRequest;
            return true;
        case SDL_SYSWMEVENT:
            // Not passed on; it only makes the next size query measure again.
            if (IsWindowReconfigured(e))
                sizeStale_ = true;
            break;
        case SDL_WINDOWEVENT:
            // Set for every window event, before its kind is looked at, because a size change can
            // come with any of them.
            sizeStale_ = true;
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                out.kind = PlatformEvent::CloseRequest;
                return true;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                focus_ = true;
                ActivateEvent(out);
                return true;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                focus_ = false;
                ActivateEvent(out);
                return true;
            case SDL_WINDOWEVENT_MINIMIZED:
                minimised_ = true;
                ActivateEvent(out);
                return true;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                // Maximising or restoring a window that was not minimised leaves its active state
                // alone, so there is nothing to report.
                if (!minimised_)
                    break;
                minimised_ = false;
                ActivateEvent(out);
                return true;
            case SDL_WINDOWEVENT_EXPOSED:
                out.kind = PlatformEvent::Expose;
                return true;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                out.kind = PlatformEvent::Resized;
                return true;
            case SDL_WINDOWEVENT_LEAVE:
                out.kind = PlatformEvent::PointerLeft;
                return true;
            default:
                break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.kind = e.type == SDL_KEYDOWN ? PlatformEvent::KeyDown : PlatformEvent::KeyUp;
            out.vk = SdlVirtualKey(e.key.keysym.scancode, e.key.keysym.sym);
            out.scancode = e.key.keysym.scancode;
            out.repeat = e.key.repeat != 0;
            // Tells the receiver to expect the character in a separate TextInput event instead of
            // deriving it from the key.
            out.typesText = e.type == SDL_KEYDOWN && SDL_IsTextInputActive();
            // Taken from the event itself, so it holds the modifiers at the time of the key press.
            // The mouse cases below ask for the current state.
            out.mods = ModsToFlags(e.key.keysym.mod);
            GetMouse(&out.x, &out.y);
            return true;
        case SDL_TEXTINPUT:
            out.kind = PlatformEvent::TextInput;
            {
                // Copies at most seven bytes and leaves room for the terminator. One UTF-8
                // character needs no more than four.
                size_t n = std::min(std::strlen(e.text.text), sizeof out.text - 1);
                std::memcpy(out.text, e.text.text, n);
                out.text[n] = 0;
            }
            return true;
        case SDL_MOUSEMOTION:
            out.kind = PlatformEvent::MouseMove;
            Box().ToBackBuffer(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), bw_, bh_, &out.x, &out.y);
            out.mods = ModFlags();
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int b = e.button.button;
            // Other buttons, such as the side ones, are skipped and the loop goes on to the next
            // event.
            if (b != SDL_BUTTON_LEFT && b != SDL_BUTTON_RIGHT && b != SDL_BUTTON_MIDDLE)
                break;
            out.kind = e.type == SDL_MOUSEBUTTONDOWN ? PlatformEvent::ButtonDown : PlatformEvent::ButtonUp;
            // The same numbers that IsKeyHeld accepts for the mouse buttons.
            out.button = b == SDL_BUTTON_LEFT ? 1 : b == SDL_BUTTON_RIGHT ? 2 : 4;
            out.clicks = e.button.clicks;
            Box().ToBackBuffer(static_cast<float>(e.button.x), static_cast<float>(e.button.y), bw_, bh_, &out.x, &out.y);
            out.mods = ModFlags();
            return true;
        }
        case SDL_MOUSEWHEEL: {
            out.kind = PlatformEvent::Wheel;
            // The precise value has fractions on touchpads and fine wheels: half a notch gives 0.5
            // * 120 = 60. Flipped events have their sign turned back, so positive still means away
            // from the user.
            float y = e.wheel.preciseY;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                y = -y;
            out.wheelDelta = static_cast<int>(std::lround(y * 120.0f));
            Box().ToBackBuffer(static_cast<float>(e.wheel.mouseX), static_cast<float>(e.wheel.mouseY), bw_, bh_, &out.x, &out.y);
            out.mods = ModFlags();
            return true;
        }
        default:
            break;
        }
    }
    return false;
}

}  // namespace

// Built on the first call and shared by all callers, who must not delete it.
IClock& SystemClock()
{
    static SdlClock clock;
    return clock;
}

// Finds the largest rectangle of the back buffer's proportions that fits dw x dh, and centres it.
// If any size is zero or negative the result is a default Letterbox.
Letterbox Letterbox::Fit(int dw, int dh, int bw, int bh)
{
    Letterbox lb;
    if (dw <= 0 || dh <= 0 || bw <= 0 || bh <= 0)
        return lb;
    // Compares the proportions by cross-multiplying, which avoids rounding. For 800 x 600 in 1920
    // x 1200, 1152000 exceeds 960000, so the height fills: h = 1200, w = 800 * 1200 / 600 = 1600
    // and x = 160.
    if (static_cast<long long>(dw) * bh <= static_cast<long long>(dh) * bw) {
        lb.w = dw;
        lb.h = static_cast<int>(static_cast<long long>(bh) * dw / bw);
    } else {
        lb.h = dh;
        lb.w = static_cast<int>(static_cast<long long>(bw) * dh / bh);
    }
    // Halves the spare space; an odd pixel goes to the right or the bottom.
    lb.x = (dw - lb.w) / 2;
    lb.y = (dh - lb.h) / 2;
    return lb;
}

// With the 1600 wide picture at x = 160, window x 960 gives (960 - 160) * 800 / 1600 = 400.
// Results are not clamped: x = 0 in the left bar gives -80.
void Letterbox::ToBackBuffer(float wx, float wy, int bw, int bh, float* bx, float* by) const
{
    // An empty rectangle would divide by zero, so the point passes through unchanged.
    if (w <= 0 || h <= 0) {
        *bx = wx;
        *by = wy;
        return;
    }
    *bx = (wx - x) * bw / w;
    *by = (wy - y) * bh / h;
}

// The reverse of ToBackBuffer: 400 goes back to 160 + 400 * 1600 / 800 = 960.
void Letterbox::ToWindow(float bx, float by, int bw, int bh, float* wx, float* wy) const
{
    if (bw <= 0 || bh <= 0) {
        *wx = bx;
        *wy = by;
        return;
    }
    *wx = x + bx * w / bw;
    *wy = y + by * h / bh;
}

// Creating the display does not touch SDL yet; video starts with the first call that needs it. The
// caller owns the result.
std::unique_ptr<IDisplay> CreateSdlDisplay() { return std::make_unique<SdlDisplay>(); }
