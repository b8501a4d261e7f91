#include "scene/Element.h"

#include "foundation/Log.h"
#include "render/RenderContext.h"

#include <algorithm>
#include <cmath>

namespace wf {
namespace {
// Not a number becomes 0: it would otherwise reach the drawn alpha.
float clamp01(float v)
{
    if (!(v >= 0.0f))
        return 0.0f;
    if (v > 1.0f)
        return 1.0f;
    return v;
}
}  // namespace

Element::~Element()
{
    setLink(nullptr);
    for (Element* follower : followers_)
        follower->linkTarget_ = nullptr;
    if (!followers_.empty())
        GeometryChanged();
}

bool Element::HitTest(ph::Vector<float>)
{
    return false;
}

void Element::OnPositionChanged(const ph::Vector<float>&)
{
    SetTransformDirty();
}

void Element::OnOpacityChanged(float) {}

void Element::OnScaleChanged(const ph::Vector<float>&)
{
    SetTransformDirty();
}

void Element::OnCenterChanged(const ph::Vector<float>&)
{
    SetTransformDirty();
}

void Element::OnAngleChanged(float)
{
    SetTransformDirty();
}

void Element::SetPosition(const ph::Vector<float>& position)
{
    if (position == position_)
        return;
    const ph::Vector<float> old = position_;
    position_ = position;
    OnPositionChanged(old);
}

void Element::SetScale(const ph::Vector<float>& scale)
{
    if (scale == scale_)
        return;
    const ph::Vector<float> old = scale_;
    scale_ = scale;
    OnScaleChanged(old);
}

void Element::SetCenter(const ph::Vector<float>& center)
{
    if (center == center_)
        return;
    const ph::Vector<float> old = center_;
    center_ = center;
    OnCenterChanged(old);
}

void Element::SetAngle(float angle)
{
    if (angle == angle_)
        return;
    const float old = angle_;
    angle_ = angle;
    OnAngleChanged(old);
}

void Element::SetOpacity(float opacity)
{
    opacity = clamp01(opacity);
    if (opacity == opacity_)
        return;
    const float old = opacity_;
    opacity_ = opacity;
    markOpacityStale();
    OnOpacityChanged(old);
}

void Element::SetTransparency(float transparency)
{
    transparency = clamp01(transparency);
    if (transparency == transparency_)
        return;
    transparency_ = transparency;
    markOpacityStale();
}

bool Element::wouldCycle(const Element* target) const
{
    // Floyd's walk: the chain may already loop through the tree without us in it.
    const Element* slow = target;
    const Element* fast = target;
    while (fast) {
        if (fast == this)
            return true;
        fast = fast->GetTransformParent();
        if (!fast)
            break;
        if (fast == this)
            return true;
        fast = fast->GetTransformParent();
        slow = slow->GetTransformParent();
        if (fast == slow)
            return true;
    }
    return false;
}

void Element::setLink(Element* target)
{
    if (linkTarget_ == target)
        return;
    if (linkTarget_) {
        auto& list = linkTarget_->followers_;
        const auto it = std::find(list.begin(), list.end(), this);
        if (it != list.end())
            list.erase(it);
    }
    linkTarget_ = target;
    if (target)
        target->followers_.push_back(this);
    GeometryChanged();
}

void Element::LinkTo(Element* target)
{
    if (target && wouldCycle(target)) {
        PH_LOG(0) << "Element: '" << name_ << "' cannot follow '" << target->name_
                  << "': the transforms would depend on each other";
        return;
    }
    setLink(target);
}

void Element::linkWithoutOffset(Element* target)
{
    if (!target) {
        PH_LOG(0) << "Element: '" << name_ << "' cannot link without offset to a null element";
        return;
    }
    if (wouldCycle(target)) {
        PH_LOG(0) << "Element: '" << name_ << "' cannot follow '" << target->name_
                  << "': the transforms would depend on each other";
        return;
    }
    setLink(target);
    position_.x -= target->position_.x;
    position_.y -= target->position_.y;
    position_.x += target->center_.x;
    position_.y += target->center_.y;
    angle_ -= target->angle_;
    // A flat target has no scale to undo; dividing would make this one infinite.
    if (target->scale_.x != 0.0f)
        scale_.x /= target->scale_.x;
    if (target->scale_.y != 0.0f)
        scale_.y /= target->scale_.y;
    // The kept local transform was built from the old values.
    SetTransformDirty();
}

float Element::computeGlobalOpacity() const
{
    float o = opacity_ * transparency_;
    if (!(flags_ & kIgnoresParentOpacity) && parent_)
        if (const Element* p = parent_->AsElement())
            o *= p->GetGlobalOpacity();
    globalOpacity_ = o;
    opacityStale_ = false;
    return o;
}

void Element::markOpacityStale()
{
    if (opacityStale_)
        return;
    opacityStale_ = true;
    for (const auto& child : children_)
        if (child)
            if (Element* e = child->AsElement())
                e->markOpacityStale();
}

bool Element::UpdateTransform(int32_t frameId)
{
    return refreshTransform(frameId);
}

void Element::updateParentTransform(Element* parent, int32_t frameId)
{
    updatingTransform_ = true;
    parent->UpdateTransform(frameId);
    updatingTransform_ = false;
}

bool Element::walkTransformChain() const
{
    // Deep or looping chains (a link and the tree can close a loop) take the
    // virtual road, which stops at the loop.
    const Element* e = this;
    for (int depth = 0; depth < 64; ++depth) {
        if (e->transformDirty_)
            return false;
        const Element* p = e->GetTransformParent();
        if (!p) {
            // The top must have been computed without a parent too: one that
            // was detached, lost its parent or link target, or unlinked under
            // a composite that is no element still holds what its old parent
            // gave it.
            if (e->parentSerialSeen_ != 0)
                return false;
            // Every element walked is up to date: its chain is a part of this one.
            const uint64_t epoch = GeometryEpoch();
            for (const Element* q = this; q; q = q->GetTransformParent())
                q->currentAtEpoch_ = epoch;
            return true;
        }
        if (e->parentSerialSeen_ != p->transformSerial_)
            return false;
        e = p;
    }
    return false;
}

bool Element::InputReaches() const
{
    for (const Object* o = this; o; o = o->Parent()) {
        const Element* e = o->AsElement();
        if (e && !e->TakesInput())
            return false;
    }
    return true;
}

bool ElementHitTestPredicate::operator()(Element* element)
{
    return !element->GetIgnoresMouse() && element->HitTest(point);
}

namespace {
bool outsideClip(Object* object, const ph::Vector<float>& point)
{
    const auto* clipper = dynamic_cast<const pr::RenderClipper*>(object);
    if (!clipper || !clipper->IsClippingEnabled())
        return false;
    // Far outside any screen (or not a number): outside, and never truncated.
    if (!(std::fabs(point.x) < 1e9f) || !(std::fabs(point.y) < 1e9f))
        return true;
    const auto px = static_cast<int64_t>(point.x);
    const auto py = static_cast<int64_t>(point.y);
    const pr::IntRect& clip = clipper->GetClippingRect();
    const int64_t x = clip.x;
    const int64_t y = clip.y;
    return px < x || px > x + clip.width || py < y || py > y + clip.height;
}
}  // namespace

Element* FindElement(Object* object, ElementHitTestPredicate& predicate)
{
    if (!object)
        return nullptr;
    CompositeObject* composite = object->AsCompositeObject();
    if (!composite)
        return nullptr;
    if (const Element* element = object->AsElement())
        if (!element->TakesInput())
            return nullptr;
    composite->SortIfNeeded();
    if (outsideClip(object, predicate.point))
        return nullptr;
    // The predicate may run script code that changes this list: every access is
    // bounded by the current size.
    const size_t n = composite->GetChildCount();
    size_t i = 0;
    for (; i < n && i < composite->GetChildCount(); ++i) {
        Object* child = composite->GetChildAt(i);
        if (!child)
            continue;
        if (child->GetZ() < 0)
            break;
        if (child->IsVisible())
            if (Element* found = FindElement(child, predicate))
                return found;
    }
    if (Element* self = object->AsElement()) {
        // Found where it will be drawn: an element added or moved since the
        // last draw has its transform brought up to date first.
        const pr::RenderContext* context = pr::RenderContext::Instance();
        self->UpdateTransform(context ? context->GetFrameNumber() : 0);
        if (predicate(self))
            return self;
    }
    for (; i < n && i < composite->GetChildCount(); ++i) {
        Object* child = composite->GetChildAt(i);
        if (child && child->IsVisible())
            if (Element* found = FindElement(child, predicate))
                return found;
    }
    return nullptr;
}

}  // namespace wf
