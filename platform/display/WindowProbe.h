#pragma once

// What a test asks of the window system itself, beside the display: the
// display's own answers (its mapping of the pointer, its sizes) are what such
// a test checks, so it must not reach the window through them.

// The first screen's desktop mode as the window system reports it (the
// display widens it in headless runs); false when there is none.
bool SystemDesktopSize(int* w, int* h);

// Puts the system pointer on a pixel of a window (the display's window
// handle), as a user's hand would.
void MovePointerToWindowPixel(void* windowHandle, int x, int y);
