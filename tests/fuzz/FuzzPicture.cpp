#include "FuzzTargets.h"
#include "FuzzSupport.h"

#include "render/Texture.h"

// The input as a colour picture loaded by name the way sprites load theirs:
// "pictures/picture" is probed, found as "picture.rgb.jpg" and decoded by
// content through the texture service, and the red channel of its fixed alpha
// partner (3 x 5) is merged in. The pixels are then read back.
//
// Every input is loaded, however large the picture it declares: a few bytes
// declaring a large picture are where the decoder went wrong, and what the
// engine may refuse or decode is what is tested.
int FuzzPicture(const uint8_t* data, size_t size)
{
    fuzz::WriteScratchFile(fuzz::input::kPicture, data, size);
    pr::Texture* texture = pr::LoadTexture("pictures/picture", ph::string());
    if (!texture)
        return 0;
    fuzz::NoteParsed();
    const int w = texture->GetWidth();
    const int h = texture->GetHeight();
    texture->TestAlpha({0, 0}, 1);
    texture->TestAlpha({w - 1, h - 1}, 1);
    texture->TestAlpha({w, h}, 1);
    pr::IntRect corner;
    corner.x = w / 2;
    corner.y = h / 2;
    corner.width = w - corner.x;
    corner.height = h - corner.y;
    if (const uint8_t* pixels = texture->Lock(corner, pr::LOCK_READONLY)) {
        // The corner's first and last rows, so a short buffer shows.
        const size_t pitch = static_cast<size_t>(w) * 4;
        volatile uint8_t sum = 0;
        for (int x = 0; x < corner.width * 4; ++x)
            sum = sum + pixels[x] + pixels[(corner.height - 1) * pitch + x];
        texture->Unlock();
    }
    texture->Release();
    return 0;
}
