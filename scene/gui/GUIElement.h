#pragma once
#include "foundation/Geometry.h"
#include "scene/gui/GUIPointerElement.h"

#include <cstdint>

namespace wf {

// The light base of the game's own widgets: a GUI pointer element (state word,
// click, enter and leave callbacks, hover cursor) with local bounds and their
// screen rectangle. Its action is stored, never called here: the subclasses
// that click call it. Owns the bounds; draws nothing of its own.
class GUIElement : public GUIPointerElement<GUIElement> {
public:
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

    ph::Rect GetBounds() const { return bounds_; }
    // Takes effect at the next transform update.
    void SetBounds(float x, float y, float width, float height);
    ph::Rect GetScreenRect() const { return screenRect_; }

protected:
    // Where the bounds lie on the screen under the global transform: scaled by
    // the element's own scale (not its parents'), unturned, their origin
    // where the transform takes it.
    virtual ph::Rect PlaceBounds() const;

    ph::Rect bounds_;
    ph::Rect screenRect_;
};

}  // namespace wf
