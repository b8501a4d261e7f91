#pragma once
#include "foundation/Geometry.h"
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

// The light base of the game's own widgets: an element with the GUI state word,
// click, enter and leave callbacks, local bounds with their screen rectangle,
// and a cursor shown while the mouse is over it. Owns its callbacks and, while
// its cursor is showing, a reference to the cursor it replaced. Draws nothing
// of its own.
class GUIElement : public Element {
public:
    using Callback = InvocationArg<GUIElement*>;

    GUIElement() = default;
    ~GUIElement() override;

    bool UpdateTransform(int32_t frameId) override;
    // The screen rectangle, edges included.
    bool HitTest(ph::Vector<float> point) override;

    // A disabled element lets button events pass on.
    bool OnMouseLeftDown(const InputEvent& event) override;
    bool OnMouseLeftUp(const InputEvent& event) override;
    bool OnMouseRightDown(const InputEvent& event) override;
    bool OnMouseRightUp(const InputEvent& event) override;
    bool OnMouseIn(const InputEvent& event) override;
    bool OnMouseOut(const InputEvent& event) override;

    bool IsEnabled() const { return (state_ & kGUIEnabled) != 0; }
    void SetEnabled(bool on) { state_ = on ? (state_ | kGUIEnabled) : (state_ & ~uint32_t(kGUIEnabled)); }
    void Enable() { SetEnabled(true); }
    void Disable() { SetEnabled(false); }
    uint32_t GetState() const { return state_; }

    ph::Rect GetBounds() const { return bounds_; }
    // Takes effect at the next transform update.
    void SetBounds(float x, float y, float width, float height);
    ph::Rect GetScreenRect() const { return screenRect_; }

    // Stored, never called here: the subclasses that click call it.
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
    uint32_t state_ = kGUIEnabled;
    ph::Pointer<Callback> action_;
    ph::Pointer<Callback> actionIn_;
    ph::Pointer<Callback> actionOut_;
    ph::Rect bounds_;
    ph::Rect screenRect_;
    ph::string cursorName_;
    ph::Pointer<Cursor> savedCursor_;
};

namespace gui {
// The hover half shared by elements and controls: the enter swaps in the named
// cursor (remembering the current one), the leave puts the remembered one back.
void ShowNamedCursor(const ph::string& name, ph::Pointer<Cursor>& saved);
void RestoreSavedCursor(ph::Pointer<Cursor>& saved);
}  // namespace gui

}  // namespace wf
