#pragma once
#include "foundation/Pointer.h"
#include "foundation/RefCounter.h"
#include "foundation/String.h"

#include <cstddef>
#include <cstdint>

struct GfxTexture;
struct PixelAllowance;

namespace pr {

struct IntRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};
struct IntPoint {
    int32_t x = 0, y = 0;
};

// Lock modes: read-only, or reading and writing (any other value).
enum { LOCK_READONLY = 1, LOCK_WRITE = 2 };

// A counted texture: knows its image size (the picture as stored in its file) and
// its surface size (what was allocated; rows of pixels are surface width * 4 bytes
// apart, bytes in the order blue, green, red, alpha).
class Texture : public ph::RefCounter {
public:
    ~Texture() override = default;

    virtual void* GetNativeTexture() = 0;
    // The system layer's handle for quads (HTEXTURE); 0 without a device texture.
    virtual uintptr_t GetHandle() = 0;
    // Pointer to the rectangle's first pixel, or null. A zero width or height locks
    // the whole surface; rectangles reaching outside the surface are refused.
    virtual uint8_t* Lock(const IntRect& rect, int mode) = 0;
    virtual void Unlock() = 0;
    // True when the pixel's alpha is at least the threshold; false outside the surface.
    virtual bool TestAlpha(const IntPoint& point, uint32_t threshold) = 0;
    virtual void Bind() = 0;
    virtual void Reserved() = 0;
    virtual void generateAlphaTestCache(int) = 0;
    // A frame of image width * height pixels, bytes V, U, Y, unused; writes B, G, R.
    virtual void UploadYUV(const uint8_t* frame) = 0;

    int GetImageWidth() const { return imageWidth_; }
    int GetImageHeight() const { return imageHeight_; }
    int GetWidth() const { return surfaceWidth_; }
    int GetHeight() const { return surfaceHeight_; }

protected:
    int32_t imageWidth_ = 0, imageHeight_ = 0;
    int32_t surfaceWidth_ = 0, surfaceHeight_ = 0;
};

// A texture whose pixels can be replaced frame by frame (movies).
class VideoTexture : public Texture {
public:
    void Reserved() override {}
};

// A texture of the system layer's texture service: the CPU copy is the truth, the
// device texture follows it. Owns its service record.
class DX9Texture : public VideoTexture {
public:
    // Empty (zeroed) texture of the size; "Can't create texture." when refused.
    DX9Texture(int width, int height);
    // Decodes the file read through the file system; refused beyond the
    // allowance's pixels when one is given.
    DX9Texture(const ph::string& path, bool mipmaps, const PixelAllowance* allowance = nullptr);
    DX9Texture(const void* data, size_t size, bool mipmaps);
    ~DX9Texture() override;

    void* GetNativeTexture() override { return record_; }
    uintptr_t GetHandle() override { return reinterpret_cast<uintptr_t>(record_); }
    uint8_t* Lock(const IntRect& rect, int mode) override;
    void Unlock() override;
    bool TestAlpha(const IntPoint& point, uint32_t threshold) override;
    void Bind() override;
    void generateAlphaTestCache(int) override {}
    void UploadYUV(const uint8_t* frame) override;

    bool IsLocked() const { return locked_; }

private:
    // `source` names the bytes in the error line of a picture that is refused.
    bool LoadFromMemory(const void* data, size_t size, bool mipmaps, const ph::string& source,
                        const PixelAllowance* allowance = nullptr);

    bool locked_ = false;
    GfxTexture* record_ = nullptr;
};

// The texture factory. One process-wide instance: the constructor registers it,
// the destructor clears the registration. Drawing goes through the system layer.
class Renderer : public ph::RefCounter {
public:
    Renderer();
    ~Renderer() override;

    static Renderer* Instance();

    // Each returns a texture with its creation reference, or null.
    virtual Texture* CreateTextureFromMemory(const void* data, size_t size, bool mipmaps) = 0;
    virtual Texture* LoadTexture(const ph::string& path, bool mipmaps) = 0;
    virtual Texture* CreateTexture(int width, int height) = 0;
    virtual Texture* CreateWhiteTexture(int width, int height) = 0;

private:
    ph::Pointer<Texture> currentTexture_;
};

class DX9Renderer : public Renderer {
public:
    Texture* CreateTextureFromMemory(const void* data, size_t size, bool mipmaps) override;
    Texture* LoadTexture(const ph::string& path, bool mipmaps) override;
    Texture* CreateTexture(int width, int height) override;
    Texture* CreateWhiteTexture(int width, int height) override;
};

// A texture by name, probing the endings "png", "jpg", "rgb.jpg", "jpeg" when the
// name itself is missing (the last existing one wins), with the alpha of an
// "rgb.jpg" picture taken from the red channel of its ".alpha.jpg" partner (or of
// alphaPath when given). The caller owns the returned reference; null when none.
// `file`, when given, is set to the name of the file it read (one that does not
// load has its error line written already), or emptied when no file has the name.
Texture* LoadTexture(const ph::string& name, const ph::string& alphaPath, ph::string* file = nullptr);

// Alpha of every colour pixel from the red byte of the alpha texel under it,
// nearest-neighbour when the sizes differ. False when either texture cannot be locked.
bool MergeAlpha(Texture& colour, Texture& alpha);

}  // namespace pr
