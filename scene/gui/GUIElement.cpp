#include "scene/gui/GUIElement.h"


namespace wf {

GUIElement::~GUIElement() = default;

bool GUIElement::UpdateTransform(int32_t frameId)
{
    const bool changed = Element::UpdateTransform(frameId);
    if (changed) {
        // Own scale only, no rotation: what the widgets were laid out against.
        screenRect_.size = ph::Vector<float>(bounds_.width() * scale_.x, bounds_.height() * scale_.y);
        screenRect_.origin = globalTransform_.applyToPoint(bounds_.origin);
    }
    return changed;
}

bool GUIElement::HitTest(ph::Vector<float> point)
{
    return screenRect_.contains(point);
}

void GUIElement::SetBounds(float x, float y, float width, float height)
{
    bounds_ = ph::Rect(x, y, width, height);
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
