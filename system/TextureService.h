#pragma once
// The one texture service under the system layer, shared by the Texture_*
// operations and the renderer's textures: each texture is a CPU copy of its pixels
// (B,G,R,A bytes, rows width*4 apart) plus a device texture that is (re)made and
// uploaded when the copy changed. Locking works on the copy, so reading pixels
// back never touches the device.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gfx {
class IGfxBackend;
}

struct GfxTexture {
    int width = 0, height = 0;          // surface size
    int imageWidth = 0, imageHeight = 0;  // size of the decoded image
    bool mipmaps = false;
    bool isTarget = false;               // a render target's colour: no CPU copy
    std::vector<uint8_t> pixels;         // B,G,R,A; empty for targets
    uint32_t deviceName = 0;
    uint32_t generation = 0;             // device generation deviceName belongs to
    bool dirty = true;
    int dirtyX0 = 0, dirtyY0 = 0, dirtyX1 = 0, dirtyY1 = 0;
    bool locked = false, lockReadOnly = true;
    int lockX = 0, lockY = 0, lockW = 0, lockH = 0;
};

class TextureService {
public:
    // The process-wide service; it outlives every device.
    static TextureService& Instance();

    // A texture handle of the HGE interface (HTEXTURE) is the record's address.
    static uintptr_t Handle(GfxTexture* tex) { return reinterpret_cast<uintptr_t>(tex); }
    static GfxTexture* FromHandle(uintptr_t handle) { return reinterpret_cast<GfxTexture*>(handle); }

    // The device textures are made on; null when there is none.
    void Attach(gfx::IGfxBackend* backend) { backend_ = backend; }
    gfx::IGfxBackend* Backend() const { return backend_; }

    // A zeroed texture of w x h; null for a size that is not positive or too large.
    GfxTexture* Create(int w, int h);
    // Decodes PNG, JPEG, BMP, TGA ... by content; null when the bytes are no image.
    GfxTexture* Load(const void* data, size_t size, bool mipmaps);
    // Wraps a device texture that has no CPU copy (a render target's colour).
    GfxTexture* WrapDeviceTexture(uint32_t name, int w, int h);
    // Frees the copy, and the device texture when its device is still alive.
    void Free(GfxTexture* tex);

    // Pointer to the pixel at (left, top), rows width*4 bytes apart; the whole
    // texture unless width and height are both non-zero. Null outside the texture,
    // for targets and while already locked.
    uint32_t* Lock(GfxTexture* tex, bool readOnly, int left, int top, int width, int height);
    void Unlock(GfxTexture* tex);

    // Device texture name, made and uploaded as needed; 0 without a device.
    uint32_t Prepare(GfxTexture* tex);

private:
    bool Alive(const GfxTexture* tex) const;
    gfx::IGfxBackend* backend_ = nullptr;
};
