/*
 * Thin calls into SDL that keep no state; the outputs stay untouched when the desktop mode query
 * fails.
 */
#include "platform/display/WindowProbe.h"

#include <SDL2/SDL.h>

bool SystemDesktopSize(int* w, int* h)
{
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return false;
    *w = mode.w;
    *h = mode.h;
    return true;
}

void MovePointerToWindowPixel(void* windowHandle, int x, int y)
{
    SDL_WarpMouseInWindow(static_cast<SDL_Window*>(windowHandle), x, y);
}
