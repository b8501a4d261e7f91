#pragma once
#include "render/Texture.h"

#include <cstdint>

class HGE;

namespace pr {

// The per-frame drawing context: opens each frame on the system layer, counts
// frames (1..1000, then 1 again), holds the clear colour and the design-to-screen
// scale, and turns clip rectangles in design coordinates into the system layer's
// clipping. Clip rectangles nest: an inner one is cut to the outer one and
// resetting it restores the outer one. Holds the system layer for an open frame.
class RenderContext {
public:
    static const int kFrameWrap = 1000;

    // Registers itself as the instance.
    RenderContext();
    virtual ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    static RenderContext* Instance();

    // Advances the frame number, begins the scene and clears it; false when the
    // scene cannot begin (nothing is to be drawn this frame).
    bool BeginFrame();
    // Ends the scene begun by BeginFrame and gives the system layer back.
    void EndFrame();
    // The system layer of the open frame, or null.
    HGE* GetFrameSystem() const { return frameSystem_; }

    int GetFrameNumber() const { return frameNumber_; }
    void SetClearColor(uint32_t color) { clearColor_ = color; }
    uint32_t GetClearColor() const { return clearColor_; }
    void SetScale(float sx, float sy) { scaleX_ = sx; scaleY_ = sy; }
    float GetScaleX() const { return scaleX_; }
    float GetScaleY() const { return scaleY_; }

    // Clips to the rectangle (design coordinates) within any clip already applied.
    void ApplyClipRect(const IntRect& rect);
    // Back to the clip that was applied before the last ApplyClipRect (the whole
    // screen when none).
    void ResetClipRect();
    // The rows of the screen that drawing reaches now, in design coordinates:
    // the screen within the applied clip. False outside a frame or when the
    // screen's size is unknown: anything may show.
    bool GetVisibleSpanY(float* top, float* bottom) const;

private:
    struct Clip {
        int32_t x, y, w, h;
        bool unbounded;  // a zero scaled width: the whole screen
        bool nothing;    // nested rectangles that do not overlap
    };
    static const int kMaxDepth = 32;
    void SetClipping(const Clip& clip);

    int32_t frameNumber_ = 0;
    uint32_t clearColor_ = 0xFF000000;
    float scaleX_ = 1.0f, scaleY_ = 1.0f;
    HGE* frameSystem_ = nullptr;
    Clip clips_[kMaxDepth];
    int depth_ = 0;
    int overflow_ = 0;  // applies beyond kMaxDepth, each replacing the top
};

// The clip-rectangle record that clipping elements inherit: an enabled bit and a
// rectangle in design coordinates, kept when clipping is switched off.
class RenderClipper {
public:
    virtual ~RenderClipper() = default;

    void SetClippingRect(int32_t x, int32_t y, int32_t w, int32_t h);
    void ResetClippingRect() { clipFlags_ &= ~1u; }
    void AssignClippingRect(const RenderClipper& other);
    bool IsClippingEnabled() const { return (clipFlags_ & 1u) != 0; }
    const IntRect& GetClippingRect() const { return clipRect_; }

private:
    uint32_t clipFlags_ = 0;
    IntRect clipRect_;
};

}  // namespace pr
