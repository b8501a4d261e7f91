#pragma once
#include "foundation/Pointer.h"
#include "foundation/RefCounter.h"
#include "foundation/String.h"
#include "scene/gui/GUIControl.h"

#include <cstdint>
#include <vector>

namespace pr {
class Animation;
}

namespace wf {

// A vertical list of text lines of one height: highlights the selected line
// with a coloured bar or a selection picture, draws only the lines that can
// show, and selects the item that a click falls on. Its rectangle grows with its items (laid out
// lazily, at the next update). Owns its items and the selection picture.
class ListView : public GUIControl {
public:
    // One line of the list: the text shown and a number the script attaches.
    class ListItem : public ph::RefCounter {
    public:
        ListItem(const ph::string& text, int32_t value) : value(value), text(text) {}
        int32_t value;
        ph::string text;
    };

    enum Flags : uint32_t { kLayoutNeeded = 1 };

    ListView() = default;
    ~ListView() override;

    bool update(float dt) override;
    void render() override;
    // Height = line height x items (1 without items), when something changed.
    void UpdateLayout() override;
    // "Font name" and "Font size" set the line height from the font.
    void OnAttributeChanged(const ph::string& name) override;
    // A click on an item (pressed on the list, enabled, released over a line
    // that holds one) selects it, then the control's click; else nothing.
    bool OnMouseLeftUp(const InputEvent& event) override;

    // An empty text adds nothing.
    void AddItem(const ph::string& text, int32_t value);
    void RemoveAllItems();
    // The first match; the selection stays when nothing matches.
    void SelectItem(const ph::string& text);
    void SelectItem(int32_t value);
    // Empty when the selection is not an item.
    ph::string GetSelectedItem() const;
    int32_t GetSelectedPos() const { return selected_; }
    // Only indices of items are taken.
    void SetSelectedPos(int32_t index);
    void SetSelectionColor(uint32_t color) { selectionColor_ = color; }
    uint32_t GetSelectionColor() const { return selectionColor_; }
    pr::Animation* GetSelectionAnimation() const { return selectionAnimation_.get(); }
    void SetSelectionAnimation(pr::Animation* animation) { selectionAnimation_ = animation; }
    float GetLineHeight() const { return lineHeight_; }
    // A height that is not finite is refused.
    void SetLineHeight(float height);
    size_t GetItemCount() const { return items_.size(); }
    bool NeedsLayout() const { return (listFlags_ & kLayoutNeeded) != 0; }

private:
    // The item under the point (screen coordinates) within the clip, or -1.
    int32_t ItemAt(ph::Vector<float> point) const;
    bool HasSelection() const { return selected_ >= 0 && static_cast<size_t>(selected_) < items_.size(); }

    uint32_t listFlags_ = kLayoutNeeded;
    std::vector<ph::Pointer<ListItem>> items_;
    int32_t selected_ = -1;
    uint32_t selectionColor_ = 0x64646464;
    float lineHeight_ = 0.0f;
    ph::Pointer<pr::Animation> selectionAnimation_;
};

// Holds one content control as its child, clips the content to its own
// rectangle when the content is larger, and moves the content vertically in
// whole scroll steps. Owns a reference to the content besides the tree's.
class ScrollView : public GUIControl {
public:
    enum Flags : uint32_t {
        kContentWider = 1,
        kContentTaller = 2,
    };

    ScrollView() = default;
    ~ScrollView() override;

    bool update(float dt) override;
    void renderTree(int32_t frameId) override;

    GUIControl* GetContentView() const { return contentView_.get(); }
    // Moves the control into this view. The view itself or one of its
    // ancestors is refused (the tree would become a cycle).
    void SetContentView(GUIControl* control);
    float GetScrollStep() const { return scrollStep_; }
    // A step of 0 or below (or NaN) scrolls without rounding to steps.
    void SetScrollStep(float step) { scrollStep_ = step; }
    // Lays the content out, then places its top `offset` above the view's,
    // rounded down to whole steps and kept within the content.
    void ScrollTo(float offset);
    uint32_t GetScrollFlags() const { return scrollFlags_; }

private:
    uint32_t scrollFlags_ = 0;
    ph::Pointer<GUIControl> contentView_;
    float scrollStep_ = 1.0f;
};

}  // namespace wf
