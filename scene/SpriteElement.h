#pragma once
#include "foundation/Geometry.h"
#include "foundation/Pointer.h"
#include "scene/Element.h"
#include "system/HGE.h"

#include <cstdint>

namespace pr {
class Animation;
}

namespace wf {

// An element that shows one frame animation: owns a reference to the animation
// (which others may share), the frame's corners on the screen and its bounds.
// Drawn as one quad with the element's global opacity and an optional blend
// colour; hit where the frame is and, unless told otherwise, where the texture
// is not transparent. Without an animation it is drawn and hit nowhere.
class SpriteElement : public Element {
public:
    enum SpriteFlags : uint32_t {
        kBlendColorSet = 1,
        kHitTestBoundsOnly = 2,
    };

    SpriteElement();
    ~SpriteElement() override;

    bool update(float dt) override;
    void render() override;
    bool UpdateTransform(int32_t frameId) override;
    bool HitTest(ph::Vector<float> point) override;
    void OnCenterChanged(const ph::Vector<float>& oldCenter) override;
    // Replaces the animation's colour when drawn; nothing clears it again.
    virtual void SetBlendColor(uint32_t color);

    // Null removes the picture, its corners and bounds. The element's centre
    // becomes the animation's hot spot.
    void SetAnimation(pr::Animation* animation);
    pr::Animation* GetAnimation() const { return animation_.get(); }
    uint32_t GetBlendColor() const { return blendColor_; }
    // The shared animation's blend word; -1 without an animation.
    int GetBlendMode() const;
    void SetBlendMode(int mode);
    bool GetHitTestBoundsOnly() const { return (spriteFlags_ & kHitTestBoundsOnly) != 0; }
    void SetHitTestBoundsOnly(bool on);

    // The quad that render() hands to the system layer: false when nothing is to be
    // drawn (no animation, or a global opacity below 0.01).
    bool BuildQuad(hgeQuad* quad) const;
    // Top-left, top-right, bottom-right, bottom-left, in screen coordinates.
    const ph::Vector<float>* GetCorners() const { return corners_; }
    const ph::Rect& GetScreenBounds() const;
    const ph::Rect& GetLocalBounds() const { return localBounds_; }

protected:
    uint32_t spriteFlags_ = 0;

private:
    // Made from the corners when first asked for after they moved: only hit
    // tests read it, and most moving sprites are never hit-tested. The flag
    // sits with the fields every drawing reads, the rectangle at the end.
    mutable bool screenBoundsStale_ = false;

protected:
    ph::Pointer<pr::Animation> animation_;
    ph::Vector<float> corners_[4];
    uint32_t blendColor_ = 0xFFFFFFFF;
    ph::Rect localBounds_;

private:
    bool drawnColour(uint32_t* colour) const;
    // The corners as x, y of each in turn, the layout the system layer takes.
    void cornersXY(float* xy) const;

    mutable ph::Rect screenBounds_;
};

}  // namespace wf
