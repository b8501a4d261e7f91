#pragma once
// What the window system itself says of a GL window, for the places where SDL
// reports what it asked for rather than what happened: a full-screen request
// counts as carried out even when nothing resized the window (an X server
// without a window manager, the offscreen driver's fixed surface).
#include <SDL2/SDL_events.h>

// Size in pixels of the draw surface of the GL context current on this thread,
// asked of GLX or EGL, whichever made the context; false when neither has one.
bool CurrentSurfaceSize(int* w, int* h);

// Whether a window-manager event (SDL_SYSWMEVENT) tells that the window system
// moved or resized a window, which SDL passes on only when it differs from what
// SDL had asked for.
bool IsWindowReconfigured(const SDL_Event& e);
