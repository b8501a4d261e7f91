#pragma once
// A window-system event reduced to what the system layer's window procedure needs.
// Built by the display backend from SDL events (or by tests directly), so the
// procedure itself never sees SDL.
#include <cstdint>

struct PlatformEvent {
    enum Kind {
        None,
        KeyDown,      // vk, scancode, repeat, mods
        KeyUp,        // vk, scancode, mods
        TextInput,    // text: UTF-8 of the key just pressed
        MouseMove,    // x, y in back-buffer pixels
        ButtonDown,   // button (1 left, 2 right, 4 middle), clicks, x, y
        ButtonUp,     // button, x, y
        Wheel,        // wheelDelta (120 per notch, positive away from the user), x, y
        Activate,     // active: the window has focus and is not minimised
        CloseRequest, // the user or the window manager asks to close the window
        Expose,       // the window needs its picture again
        Resized,      // the drawable changed size
        PointerLeft,  // the pointer left the window
    };

    Kind kind = None;
    int vk = 0;         // Windows virtual-key code, 0 when unmapped
    int scancode = 0;
    bool repeat = false;
    bool typesText = false;  // key-down of a keyboard whose typed text comes as TextInput events
    int mods = 0;       // HGEINP_SHIFT .. HGEINP_NUMLOCK as held when the event happened
    float x = 0, y = 0;
    int button = 0;
    int clicks = 1;
    int wheelDelta = 0;
    bool active = false;
    char text[8] = {0};
};
