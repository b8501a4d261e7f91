/*
 * Drives one frame at a time on the system layer and keeps the stack of nested clip rectangles.
 * BeginFrame takes a reference to the system layer and empties the stack; EndFrame gives the
 * reference back. ApplyClipRect scales a rectangle, cuts it to the top of the stack and pushes the
 * result, so each entry already includes its outer clips. ResetClipRect can therefore restore the
 * entry below without recomputing anything, and each apply needs its own reset.
 */
#include "render/RenderContext.h"

#include "render/SystemLink.h"
#include "system/HGE.h"

#include <algorithm>
#include <cmath>

namespace pr {

namespace {

RenderContext* gContext = nullptr;

// Scales and drops the fraction, holding the result within int32 because casting a float outside
// that range is undefined. Too large values go to the nearest end, and NaN, which fails all the
// comparisons, gives 0.
int32_t Scaled(int32_t v, float scale)
{
    float s = static_cast<float>(v) * scale;
    if (!(s > -2147483520.0f && s < 2147483520.0f))
        return s > 0 ? INT32_MAX : (s < 0 ? INT32_MIN : 0);
    return static_cast<int32_t>(s);
}

}  // namespace

RenderContext::RenderContext()
{
    gContext = this;
}

RenderContext::~RenderContext()
{
    if (frameSystem_)
        frameSystem_->Release();
    // A newer context may have registered itself since, and its registration must survive this
    // destructor.
    if (gContext == this)
        gContext = nullptr;
}

RenderContext* RenderContext::Instance()
{
    return gContext;
}

bool RenderContext::BeginFrame()
{
    if (++frameNumber_ > kFrameWrap)
        frameNumber_ = 1;
    depth_ = overflow_ = 0;
    // A frame that was begun but never ended still holds its reference; it is released here so
    // that it does not leak.
    if (frameSystem_)
        frameSystem_->Release();
    frameSystem_ = AcquireSystem();
    if (!frameSystem_->Gfx_BeginScene(0)) {
        frameSystem_->Release();
        frameSystem_ = nullptr;
        return false;
    }
    frameSystem_->Gfx_Clear(clearColor_);
    return true;
}

void RenderContext::EndFrame()
{
    if (!frameSystem_)
        return;
    frameSystem_->Gfx_EndScene();
    frameSystem_->Release();
    frameSystem_ = nullptr;
}

void RenderContext::SetClipping(const Clip& clip)
{
    HGE* hge = AcquireSystem();
    if (clip.nothing)
        // A negative x is added to the width, leaving an empty viewport, not the
        // whole screen that a zero width asks for.
        hge->Gfx_SetClipping(-1, -1, 1, 1);
    else
        hge->Gfx_SetClipping(clip.x, clip.y, clip.w, clip.h);
    hge->Release();
}

void RenderContext::ApplyClipRect(const IntRect& rect)
{
    // A negative size covers the same area from the other corner.
    int64_t x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    // A rectangle at x = 100 with width -30 becomes x = 70 with width 30. The 64-bit values let
    // even INT32_MIN be negated without overflow.
    if (w < 0) { x += w; w = -w; }
    if (h < 0) { y += h; h = -h; }
    auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    Clip c;
    c.x = Scaled(clamp32(x), scaleX_);
    c.y = Scaled(clamp32(y), scaleY_);
    c.w = Scaled(clamp32(w), scaleX_);
    c.h = Scaled(clamp32(h), scaleY_);
    // Tested after scaling, so a small width that truncates to 0 also counts as unbounded.
    c.unbounded = c.w == 0;
    c.nothing = false;

    const Clip* outer = depth_ > 0 ? &clips_[depth_ - 1] : nullptr;
    if (outer && !outer->unbounded) {
        if (outer->nothing) {
            c = *outer;
        } else if (c.unbounded) {
            // An unbounded rectangle inside a bounded one must not widen it, so it takes the outer
            // clip.
            c = *outer;
        } else {
            int64_t x1 = std::max<int64_t>(c.x, outer->x), y1 = std::max<int64_t>(c.y, outer->y);
            // Edges are added in 64 bits because x + w may exceed int32. With an outer clip from 0
            // to 100, a rectangle at 80 of width 50 ends at 130 and is cut to 80 to 100, a width
            // of 20.
            int64_t x2 = std::min<int64_t>(int64_t(c.x) + c.w, int64_t(outer->x) + outer->w);
            int64_t y2 = std::min<int64_t>(int64_t(c.y) + c.h, int64_t(outer->y) + outer->h);
            // Rectangles that merely touch have no common area. They are marked instead of stored
            // with zero width, which would read as the whole screen.
            if (x2 <= x1 || y2 <= y1) {
                c.nothing = true;
            } else {
                c.x = clamp32(x1);
                c.y = clamp32(y1);
                c.w = clamp32(x2 - x1);
                c.h = clamp32(y2 - y1);
            }
        }
    }
    if (depth_ < kMaxDepth) {
        clips_[depth_++] = c;
    } else {
        // With the stack full, the new clip replaces the top and is only counted. Resets use up
        // that count before they pop, which keeps them paired with their applies.
        clips_[kMaxDepth - 1] = c;
        ++overflow_;
    }
    SetClipping(c);
}

void RenderContext::ResetClipRect()
{
    if (overflow_ > 0)
        --overflow_;
    else if (depth_ > 0)
        --depth_;
    if (depth_ > 0) {
        SetClipping(clips_[depth_ - 1]);
    } else {
        HGE* hge = AcquireSystem();
        hge->Gfx_SetClipping(0, 0, 0, 0);
        hge->Release();
    }
}

// Writes the outputs only when it returns true. The scale test rejects zero, negative and NaN
// scales before the division, and clips that do not overlap give an empty span with top equal to
// bottom.
bool RenderContext::GetVisibleSpanY(float* top, float* bottom) const
{
    if (!frameSystem_ || !(scaleY_ > 0.0f))
        return false;
    const int height = frameSystem_->System_GetStateInt(HGE_SCREENHEIGHT);
    if (height <= 0)
        return false;
    float y0 = 0.0f, y1 = static_cast<float>(height);
    if (depth_ > 0) {
        const Clip& clip = clips_[depth_ - 1];
        if (clip.nothing) {
            y1 = y0;
        } else if (!clip.unbounded) {
            y0 = std::max(y0, static_cast<float>(clip.y));
            y1 = std::min(y1, static_cast<float>(int64_t(clip.y) + clip.h));
        }
    }
    *top = y0 / scaleY_;
    *bottom = y1 / scaleY_;
    return true;
}

void RenderClipper::SetClippingRect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    clipRect_.x = x;
    clipRect_.y = y;
    clipRect_.width = w;
    clipRect_.height = h;
    clipFlags_ |= 1u;
}

void RenderClipper::AssignClippingRect(const RenderClipper& other)
{
    // Takes over only the enabled bit and leaves the other flag bits as they are.
    clipFlags_ = (clipFlags_ & ~1u) | (other.clipFlags_ & 1u);
    clipRect_ = other.clipRect_;
}

}  // namespace pr
