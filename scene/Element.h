#pragma once
#include "foundation/Geometry.h"
#include "framework/Responder.h"
#include "scene/CompositeObject.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace wf {

// A composite with a place on the screen: owns its position, scale, angle, hot
// spot, opacity and transparency, the local and global transforms built from
// them (recomputed only when one of them or the transform parent's changed) and
// a responder that declines every event. The link target is weak: it is cleared
// when the target dies.
class Element : public CompositeObject, public Responder {
public:
    enum Flags : uint32_t {
        kIgnoresMouse = 1,
        kIgnoresParentOpacity = 2,
    };

    Element() { element_ = this; }
    ~Element() override;

    // True when this call recomputed the global transform. The frame id is not
    // looked at here (it comes round every thousand frames); subclasses hand it on.
    bool UpdateTransform(int32_t frameId) override;

    // Screen coordinates.
    virtual bool HitTest(ph::Vector<float> point);
    // False while the element is on its way out of the scene (a screen during
    // its fade-out): it and everything under it take no input and are out of
    // the search for the element under the mouse.
    virtual bool TakesInput() const { return true; }
    // This element and every element above it take input.
    bool InputReaches() const;
    // A key went down while the console does not have the keys, and input
    // reaches this element in the running scene (nothing above it paused or
    // leaving): what a control does with a key wherever the mouse is. Repeats
    // of a held key come too (InputEvent::kRepeat). Nothing here.
    virtual void TakeKey(const InputEvent&) {}
    virtual void OnPositionChanged(const ph::Vector<float>& oldPosition);
    virtual void OnOpacityChanged(float oldOpacity);
    virtual void OnScaleChanged(const ph::Vector<float>& oldScale);
    virtual void OnCenterChanged(const ph::Vector<float>& oldCenter);
    virtual void OnAngleChanged(float oldAngle);

    // Each setter calls its hook only when the value changes (exact comparison).
    void SetPosition(const ph::Vector<float>& position);
    void SetScale(const ph::Vector<float>& scale);
    void SetCenter(const ph::Vector<float>& center);
    void SetAngle(float angle);
    // Clamped to [0, 1].
    void SetOpacity(float opacity);
    // Clamped to [0, 1]; no hook.
    void SetTransparency(float transparency);

    void SetX(float x) { SetPosition(ph::Vector<float>(x, position_.y)); }
    void SetY(float y) { SetPosition(ph::Vector<float>(position_.x, y)); }
    void SetXY(float x, float y) { SetPosition(ph::Vector<float>(x, y)); }
    void SetScaleX(float sx) { SetScale(ph::Vector<float>(sx, scale_.y)); }
    void SetScaleY(float sy) { SetScale(ph::Vector<float>(scale_.x, sy)); }
    void SetScaleXY(float sx, float sy) { SetScale(ph::Vector<float>(sx, sy)); }
    void SetScale(float s) { SetScale(ph::Vector<float>(s, s)); }
    void SetHotSpot(float x, float y) { SetCenter(ph::Vector<float>(x, y)); }

    float GetX() const { return position_.x; }
    float GetY() const { return position_.y; }
    const ph::Vector<float>& GetPosition() const { return position_; }
    float GetScaleX() const { return scale_.x; }
    float GetScaleY() const { return scale_.y; }
    // The larger component.
    float GetScale() const { return scale_.x > scale_.y ? scale_.x : scale_.y; }
    const ph::Vector<float>& GetCenter() const { return center_; }
    float GetAngle() const { return angle_; }
    float GetOpacity() const { return opacity_; }
    float GetTransparency() const { return transparency_; }

    bool GetIgnoresMouse() const { return (flags_ & kIgnoresMouse) != 0; }
    void SetIgnoresMouse(bool on) { setFlag(kIgnoresMouse, on); }
    bool GetIgnoresParentOpacity() const { return (flags_ & kIgnoresParentOpacity) != 0; }
    void SetIgnoresParentOpacity(bool on) { setFlag(kIgnoresParentOpacity, on); }

    // The target's global transform replaces the tree parent's; null unlinks.
    // A link that would make the transform chain a cycle is refused.
    void LinkTo(Element* target);
    // Links and re-expresses the own position, angle and scale relative to the
    // target (written directly: no hook runs). Null is refused.
    void linkWithoutOffset(Element* target);
    Element* GetLinkTarget() const { return linkTarget_; }
    // The link target, else the tree parent when it is an element.
    Element* GetTransformParent() const { return linkTarget_ ? linkTarget_ : parent_ ? parent_->AsElement() : nullptr; }

    // opacity x transparency x (the tree parent element's, unless ignored).
    // Kept from one call to the next; every change it depends on marks it, and
    // the same below, to be computed again.
    float GetGlobalOpacity() const { return opacityStale_ ? computeGlobalOpacity() : globalOpacity_; }

    const ph::AffineTransform& GetLocalTransform() const { return localTransform_; }
    const ph::AffineTransform& GetGlobalTransform() const { return globalTransform_; }

protected:
    // UpdateTransform's work, inline: a subclass that maps points with the new
    // global transform right after finds it in registers.
    bool refreshTransform(int32_t frameId);

    void setFlag(uint32_t bit, bool on)
    {
        const uint32_t flags = on ? (flags_ | bit) : (flags_ & ~bit);
        if ((flags ^ flags_) & kIgnoresParentOpacity)
            markOpacityStale();
        flags_ = flags;
    }

    ph::AffineTransform localTransform_;
    ph::AffineTransform globalTransform_;
    uint32_t flags_ = 0;
    ph::Vector<float> position_;
    ph::Vector<float> scale_{1.0f, 1.0f};
    ph::Vector<float> center_;
    float angle_ = 0.0f;
    float opacity_ = 1.0f;
    float transparency_ = 1.0f;
    Element* linkTarget_ = nullptr;

private:
    friend class CompositeObject;  // tells an element that its tree parent changed

    float computeGlobalOpacity() const;
    // This element's global opacity and that of the elements below it that take
    // it in. Stops at an element already marked: whatever depends on it is
    // marked too, since computing one computes the ones it depends on first.
    void markOpacityStale();
    bool wouldCycle(const Element* target) const;
    void setLink(Element* target);
    // One rule says whether the kept global transform is current: the element
    // is not dirty, and it was computed from the transform parent it has now,
    // as that parent is now (the parent's serial it saw is the parent's serial,
    // 0 for no parent), and that parent's is current by the same rule. Nothing
    // else (no frame number, no draw order) is asked.
    //
    // A walk of plain reads up the chain instead of a virtual call per
    // ancestor, and none at all while the geometry epoch is the one at which
    // the walk last found this element current: every change that can break
    // the rule moves the epoch, and siblings ask the same parent in turn.
    bool isTransformCurrent() const { return currentAtEpoch_ == GeometryEpoch() || walkTransformChain(); }
    bool walkTransformChain() const;
    ph::AffineTransform localFromValues();
    // The transform parent brought up to date through its own (virtual) road,
    // with this element marked so that a cycle made through the tree ends.
    void updateParentTransform(Element* parent, int32_t frameId);

    // Process-wide serial of the last global-transform recomputation (unique,
    // never 0 once computed), and the transform parent's serial when this
    // element last recomputed.
    uint64_t transformSerial_ = 0;
    uint64_t parentSerialSeen_ = 0;
    mutable uint64_t currentAtEpoch_ = 0;  // the geometry epoch is never 0
    float trigAngle_ = 0.0f;  // the angle of the kept cosine and sine
    float cosine_ = 1.0f;
    float sine_ = 0.0f;
    mutable float globalOpacity_ = 1.0f;
    mutable bool opacityStale_ = true;
    bool updatingTransform_ = false;  // a cycle made through the tree ends here
    std::vector<Element*> followers_;  // elements linked to this one

    inline static uint64_t transformSerialCount_ = 0;
};

inline ph::AffineTransform Element::localFromValues()
{
    // Translate by minus the centre, scale, rotate, translate by the position,
    // multiplied out: the products and sums of the four steps without a whole
    // matrix product each. A step left out (centre at the origin, unit scale,
    // no angle, position at the origin) adds nothing here either. The sine and
    // cosine are kept with their angle (those of 0 to begin with): a turned
    // element that moves does not compute them again.
    if (angle_ != trigAngle_) {
        trigAngle_ = angle_;
        cosine_ = std::cos(angle_);
        sine_ = std::sin(angle_);
    }
    const float cosine = cosine_;
    const float sine = sine_;
    const float sx = scale_.x, sy = scale_.y;
    const float x0 = -center_.x * sx, y0 = -center_.y * sy;
    return ph::AffineTransform(sx * cosine, sx * sine, sy * -sine, sy * cosine, x0 * cosine + y0 * -sine + position_.x,
                               x0 * sine + y0 * cosine + position_.y);
}

__attribute__((always_inline)) inline bool Element::refreshTransform(int32_t frameId)
{
    if (updatingTransform_)
        return false;
    Element* p = GetTransformParent();
    uint64_t parentSerial = 0;
    if (p) {
        // Siblings ask the same parent one after another: only the first finds
        // work to do.
        if (!p->isTransformCurrent())
            updateParentTransform(p, frameId);
        parentSerial = p->transformSerial_;
    }
    ph::AffineTransform local;
    if (transformDirty_) {
        local = localFromValues();
        localTransform_ = local;
    } else if (parentSerial == parentSerialSeen_) {
        return false;
    } else {
        local = localTransform_;
    }
    globalTransform_ = p ? ph::AffineTransform::product(local, p->globalTransform_) : local;
    transformDirty_ = false;
    transformSerial_ = ++transformSerialCount_;
    parentSerialSeen_ = parentSerial;
    return true;
}

// Decides whether the search accepts an element. The default accepts an element
// that does not ignore the mouse and whose HitTest takes the point.
class ElementHitTestPredicate {
public:
    explicit ElementHitTestPredicate(ph::Vector<float> p) : point(p) {}
    virtual ~ElementHitTestPredicate() = default;
    virtual bool operator()(Element* element);

    ph::Vector<float> point;  // screen coordinates
};

// Front to back: children with z >= 0, the object itself, then children with
// z < 0; invisible subtrees, subtrees that take no input and anything outside
// an enabled clip are skipped. Each element's transform is brought up to date
// before the predicate sees it.
Element* FindElement(Object* object, ElementHitTestPredicate& predicate);

}  // namespace wf
