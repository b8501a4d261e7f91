#pragma once
// The drawing device under the system layer: one shader reproducing the fixed
// states the layer uses (two texture stages, colour modulate or add, alpha test at
// 1/255, explicit blend factors, depth writes), a streamed vertex buffer, the
// screen, render targets and textures. The screen is the window's back buffer when
// the window shows it one to one, else a framebuffer scaled into the window at
// present. Every coordinate the layer gives has row 0 at the top. The GL
// implementation is the only code that includes GL headers.
#include <cstdint>
#include <memory>
#include <string>

namespace gfx {

enum class Prim { Lines = 2, Triangles = 3, Quads = 4 };

// Factor numbers as the blend word encodes them: 1 zero, 2 one, 3 source colour,
// 4 inverse source colour, 5 source alpha, 6 inverse source alpha, 7 destination
// alpha, 8 inverse destination alpha, 9 destination colour, 10 inverse destination colour.
typedef int BlendFactor;

// Texture object names of the backend; 0 is none.
typedef uint32_t TexId;
typedef uint32_t TargetId;

constexpr int kMaxVertices = 4000;
constexpr int kMaxQuads = 1000;

class IGfxBackend {
public:
    virtual ~IGfxBackend() = default;

    // Builds the device objects for a screen of w x h; false with a reason.
    virtual bool Init(int w, int h, bool zbuffer, std::string* error) = 0;
    virtual void Shutdown() = 0;
    // A new screen size or depth choice.
    virtual bool ResizeScreen(int w, int h, bool zbuffer) = 0;
    // The window's drawable size, told before each frame drawn to the screen: when
    // it equals the screen (and the window has the depth buffer the screen needs),
    // the frame goes straight into the window's back buffer; otherwise into the
    // screen framebuffer, letterboxed into the window at present.
    virtual void SetWindowSize(int w, int h) = 0;
    // Whether screen frames go straight into the window's back buffer.
    virtual bool DrawsToWindow() const = 0;
    // Generation of the live device; 0 when none. Textures made under an older
    // generation are gone with their context.
    virtual uint32_t Generation() const = 0;

    // 0 is the screen.
    virtual void BindTarget(TargetId target) = 0;
    virtual void SetViewport(int x, int y, int w, int h) = 0;
    // Row-vector 4x4 matrices, as the layer builds them.
    virtual void SetProjection(const float m[16]) = 0;
    virtual void SetView(const float m[16]) = 0;

    virtual void SetBlendFactors(BlendFactor src, BlendFactor dst) = 0;
    virtual void SetDepthWrite(bool on) = 0;
    virtual void SetDepthTest(bool on) = 0;
    virtual void SetColourAdd(bool on) = 0;
    virtual void BindTexture(int stage, TexId tex) = 0;
    virtual void SetSampler0(bool linear, bool clamp) = 0;

    // Draws `count` primitives from `vertices`, copied at once (quads use the
    // shared index pattern). The device may hold the draw back to join it with
    // the next one of the same kind; any other call draws it first.
    virtual void Draw(Prim prim, const void* vertices, int count) = 0;
    // Whether every vertex of the next draws is opaque white (0xFFFFFFFF), which
    // lets the device skip the colour.
    virtual void SetWhiteVertices(bool white) = 0;
    virtual void Clear(uint32_t argb, bool depth) = 0;

    // Finishes a screen frame for the swap in a drawable of dw x dh: a scaled
    // screen is letterboxed into the window. Then waits for the frame before, so at
    // most one stays queued.
    virtual void Present(int dw, int dh) = 0;
    // Screen pixels as 0xAARRGGBB, row 0 at the top: from the window's back buffer
    // when frames go there, else from the screen framebuffer.
    virtual bool ReadScreen(int x, int y, int w, int h, uint32_t* out) = 0;
    // The window's back buffer as 0xAARRGGBB, row 0 at the top, whichever way
    // frames go: what the next swap shows.
    virtual bool ReadWindow(int x, int y, int w, int h, uint32_t* out) = 0;

    // The largest texture side the device takes; 0 while unknown (no device).
    virtual int MaxTextureSize() const { return 0; }
    virtual TexId CreateTexture(int w, int h, bool mipmaps) = 0;
    // Uploads a w x h rectangle of B,G,R,A bytes whose rows are `pitchPixels` apart.
    virtual void UploadTexture(TexId tex, int x, int y, int w, int h, const void* bgra,
                               int pitchPixels, bool mipmaps) = 0;
    virtual void DeleteTexture(TexId tex) = 0;

    // A framebuffer drawing into a new texture; the texture comes back in *colour.
    virtual TargetId CreateTarget(int w, int h, bool zbuffer, TexId* colour) = 0;
    virtual void DeleteTarget(TargetId target) = 0;
};

std::unique_ptr<IGfxBackend> CreateGlBackend();

}  // namespace gfx
