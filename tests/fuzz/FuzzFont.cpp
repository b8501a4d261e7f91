#include "FuzzTargets.h"
#include "FuzzSupport.h"

#include "render/Font.h"

#include <cstring>

// The input as a font descriptor (pages it names load from the fonts folder,
// where "page.bmp" exists), then measured, wrapped and drawn the ways text
// fields use a font. Drawing reaches the system layer, which has no device and
// draws nothing.
int FuzzFont(const uint8_t* data, size_t size)
{
    fuzz::System();
    fuzz::WriteScratchFile(fuzz::input::kFont, data, size);
    pr::Font* font = new pr::Font(fuzz::input::kFont);
    if (!font->IsEmpty() && font->GetPageCount() > 0)
        fuzz::NoteParsed();
    const char* text = "Veylmoor \xE2\x82\xAC\n\tAbc xyz 0123 \xF0\x9F\x98\x80 end";
    font->GetTextWidth(text);
    font->GetTextHeightInBox(40.0f, text);
    const int aligns[] = {pr::Font::ALIGN_LEFT, pr::Font::ALIGN_RIGHT | pr::Font::ALIGN_BOTTOM,
                          pr::Font::ALIGN_CENTER | pr::Font::ALIGN_MIDDLE};
    for (int align : aligns) {
        font->Render(10.0f, 10.0f, align, text);
        font->PrintInBox(0.0f, 0.0f, 64.0f, 32.0f, align, "%s", text);
    }
    font->SetRotation(0.5f);
    font->Render(10.0f, 10.0f, pr::Font::ALIGN_LEFT, text);
    char wrapped[64];
    std::strncpy(wrapped, text, sizeof wrapped - 1);
    wrapped[sizeof wrapped - 1] = 0;
    font->WrapInPlace(wrapped, 30.0f);
    font->Release();
    return 0;
}
