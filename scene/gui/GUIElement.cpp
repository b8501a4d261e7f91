/*
 * Keeps the screen rectangle of a widget's bounds and tests hits against it, as of the last
 * transform update that reported a change. Button events change the pressed bits even while the
 * element is disabled; only the return value depends on that.
 */
#include "scene/gui/GUIElement.h"

namespace wf {

GUIElement::~GUIElement() = default;

bool GUIElement::UpdateTransform(int32_t frameId)
{
    const bool changed = Element::UpdateTransform(frameId);
    if (changed)
        screenRect_ = PlaceBounds();
    return changed;
}

// Bounds of 50 by 20 with an own scale of 2, under a parent scaled by 3, give 100 by 40.
ph::Rect GUIElement::PlaceBounds() const
{
    // Own scale only, no rotation: what the widgets were laid out against.
    return ph::Rect(globalTransform_.applyToPoint(bounds_.origin),
                    ph::Vector<float>(bounds_.width() * scale_.x, bounds_.height() * scale_.y));
}

bool GUIElement::HitTest(ph::Vector<float> point)
{
    return screenRect_.contains(point);
}

void GUIElement::SetBounds(float x, float y, float width, float height)
{
    bounds_ = ph::Rect(x, y, width, height);
    // Without this, screenRect_ would keep the old bounds until something else changed the
    // transform.
    SetTransformDirty();
}

bool GUIElement::OnMouseLeftDown(const InputEvent&)
{
    state_ |= kGUILeftPressed;
    return IsEnabled();
}

bool GUIElement::OnMouseLeftUp(const InputEvent&)
{
    state_ &= ~uint32_t(kGUILeftPressed);
    return IsEnabled();
}

bool GUIElement::OnMouseRightDown(const InputEvent&)
{
    state_ |= kGUIRightPressed;
    return IsEnabled();
}

bool GUIElement::OnMouseRightUp(const InputEvent&)
{
    state_ &= ~uint32_t(kGUIRightPressed);
    return IsEnabled();
}

}  // namespace wf
