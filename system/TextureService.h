#pragma once
// The one texture service under the system layer, shared by the Texture_*
// operations and the renderer's textures: each texture is a CPU copy of its pixels
// (B,G,R,A bytes, rows width*4 apart) plus a device texture that is (re)made and
// uploaded when the copy changed. Locking works on the copy, so reading pixels
// back never touches the device.
#include <cstddef>
#include <cstdint>
#include <string>

namespace gfx {
class IGfxBackend;
}

// The bytes of a texture's CPU copy, given back through the function that
// matches their allocator (the decoder's own for decoded pictures), so a
// decoded picture is kept as decoded instead of copied.
class PixelBuffer {
public:
    PixelBuffer() = default;
    PixelBuffer(uint8_t* bytes, size_t size, void (*release)(void*)) : bytes_(bytes), size_(size), release_(release) {}
    ~PixelBuffer() { reset(); }
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;
    PixelBuffer& operator=(PixelBuffer&& other) noexcept
    {
        if (this != &other) {
            reset();
            bytes_ = other.bytes_;
            size_ = other.size_;
            release_ = other.release_;
            other.bytes_ = nullptr;
            other.size_ = 0;
        }
        return *this;
    }

    uint8_t* data() const { return bytes_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    void reset()
    {
        if (bytes_)
            release_(bytes_);
        bytes_ = nullptr;
        size_ = 0;
    }

    uint8_t* bytes_ = nullptr;
    size_t size_ = 0;
    void (*release_)(void*) = nullptr;
};

struct GfxTexture {
    int width = 0, height = 0;          // surface size
    int imageWidth = 0, imageHeight = 0;  // size of the decoded image
    bool mipmaps = false;
    bool isTarget = false;               // a render target's colour: no CPU copy
    PixelBuffer pixels;                  // B,G,R,A; empty for targets
    uint32_t deviceName = 0;
    uint32_t generation = 0;             // device generation deviceName belongs to
    bool dirty = true;
    int dirtyX0 = 0, dirtyY0 = 0, dirtyX1 = 0, dirtyY1 = 0;
    bool locked = false, lockReadOnly = true;
    int lockX = 0, lockY = 0, lockW = 0, lockH = 0;
};

// A pixel limit below the picture budget for one load, and the words that
// finish the refusal "W x H pixels exceed ...".
struct PixelAllowance {
    int64_t pixels;
    std::string what;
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

    // A zeroed texture of w x h; null for a size that is not positive or beyond
    // the picture limits (InputLimits.h) or the device's maximum texture size.
    GfxTexture* Create(int w, int h);
    // Decodes PNG, JPEG, BMP, TGA ... by content. The size in the picture's
    // header is checked as Create checks it (and against `allowance` when
    // given), then the whole file is checked as its decoder will read it
    // (system/picture), all before anything is decoded. Null when the bytes are
    // no picture or are refused; `reason` then says why.
    GfxTexture* Load(const void* data, size_t size, bool mipmaps, std::string* reason = nullptr,
                     const PixelAllowance* allowance = nullptr);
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
    // Why a picture of w x h cannot be a texture; empty when it can.
    std::string SizeProblem(int64_t w, int64_t h) const;
    gfx::IGfxBackend* backend_ = nullptr;
};
