#pragma once
#include "foundation/Pointer.h"
#include "scene/Object.h"

#include <vector>

namespace wf {

// A scene node that owns its children (one counted reference per list entry),
// keeps them in z order (higher z in front, index 0 front-most) and updates and
// draws them. Traversals index the list and removals only empty entries, so any
// callback may change the tree while a pass runs; the list shrinks only when it
// is compacted between passes.
class CompositeObject : public Object {
public:
    CompositeObject() = default;
    ~CompositeObject() override;

    bool update(float dt) override;
    void renderTree(int32_t frameId) override;
    void Add(Object* child) override;
    // Refuses null, this object and its ancestors (the tree would become a cycle).
    void Insert(Object* child, uint32_t index) override;
    void Remove(Object* child) override;
    const CompositeObject* AsCompositeObject() const override { return this; }
    CompositeObject* AsCompositeObject() override { return this; }

    // Pre-order, depth first; exact byte comparison; no sort first.
    Object* GetChildByName(const ph::string& name, bool deep) const;

    void UpdateChildren(float dt)
    {
        if (children_.empty())
            needsCompaction_ = false;  // what the compaction of an empty list leaves
        else
            updateChildrenOf(dt);
    }
    void RemoveChildAt(size_t index);
    // Erases emptied entries and dead objects; the dead lose the list's
    // reference at once.
    void CompactChildren();
    // Higher z first; equal z keep their order.
    void SortChildren();
    // Compacts and sorts when an insertion or a z change asked for it.
    void SortIfNeeded();
    // Draws every visible child back to front, for the root; no sort, no own content.
    void RenderChildren(int32_t frameId);
    void RemoveAllChildren();

    bool NeedsSort() const { return needsSort_; }
    void SetNeedsSort() { needsSort_ = true; }
    bool NeedsCompaction() const { return needsCompaction_; }

    size_t GetChildCount() const { return children_.size(); }
    // May be null between a removal and the next compaction.
    Object* GetChildAt(size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }

protected:
    bool needsSort_ = false;
    bool needsCompaction_ = false;
    std::vector<ph::Pointer<Object>> children_;

private:
    void updateChildrenOf(float dt);
    // What an element derived from its old parent (opacity, transform) is
    // marked out of date.
    static void setParentLink(Object* child, CompositeObject* parent);
    // Draws the visible children below index `i`, back to front.
    void RenderChildrenFrom(size_t i, int32_t frameId);
};

}  // namespace wf
