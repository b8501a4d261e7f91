#include "scene/gui/GUIElement.h"

#include "render/Cursor.h"
#include "scene/gui/GUIHost.h"

namespace wf {

namespace gui {

void ShowNamedCursor(const ph::string& name, ph::Pointer<Cursor>& saved)
{
    if (name.empty())
        return;
    GUIHost* host = GetGUIHost();
    Cursor* cursor = host->GetCursorByName(name);
    if (!cursor)
        return;
    const ph::Pointer<Cursor> hold(cursor);
    saved = host->GetCursor();
    host->SetCursor(cursor);
}

void RestoreSavedCursor(ph::Pointer<Cursor>& saved)
{
    if (!saved)
        return;
    const ph::Pointer<Cursor> previous = saved;
    saved.reset();
    GetGUIHost()->SetCursor(previous.get());
}

}  // namespace gui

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
    transformDirty_ = true;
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

bool GUIElement::OnMouseIn(const InputEvent&)
{
    const ph::Pointer<GUIElement> self(this);  // the callback may drop the tree's reference
    state_ |= kGUIMouseOver;
    if (IsEnabled() && actionIn_) {
        const ph::Pointer<Callback> callback = actionIn_;
        callback->Invoke(this);
    }
    gui::ShowNamedCursor(cursorName_, savedCursor_);
    return true;
}

bool GUIElement::OnMouseOut(const InputEvent&)
{
    const ph::Pointer<GUIElement> self(this);
    state_ &= ~uint32_t(kGUIMouseOver | kGUILeftPressed | kGUIRightPressed);
    if (IsEnabled() && actionOut_) {
        const ph::Pointer<Callback> callback = actionOut_;
        callback->Invoke(this);
    }
    gui::RestoreSavedCursor(savedCursor_);
    return false;
}

void GUIElement::SetCursorName(const ph::string& name)
{
    cursorName_ = name;
    if (!savedCursor_)
        return;
    // Re-entering shows the new cursor; the cursor from before the first entry
    // stays the one that leaving restores.
    const ph::Pointer<Cursor> kept = savedCursor_;
    OnMouseIn(InputEvent::Synthetic(0.0f, 0.0f));
    savedCursor_ = kept;
}

}  // namespace wf
