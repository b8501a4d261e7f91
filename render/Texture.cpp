/*
 * Turns picture files, memory blocks and plain sizes into textures whose pixels belong to records
 * of the texture service. A texture keeps its record with the image and surface sizes;
 * constructors return no result, so the creating functions look for a native texture and release
 * the object when there is none. Pixel work happens between Lock and Unlock on bytes in the order
 * blue, green, red, alpha. Loading by name first settles which file exists, then decodes it
 * through the current renderer or directly, and last merges a separate alpha picture.
 */
#include "render/Texture.h"

#include "foundation/FileSystem.h"
#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "system/TextureService.h"

#include <algorithm>
#include <cstring>

namespace pr {

namespace {

Renderer* gRenderer = nullptr;

uint8_t ClampByte(int v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Used when no renderer was made (tools, tests): the same textures either way.
Texture* LoadTextureFile(const ph::string& path, bool mipmaps)
{
    DX9Texture* tex = new DX9Texture(path, mipmaps);
    // A missing native texture is how a failed constructor shows; the empty object is released so
    // that callers get either a usable texture or null.
    if (!tex->GetNativeTexture()) {
        tex->Release();
        return nullptr;
    }
    return tex;
}

}  // namespace

// ---- DX9Texture ----

DX9Texture::DX9Texture(int width, int height)
{
    record_ = TextureService::Instance().Create(width, height);
    if (!record_) {
        PH_LOG(2) << "Can't create texture.";
        return;
    }
    imageWidth_ = width;
    imageHeight_ = height;
    // The surface can be larger than the image asked for, so both sizes are kept.
    surfaceWidth_ = record_->width;
    surfaceHeight_ = record_->height;
}

DX9Texture::DX9Texture(const ph::string& path, bool mipmaps, const PixelAllowance* allowance)
{
    ph::IInputStream* stream = ph::FileSystem::instance()->openForReading(path);
    if (!stream)
        return;
    uint32_t size = stream->size();
    const char* data = size ? stream->data() : nullptr;
    if (data) {
        LoadFromMemory(data, size, mipmaps, path, allowance);
    } else if (size == 0) {
        PH_LOG(0) << "Picture " << path << " not loaded: the file is empty";
    }
    stream->Release();
}

DX9Texture::DX9Texture(const void* data, size_t size, bool mipmaps)
{
    LoadFromMemory(data, size, mipmaps, "in memory");
}

DX9Texture::~DX9Texture()
{
    // A texture destroyed between Lock and Unlock is unlocked before its record is freed.
    if (record_ && locked_)
        TextureService::Instance().Unlock(record_);
    TextureService::Instance().Free(record_);
}

bool DX9Texture::LoadFromMemory(const void* data, size_t size, bool mipmaps, const ph::string& source,
                                const PixelAllowance* allowance)
{
    // The decoder reads the content whatever the format asked for, so the second
    // attempt of the original (the file's own format) could not succeed where the
    // first failed.
    std::string reason;
    record_ = TextureService::Instance().Load(data, size, mipmaps, &reason, allowance);
    if (!record_) {
        PH_LOG(0) << "Picture " << source << " not loaded: " << reason;
        PH_LOG(2) << "Can't create texture.";
        return false;
    }
    imageWidth_ = record_->imageWidth;
    imageHeight_ = record_->imageHeight;
    surfaceWidth_ = record_->width;
    surfaceHeight_ = record_->height;
    return true;
}

uint8_t* DX9Texture::Lock(const IntRect& rect, int mode)
{
    if (!record_)
        return nullptr;
    uint32_t* p = TextureService::Instance().Lock(record_, mode == LOCK_READONLY, rect.x, rect.y,
                                                  rect.width, rect.height);
    if (!p)
        return nullptr;
    locked_ = true;
    return reinterpret_cast<uint8_t*>(p);
}

void DX9Texture::Unlock()
{
    if (!record_)
        return;
    TextureService::Instance().Unlock(record_);
    locked_ = false;
}

bool DX9Texture::TestAlpha(const IntPoint& point, uint32_t threshold)
{
    IntRect r;
    r.x = point.x;
    r.y = point.y;
    r.width = 1;
    r.height = 1;
    const uint8_t* p = Lock(r, LOCK_READONLY);
    if (!p)
        return false;
    // Byte 3 of the pixel is its alpha. A threshold of 0 makes a hit of each pixel that can be
    // locked; a failed lock is a miss.
    bool hit = p[3] >= threshold;
    Unlock();
    return hit;
}

void DX9Texture::Bind()
{
    // The batcher binds; here the device copy is only brought up to date.
    if (record_)
        TextureService::Instance().Prepare(record_);
}

void DX9Texture::UploadYUV(const uint8_t* frame)
{
    if (!frame)
        return;
    uint8_t* dst = Lock(IntRect(), LOCK_WRITE);
    if (!dst)
        return;
    // The frame is image-sized; rows of a wider surface keep their tail.
    int w = std::min(imageWidth_, surfaceWidth_), h = std::min(imageHeight_, surfaceHeight_);
    for (int row = 0; row < h; ++row) {
        const uint8_t* src = frame + static_cast<size_t>(row) * imageWidth_ * 4;
        uint8_t* out = dst + static_cast<size_t>(row) * surfaceWidth_ * 4;
        for (int col = 0; col < w; ++col, src += 4, out += 4) {
            // Fixed-point conversion scaled by 256, where adding 128 rounds before the shift. With
            // u and v bytes at 128, a y byte of 16 gives 128 >> 8 = 0 and one of 235 gives (298 *
            // 219 + 128) >> 8 = 255. Strong colours leave 0..255 and are clamped. The target's
            // fourth byte stays as it was.
            int y = src[2] - 16, u = src[1] - 128, v = src[0] - 128;
            out[0] = ClampByte((298 * y + 516 * u + 128) >> 8);
            out[1] = ClampByte((298 * y - 100 * u - 208 * v + 128) >> 8);
            out[2] = ClampByte((298 * y + 409 * v + 128) >> 8);
        }
    }
    Unlock();
}

// ---- Renderer ----

Renderer::Renderer()
{
    gRenderer = this;
}

Renderer::~Renderer()
{
    // A newer renderer may have taken over since; it stays current when an older one goes.
    if (gRenderer == this)
        gRenderer = nullptr;
    PH_LOG(2) << "renderer destroyed.";
}

Renderer* Renderer::Instance()
{
    return gRenderer;
}

Texture* DX9Renderer::CreateTextureFromMemory(const void* data, size_t size, bool mipmaps)
{
    DX9Texture* tex = new DX9Texture(data, size, mipmaps);
    if (!tex->GetNativeTexture()) {
        tex->Release();
        return nullptr;
    }
    return tex;
}

Texture* DX9Renderer::LoadTexture(const ph::string& path, bool mipmaps)
{
    return LoadTextureFile(path, mipmaps);
}

Texture* DX9Renderer::CreateTexture(int width, int height)
{
    DX9Texture* tex = new DX9Texture(width, height);
    if (!tex->GetNativeTexture()) {
        tex->Release();
        return nullptr;
    }
    return tex;
}

Texture* DX9Renderer::CreateWhiteTexture(int width, int height)
{
    Texture* tex = CreateTexture(width, height);
    if (!tex)
        return nullptr;
    if (uint8_t* p = tex->Lock(IntRect(), LOCK_WRITE)) {
        // The fill covers the texture's own size rather than the size asked for, and 0xFF in all
        // four bytes is opaque white.
        std::memset(p, 0xFF, static_cast<size_t>(tex->GetWidth()) * tex->GetHeight() * 4);
        tex->Unlock();
    }
    return tex;
}

// ---- loading by name ----

bool MergeAlpha(Texture& colour, Texture& alpha)
{
    // Copies byte 2, the red of the alpha picture, into byte 3 of the colour picture. Both stay
    // locked during the copy, and when the second lock fails the first is undone.
    uint8_t* dst = colour.Lock(IntRect(), LOCK_WRITE);
    if (!dst)
        return false;
    const uint8_t* src = alpha.Lock(IntRect(), LOCK_READONLY);
    if (!src) {
        colour.Unlock();
        return false;
    }
    // 64-bit sizes keep y * ha and x * wa from overflowing. From 4 alpha columns to 8 colour
    // columns, x = 5 reads 5 * 4 / 8 = 2.
    const int64_t wc = colour.GetWidth(), hc = colour.GetHeight();
    const int64_t wa = alpha.GetWidth(), ha = alpha.GetHeight();
    // Exact integer nearest-neighbour: accumulating 1/W in floats drifts and
    // misplaces columns whenever W is not a power of two.
    for (int64_t y = 0; y < hc; ++y) {
        const uint8_t* arow = src + static_cast<size_t>(y * ha / hc) * wa * 4;
        uint8_t* crow = dst + static_cast<size_t>(y) * wc * 4;
        for (int64_t x = 0; x < wc; ++x)
            crow[x * 4 + 3] = arow[(x * wa / wc) * 4 + 2];
    }
    colour.Unlock();
    alpha.Unlock();
    return true;
}

Texture* LoadTexture(const ph::string& nameIn, const ph::string& alphaPathIn, ph::string* file)
{
    if (file)
        file->clear();
    ph::string name = nameIn, alphaPath = alphaPathIn;
    ph::normalizeSlashes(name);
    ph::normalizeSlashes(alphaPath);
    ph::FileSystem* fs = ph::FileSystem::instance();

    const ph::string ext = ph::getExtension(name);
    const ph::string base = ph::getBaseName(name);
    const ph::string dir = ph::getDirectory(name);
    ph::string path = name, pathExt = ext;

    if (!fs->exists(name)) {
        if (base.empty() || dir.empty())
            return nullptr;
        static const char* const kEndings[] = {"png", "jpg", "rgb.jpg", "jpeg"};
        bool found = false;
        // The search doesn't stop at a hit, so the last ending that exists wins: with both png and
        // jpg present, jpg is loaded.
        for (const char* ending : kEndings) {
            ph::string candidate = dir + "/" + base + "." + ending;
            if (fs->exists(candidate)) {
                path = candidate;
                pathExt = ending;
                found = true;
            }
        }
        if (!found)
            return nullptr;
    }
    // Set before decoding: the caller learns the path even when the picture then fails to load,
    // and gets an empty string when no file was found.
    if (file)
        *file = path;

    Renderer* renderer = Renderer::Instance();
    Texture* tex = renderer ? renderer->LoadTexture(path, false) : LoadTextureFile(path, false);
    if (!tex)
        return nullptr;

    // Colour and alpha come as two pictures here. An alpha file that is missing or doesn't decode
    // leaves the colour texture as loaded.
    if (pathExt == "rgb.jpg") {
        ph::string alphaName = alphaPath.empty() ? dir + "/" + base + ".alpha.jpg" : alphaPath;
        if (fs->exists(alphaName)) {
            Texture* alpha = renderer ? renderer->LoadTexture(alphaName, false) : LoadTextureFile(alphaName, false);
            if (alpha) {
                MergeAlpha(*tex, *alpha);
                alpha->Release();
            }
        }
    }
    return tex;
}

}  // namespace pr
