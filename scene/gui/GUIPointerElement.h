#pragma once
#include "foundation/Pointer.h"
#include "foundation/String.h"
#include "framework/Invocation.h"
#include "render/Cursor.h"
#include "scene/Element.h"

#include <cstdint>

namespace wf {

// The state word shared by GUI elements and controls.
enum GUIState : uint32_t {
    kGUIEnabled = 1,
    kGUIMouseOver = 2,
    kGUILeftPressed = 4,
    kGUIRightPressed = 8,
};

// The pointer half common to GUI elements and controls: the GUI state word,
// the click, enter and leave callbacks (called with the concrete owner), and a
// named cursor shown while the mouse is over the element. Owns the callbacks
// and, while its cursor shows, a reference to the cursor it replaced. Button
// presses stay with the owner: elements and controls answer them differently.
template <class Owner>
class GUIPointerElement : public Element {
public:
    using Callback = InvocationArg<Owner*>;

    // Enter: the hover bit, the enter callback while enabled, the named cursor.
    bool OnMouseIn(const InputEvent& event) override;
    // Leave: hover and pressed bits cleared, the leave callback while enabled,
    // the replaced cursor back. Lets the event pass on.
    bool OnMouseOut(const InputEvent& event) override;

    bool IsEnabled() const { return (state_ & kGUIEnabled) != 0; }
    void SetEnabled(bool on) { state_ = on ? (state_ | kGUIEnabled) : (state_ & ~uint32_t(kGUIEnabled)); }
    void Enable() { SetEnabled(true); }
    void Disable() { SetEnabled(false); }
    uint32_t GetState() const { return state_; }

    Callback* GetAction() const { return action_.get(); }
    // Each retains the callback and releases the one it replaces.
    void SetAction(Callback* callback) { action_ = callback; }
    void SetActionIn(Callback* callback) { actionIn_ = callback; }
    void SetActionOut(Callback* callback) { actionOut_ = callback; }

    const ph::string& GetCursorName() const { return cursorName_; }
    // While hovered, the new cursor shows at once.
    void SetCursorName(const ph::string& name);
    Cursor* GetSavedCursor() const { return savedCursor_.get(); }

protected:
    GUIPointerElement() = default;
    ~GUIPointerElement() override;

    uint32_t state_ = kGUIEnabled;
    ph::Pointer<Callback> action_;
    ph::Pointer<Callback> actionIn_;
    ph::Pointer<Callback> actionOut_;
    ph::string cursorName_;
    ph::Pointer<Cursor> savedCursor_;
};

class GUIElement;
class GUIControl;
extern template class GUIPointerElement<GUIElement>;
extern template class GUIPointerElement<GUIControl>;

}  // namespace wf
