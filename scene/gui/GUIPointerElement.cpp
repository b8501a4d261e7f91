/*
 * Handles the mouse entering and leaving an element: the state bits, the callbacks and the swap of
 * cursors. Entering remembers the host's current cursor before showing the named one, and leaving
 * puts it back. The template bodies live here and are instantiated at the end for two owner types,
 * so another owner type needs its own line there.
 */
#include "scene/gui/GUIPointerElement.h"

#include "scene/gui/GUIControl.h"
#include "scene/gui/GUIElement.h"
#include "scene/gui/GUIHost.h"

namespace wf {

namespace {

// Swaps in the named cursor, remembering the current one.
void ShowNamedCursor(const ph::string& name, ph::Pointer<Cursor>& saved)
{
    if (name.empty())
        return;
    GUIHost* host = GetGUIHost();
    Cursor* cursor = host->GetCursorByName(name);
    if (!cursor)
        return;
    const ph::Pointer<Cursor> hold(cursor);
    // Read before the switch; afterwards the host would report the new cursor.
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

}  // namespace

template <class Owner>
GUIPointerElement<Owner>::~GUIPointerElement() = default;

template <class Owner>
bool GUIPointerElement<Owner>::OnMouseIn(const InputEvent&)
{
    Owner* owner = static_cast<Owner*>(this);
    const ph::Pointer<Owner> self(owner);  // the callback may drop the tree's reference
    state_ |= kGUIMouseOver;
    if (IsEnabled() && actionIn_) {
        // A local reference keeps the callback alive if it replaces actionIn_ while running.
        const ph::Pointer<Callback> callback = actionIn_;
        callback->Invoke(owner);
    }
    ShowNamedCursor(cursorName_, savedCursor_);
    return true;
}

template <class Owner>
bool GUIPointerElement<Owner>::OnMouseOut(const InputEvent&)
{
    Owner* owner = static_cast<Owner*>(this);
    const ph::Pointer<Owner> self(owner);
    state_ &= ~uint32_t(kGUIMouseOver | kGUILeftPressed | kGUIRightPressed);
    if (IsEnabled() && actionOut_) {
        const ph::Pointer<Callback> callback = actionOut_;
        callback->Invoke(owner);
    }
    RestoreSavedCursor(savedCursor_);
    return false;
}

template <class Owner>
void GUIPointerElement<Owner>::SetCursorName(const ph::string& name)
{
    cursorName_ = name;
    if (!savedCursor_)
        return;
    // Re-entering shows the new cursor; the cursor from before the first entry
    // stays the one that leaving restores.
    const ph::Pointer<Cursor> kept = savedCursor_;
    // OnMouseIn also runs the enter callback again while enabled, and saves the cursor now
    // showing: with an arrow saved and a hand on screen it would save the hand, so the next line
    // puts the arrow back.
    OnMouseIn(InputEvent::Synthetic(0.0f, 0.0f));
    savedCursor_ = kept;
}

template class GUIPointerElement<GUIElement>;
template class GUIPointerElement<GUIControl>;

}  // namespace wf
