#pragma once
#include "foundation/NodeHeap.h"
#include "foundation/RefCounter.h"
#include "foundation/String.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace wf {

class CompositeObject;
class Element;

// A node of the scene tree: owns its flags, z order and name. The parent link is
// plain: the parent's child list holds the counted reference.
class Object : public ph::RefCounter {
public:
    Object() = default;
    ~Object() override;

    // Scene nodes live in the node heap: thousands are walked every frame.
    static void* operator new(std::size_t size) { return ph::AllocateNode(size); }
    static void operator delete(void* block, std::size_t size) { ph::FreeNode(block, size); }
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}
    static void* operator new(std::size_t size, std::align_val_t alignment) { return ::operator new(size, alignment); }
    static void operator delete(void* block, std::size_t size, std::align_val_t alignment)
    {
        ::operator delete(block, size, alignment);
    }

    // False asks the parent to remove this object.
    virtual bool update(float dt);
    // Brings the transform up to date and draws.
    virtual void renderTree(int32_t frameId);
    // The object's own content.
    virtual void render() {}
    virtual void Add(Object*) {}
    virtual void Insert(Object*, uint32_t) {}
    virtual void Remove(Object*) {}
    virtual void Stop() { paused_ = true; }
    virtual void Go() { paused_ = false; }
    // True when this call recomputed the global transform.
    virtual bool UpdateTransform(int32_t) { return false; }
    virtual const CompositeObject* AsCompositeObject() const { return nullptr; }
    virtual CompositeObject* AsCompositeObject() { return nullptr; }
    // The object as an element, or null: a stored pointer, read on every step of
    // the per-frame opacity and transform walks.
    const Element* AsElement() const { return element_; }
    Element* AsElement() { return element_; }
    // Called after Insert set the parent link.
    virtual void OnParentChanged() {}

    bool IsDead() const { return dead_; }
    bool IsPaused() const { return paused_; }
    bool IsVisible() const { return visible_; }
    void SetPaused(bool paused) { paused_ = paused; }
    void SetVisible(bool visible) { visible_ = visible; }
    void Hide() { visible_ = false; }
    void Show() { visible_ = true; }
    int32_t GetZ() const { return z_; }
    // Marks the parent for sorting; the list is reordered lazily.
    void SetZ(int32_t z);
    const ph::string& GetName() const { return name_; }
    // Virtual: a game object's screen files it under its name.
    virtual void SetName(const ph::string& name) { name_ = name; }
    Object* Parent() const { return parent_; }

    bool IsTransformDirty() const { return transformDirty_; }
    // Every change that can make a transform stale comes through here, so that
    // elements may remember that their transform was found up to date.
    void SetTransformDirty()
    {
        transformDirty_ = true;
        ++geometryEpoch_;
    }
    // Counts the changes of the tree's geometry (a transform made dirty, a parent
    // link or a link target changed). A transform found up to date stays so while
    // this count stays the same.
    static uint64_t GeometryEpoch() { return geometryEpoch_; }

    // Dead, then removal from the parent: the parent's reference goes to the
    // current autorelease pool.
    void Destroy();
    void Detach();
    // Null does nothing.
    void AttachTo(Object* parent);

protected:
    friend class CompositeObject;
    friend class Element;

    // A parent link or a link target changed.
    static void GeometryChanged() { ++geometryEpoch_; }

    bool dead_ = false;
    bool paused_ = false;
    bool visible_ = true;
    int32_t z_ = 0;
    ph::string name_;
    Object* parent_ = nullptr;
    Element* element_ = nullptr;  // this object as an element, set by the element

private:
    bool transformDirty_ = true;  // written through SetTransformDirty, cleared by the element
    inline static uint64_t geometryEpoch_ = 1;
};

}  // namespace wf
