#pragma once
// The window, its GL context, the clock and the few desktop services the system
// layer needs, behind interfaces with no SDL types, so the layer's logic can run
// against fakes in tests.
#include "platform/display/PlatformEvent.h"

#include <cstdint>
#include <memory>
#include <string>

// Millisecond clock with the wrap-around of a 32-bit tick count.
class IClock {
public:
    virtual ~IClock() = default;
    virtual uint32_t NowMs() = 0;
    virtual void SleepMs(uint32_t ms) = 0;
};

// The process's real clock.
IClock& SystemClock();

// Where a back buffer of bw x bh sits inside a drawable of dw x dh: scaled to fit,
// centred, aspect kept.
struct Letterbox {
    int x = 0, y = 0, w = 0, h = 0;
    static Letterbox Fit(int dw, int dh, int bw, int bh);
    // Window pixel to back-buffer pixel.
    void ToBackBuffer(float wx, float wy, int bw, int bh, float* bx, float* by) const;
    void ToWindow(float bx, float by, int bw, int bh, float* wx, float* wy) const;
};

// One top-level window with an OpenGL 3.3 core context.
class IDisplay {
public:
    virtual ~IDisplay() = default;

    // Desktop size of the first display; false when video cannot start.
    virtual bool DesktopSize(int* w, int* h) = 0;

    // Creates the window hidden, with its GL context current. The back buffer is
    // bw x bh, with a depth buffer when asked; a full-screen window covers the
    // desktop and shows it letterboxed.
    virtual bool CreateWindow(const std::string& caption, int bw, int bh, bool fullscreen, bool depth,
                              std::string* error) = 0;
    virtual void DestroyWindow() = 0;
    virtual bool HasWindow() const = 0;
    virtual void* WindowHandle() const = 0;

    virtual void ShowWindow() = 0;
    virtual void HideWindow() = 0;
    virtual void MinimizeWindow() = 0;
    virtual void RestoreWindow() = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetFullscreen(bool fullscreen) = 0;
    virtual void SetBackBufferSize(int bw, int bh) = 0;

    // Next pending event; false when none is left.
    virtual bool PollEvent(PlatformEvent& ev) = 0;

    // The drawable in pixels as the window system has it, which is not always what
    // SDL reports (a full-screen request that nothing carried out).
    virtual void DrawableSize(int* w, int* h) = 0;
    virtual void SwapBuffers() = 0;
    virtual bool SetSwapInterval(int interval) = 0;

    // Mouse, in back-buffer pixels, through the letterbox of that drawable.
    virtual void WarpMouse(float x, float y) = 0;
    virtual void GetMouse(float* x, float* y) = 0;
    virtual void CaptureMouse(bool on) = 0;
    virtual void ShowCursor(bool on) = 0;
    virtual bool IsMouseOver() = 0;

    // Whether a key (virtual-key code, or 1/2/4 for the mouse buttons) is held now.
    virtual bool IsKeyHeld(int vk) = 0;
    // Modifier and lock flags (HGEINP_*) in force now.
    virtual int ModFlags() = 0;

    // -1 on mains, 0..100 on battery, -2 unknown.
    virtual int PowerStatus() = 0;
    // Opens a file or address with the desktop's handler.
    virtual bool OpenUrl(const std::string& url) = 0;
    // Shows a message; never blocks in headless runs (the text is logged instead).
    virtual void MessageBox(const std::string& title, const std::string& text, bool warning) = 0;
    virtual bool IsHeadless() const = 0;
};

// Windows virtual-key code of an SDL key (scan code and key code as SDL numbers);
// 0 when the key has none.
int SdlVirtualKey(int scancode, int keycode);

// The SDL2 display. Touches no SDL until first used.
std::unique_ptr<IDisplay> CreateSdlDisplay();
