/*
 * Keeps each texture as a CPU copy and brings the device texture in line with it when a name is
 * asked for. Create and Load fill the copy after the same size checks; Lock and Unlock hand it out
 * and gather the changed rectangle; Prepare makes the device texture if needed and uploads that
 * rectangle. The stored generation tells a live device name from one left by an earlier device, so
 * textures with a copy survive a device being made again.
 */
#include "system/TextureService.h"

#include "platform/display/GfxBackend.h"

#include "foundation/InputLimits.h"
#include "system/picture/PictureCheck.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

TextureService& TextureService::Instance()
{
    static TextureService service;
    return service;
}

// A name made in generation 3 is stale once the backend reports 4. The caller must pass a non-null
// texture.
bool TextureService::Alive(const GfxTexture* tex) const
{
    return backend_ && tex->deviceName && tex->generation == backend_->Generation();
}

std::string TextureService::SizeProblem(int64_t w, int64_t h) const
{
    const std::string size = std::to_string(w) + " x " + std::to_string(h) + " pixels";
    if (w <= 0 || h <= 0)
        return size + " is no picture";
    // Without a backend, or when it reports 0, only the fixed side limit applies, so sizes can be
    // judged before a device exists.
    const int64_t deviceSide = backend_ ? backend_->MaxTextureSize() : 0;
    const int64_t maxSide = deviceSide > 0 ? std::min<int64_t>(deviceSide, limits::kMaxPictureSide) : limits::kMaxPictureSide;
    if (w > maxSide || h > maxSide)
        return size + " exceed the largest texture side, " + std::to_string(maxSide);
    if (w * h > limits::kMaxPicturePixels)
        return size + " exceed the picture budget of " + std::to_string(limits::kMaxPicturePixels) + " pixels";
    return std::string();
}

GfxTexture* TextureService::Create(int w, int h)
{
    if (!SizeProblem(w, h).empty())
        return nullptr;
    const size_t bytes = static_cast<size_t>(w) * h * 4;
    auto* zeroed = static_cast<uint8_t*>(std::calloc(bytes, 1));
    if (!zeroed)
        return nullptr;
    GfxTexture* tex = new GfxTexture;
    tex->width = w;
    tex->height = h;
    tex->pixels = PixelBuffer(zeroed, bytes, std::free);
    return tex;
}

GfxTexture* TextureService::Load(const void* data, size_t size, bool mipmaps, std::string* reason,
                                 const PixelAllowance* allowance)
{
    std::string why;
    if (!reason)
        reason = &why;
    if (!data || size == 0) {
        *reason = "no bytes";
        return nullptr;
    }
    // stb_image takes the length as an int, so a larger size would not survive the cast below.
    if (size > static_cast<size_t>(INT_MAX)) {
        *reason = "more bytes than the decoder reads";
        return nullptr;
    }
    const auto* bytes = static_cast<const stbi_uc*>(data);
    // The header alone first: a picture too large for the limits is refused
    // before its data is walked or anything is decoded.
    const picture::Header header = picture::ReadHeader(bytes, size);
    *reason = header.problem;
    if (reason->empty())
        *reason = SizeProblem(header.width, header.height);
    if (reason->empty() && allowance && header.width * header.height > allowance->pixels)
        *reason = std::to_string(header.width) + " x " + std::to_string(header.height) + " pixels exceed " +
                  allowance->what;
    if (!reason->empty())
        return nullptr;
    const picture::Verdict verdict = picture::CheckDecoding(bytes, size, header);
    *reason = verdict.problem;
    if (reason->empty() && verdict.decodeBytes > limits::kMaxPictureDecodeBytes)
        *reason = std::string("decoding this ") + picture::FormatName(header.format) + " picture would hold " +
                  limits::beyondLimit(verdict.decodeBytes, limits::kMaxPictureDecodeBytes) + " at once";
    if (!reason->empty())
        return nullptr;
    int w = 0, h = 0, n = 0;
    stbi_uc* rgba = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &n, 4);
    if (!rgba) {
        *reason = stbi_failure_reason() ? stbi_failure_reason() : "cannot be decoded";
        return nullptr;
    }
    // The limits were applied to the header's size, so a picture that decodes to another size has
    // not passed them. No PixelBuffer owns the block yet, hence the explicit free.
    if (w != header.width || h != header.height) {
        stbi_image_free(rgba);
        *reason = "decoded as " + std::to_string(w) + " x " + std::to_string(h) + " pixels, not the " +
                  std::to_string(header.width) + " x " + std::to_string(header.height) + " of its header";
        return nullptr;
    }
    // The decoder's block becomes the copy, turned into B,G,R,A in place: one
    // decoded picture in memory, never two.
    const size_t count = static_cast<size_t>(w) * h;
    // R,G,B,A of 10,20,30,40 becomes 30,20,10,40.
    for (size_t i = 0; i < count; ++i)
        std::swap(rgba[i * 4 + 0], rgba[i * 4 + 2]);
    GfxTexture* tex = new GfxTexture;
    tex->width = tex->imageWidth = w;
    tex->height = tex->imageHeight = h;
    tex->mipmaps = mipmaps;
    tex->pixels = PixelBuffer(rgba, count * 4, stbi_image_free);
    return tex;
}

// The record takes over the name: Free deletes it while its device lives. Once the device is made
// again, Prepare returns 0 for this record, as there is no copy to rebuild from.
GfxTexture* TextureService::WrapDeviceTexture(uint32_t name, int w, int h)
{
    GfxTexture* tex = new GfxTexture;
    tex->width = w;
    tex->height = h;
    tex->isTarget = true;
    tex->deviceName = name;
    tex->generation = backend_ ? backend_->Generation() : 0;
    tex->dirty = false;
    return tex;
}

void TextureService::Free(GfxTexture* tex)
{
    if (!tex)
        return;
    // A stale name is left alone, because the present device may use the same number for another
    // texture.
    if (Alive(tex))
        backend_->DeleteTexture(tex->deviceName);
    delete tex;
}

uint32_t* TextureService::Lock(GfxTexture* tex, bool readOnly, int left, int top, int width, int height)
{
    if (!tex || tex->isTarget || tex->locked || tex->pixels.empty())
        return nullptr;
    // One zero is enough to select the whole texture; left and top are then ignored.
    if (width == 0 || height == 0) {
        left = top = 0;
        width = tex->width;
        height = tex->height;
    }
    // Subtracting keeps left + width from overflowing: in a 64-wide texture, left 40 with width 32
    // gives 40 > 32 and is refused.
    if (left < 0 || top < 0 || width < 0 || height < 0 || left > tex->width - width || top > tex->height - height)
        return nullptr;
    tex->locked = true;
    tex->lockReadOnly = readOnly;
    tex->lockX = left;
    tex->lockY = top;
    tex->lockW = width;
    tex->lockH = height;
    return reinterpret_cast<uint32_t*>(tex->pixels.data() + (static_cast<size_t>(top) * tex->width + left) * 4);
}

void TextureService::Unlock(GfxTexture* tex)
{
    if (!tex || !tex->locked)
        return;
    tex->locked = false;
    // Writes made under a read-only lock are not marked, so they cause no upload.
    if (tex->lockReadOnly)
        return;
    int x0 = tex->lockX, y0 = tex->lockY, x1 = tex->lockX + tex->lockW, y1 = tex->lockY + tex->lockH;
    // Changes not yet uploaded are merged into one bounding rectangle: (10,10)-(30,30) with
    // (5,40)-(15,60) gives (5,10)-(30,60). A new texture starts dirty with an empty rectangle at
    // the origin, which does no harm since its first Prepare marks everything.
    if (tex->dirty) {
        x0 = std::min(x0, tex->dirtyX0);
        y0 = std::min(y0, tex->dirtyY0);
        x1 = std::max(x1, tex->dirtyX1);
        y1 = std::max(y1, tex->dirtyY1);
    }
    tex->dirty = true;
    tex->dirtyX0 = x0;
    tex->dirtyY0 = y0;
    tex->dirtyX1 = x1;
    tex->dirtyY1 = y1;
}

uint32_t TextureService::Prepare(GfxTexture* tex)
{
    if (!tex || !backend_ || !backend_->Generation())
        return 0;
    if (tex->isTarget)
        return Alive(tex) ? tex->deviceName : 0;
    if (!Alive(tex)) {
        // First use, or the device was made again: a new device texture holds the whole copy.
        tex->deviceName = backend_->CreateTexture(tex->width, tex->height, tex->mipmaps);
        tex->generation = backend_->Generation();
        // The name stays 0 after a failed creation, so Alive is false and the next call tries
        // again.
        if (!tex->deviceName)
            return 0;
        tex->dirty = true;
        tex->dirtyX0 = tex->dirtyY0 = 0;
        tex->dirtyX1 = tex->width;
        tex->dirtyY1 = tex->height;
    }
    if (tex->dirty) {
        int w = tex->dirtyX1 - tex->dirtyX0, h = tex->dirtyY1 - tex->dirtyY0;
        // The source starts at the first changed pixel, but its rows are still a full texture
        // width apart, so tex->width is passed beside the smaller w.
        const uint8_t* src = tex->pixels.data() + (static_cast<size_t>(tex->dirtyY0) * tex->width + tex->dirtyX0) * 4;
        backend_->UploadTexture(tex->deviceName, tex->dirtyX0, tex->dirtyY0, w, h, src, tex->width, tex->mipmaps);
        tex->dirty = false;
    }
    return tex->deviceName;
}
