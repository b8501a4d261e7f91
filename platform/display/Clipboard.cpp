/*
 * Copies SDL's clipboard text into a string, then frees SDL's buffer; null becomes empty.
 */
#include "platform/display/Clipboard.h"

#include <SDL.h>

std::string ClipboardText()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !SDL_HasClipboardText())
        return std::string();
    char* text = SDL_GetClipboardText();
    std::string result = text ? text : "";
    SDL_free(text);
    return result;
}
