#include "scene/SpriteElement.h"

#include "render/RenderContext.h"
#include "render/Sprite.h"
#include "render/SystemLink.h"

namespace wf {

SpriteElement::SpriteElement() = default;

SpriteElement::~SpriteElement() = default;

void SpriteElement::SetAnimation(pr::Animation* animation)
{
    animation_ = animation;  // retains the new one before releasing the old
    if (animation) {
        float hx = 0, hy = 0;
        animation->GetHotSpot(&hx, &hy);
        SetCenter(ph::Vector<float>(hx, hy));
        // A picture of another size must not be drawn on the old corners.
        SetTransformDirty();
        return;
    }
    // Without a picture the sprite is what a new one is: nothing drawn, no
    // corners or bounds, hit nowhere.
    for (ph::Vector<float>& corner : corners_)
        corner = ph::Vector<float>();
    localBounds_ = ph::Rect();
    screenBounds_ = ph::Rect();
    screenBoundsStale_ = false;
}

void SpriteElement::SetBlendColor(uint32_t color)
{
    spriteFlags_ |= kBlendColorSet;
    blendColor_ = color;
}

int SpriteElement::GetBlendMode() const
{
    return animation_ ? animation_->GetBlendMode() : -1;
}

void SpriteElement::SetBlendMode(int mode)
{
    if (animation_)
        animation_->SetBlendMode(mode);
}

void SpriteElement::SetHitTestBoundsOnly(bool on)
{
    spriteFlags_ = on ? (spriteFlags_ | kHitTestBoundsOnly) : (spriteFlags_ & ~kHitTestBoundsOnly);
}

void SpriteElement::OnCenterChanged(const ph::Vector<float>& oldCenter)
{
    if (animation_)
        animation_->SetHotSpot(center_.x, center_.y);
    Element::OnCenterChanged(oldCenter);
}

bool SpriteElement::update(float dt)
{
    if (visible_ && animation_)
        animation_->Update(dt);
    if (dead_)
        return false;
    UpdateChildren(dt);
    return !dead_;
}

bool SpriteElement::UpdateTransform(int32_t frameId)
{
    const bool changed = refreshTransform(frameId);
    if (animation_) {
        const float w = animation_->GetWidth();
        const float h = animation_->GetHeight();
        if (changed) {
            // The frame in sprite pixels. The animation's own quad positions are
            // not read: they are wherever that animation was last drawn by itself.
            const ph::AffineTransform& t = globalTransform_;
            corners_[0] = t.applyToPoint(ph::Vector<float>(0, 0));
            corners_[1] = t.applyToPoint(ph::Vector<float>(w, 0));
            corners_[2] = t.applyToPoint(ph::Vector<float>(w, h));
            corners_[3] = t.applyToPoint(ph::Vector<float>(0, h));
            screenBoundsStale_ = true;
        }
        localBounds_ = ph::Rect(0, 0, static_cast<float>(static_cast<int64_t>(w)),
                                static_cast<float>(static_cast<int64_t>(h)));
    }
    return changed;
}

const ph::Rect& SpriteElement::GetScreenBounds() const
{
    if (screenBoundsStale_) {
        const float quad[8] = {corners_[0].x, corners_[0].y, corners_[1].x, corners_[1].y,
                               corners_[2].x, corners_[2].y, corners_[3].x, corners_[3].y};
        screenBounds_ = ph::boundsOfQuad(quad);
        screenBoundsStale_ = false;
    }
    return screenBounds_;
}

// Written out: a loop of four is not unrolled at this optimisation level.
inline void SpriteElement::cornersXY(float* xy) const
{
    xy[0] = corners_[0].x, xy[1] = corners_[0].y;
    xy[2] = corners_[1].x, xy[3] = corners_[1].y;
    xy[4] = corners_[2].x, xy[5] = corners_[2].y;
    xy[6] = corners_[3].x, xy[7] = corners_[3].y;
}

// The colour every vertex is drawn in; false when nothing is to be drawn.
inline bool SpriteElement::drawnColour(uint32_t* colour) const
{
    if (!animation_)
        return false;
    const float o = GetGlobalOpacity();
    if (!(o >= 0.01f))
        return false;
    const uint32_t color = (spriteFlags_ & kBlendColorSet) ? blendColor_ : animation_->GetColor(0);
    const auto alpha = static_cast<uint32_t>(static_cast<float>(color >> 24) * o);
    *colour = (alpha << 24) | (color & 0x00FFFFFFu);
    return true;
}

bool SpriteElement::BuildQuad(hgeQuad* quad) const
{
    uint32_t colour;
    if (!drawnColour(&colour))
        return false;
    float xy[8];
    cornersXY(xy);
    *quad = animation_->GetQuad();
    hgeQuadPlace(*quad, xy, colour);
    return true;
}

void SpriteElement::render()
{
    uint32_t colour;
    if (!drawnColour(&colour))
        return;
    // The animation's quad on this sprite's corners, written straight into the batch.
    float xy[8];
    cornersXY(xy);
    // The open frame's system layer, without a reference per sprite.
    const pr::RenderContext* context = pr::RenderContext::Instance();
    if (HGE* frame = context ? context->GetFrameSystem() : nullptr) {
        frame->Gfx_RenderQuadAt(&animation_->GetQuad(), xy, colour);
        return;
    }
    HGE* hge = pr::AcquireSystem();
    if (!hge)
        return;
    hge->Gfx_RenderQuadAt(&animation_->GetQuad(), xy, colour);
    hge->Release();
}

bool SpriteElement::HitTest(ph::Vector<float> point)
{
    if (!animation_ || !GetScreenBounds().contains(point))
        return false;
    ph::AffineTransform inverse;
    if (!inverse.invert(globalTransform_))
        return false;  // a flat element has no inside
    const ph::Vector<float> local = inverse.applyToPoint(point);
    if (!localBounds_.contains(local))
        return false;
    if ((spriteFlags_ & kHitTestBoundsOnly) || !animation_->GetTexture())
        return true;
    return animation_->TestAlpha(local.x, local.y);
}

}  // namespace wf
