#include "scene/CompositeObject.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/Log.h"
#include "scene/Element.h"

#include <algorithm>

namespace wf {
namespace {

// Children lie anywhere in memory, and a frame's drawing has pushed them out of
// the caches: the walks ask for a child's memory a few children before they
// reach it, so it arrives while the ones before are worked on. The first lines
// of an object hold what the passes read.
constexpr size_t kPrefetchAhead = 4;

inline void prefetchObject(const Object* object)
{
    const char* p = reinterpret_cast<const char*>(object);
    __builtin_prefetch(p);
    __builtin_prefetch(p + 64);
    __builtin_prefetch(p + 128);
    __builtin_prefetch(p + 192);
    __builtin_prefetch(p + 256);
    __builtin_prefetch(p + 320);
}

}  // namespace

void CompositeObject::setParentLink(Object* child, CompositeObject* parent)
{
    child->parent_ = parent;
    GeometryChanged();
    if (Element* element = child->AsElement())
        element->markOpacityStale();
}

CompositeObject::~CompositeObject()
{
    for (auto& child : children_)
        if (child)
            setParentLink(child.get(), nullptr);
}

bool CompositeObject::update(float dt)
{
    if (dead_)
        return false;
    UpdateChildren(dt);
    return !dead_;
}

void CompositeObject::updateChildrenOf(float dt)
{
    // Children added during the pass wait for the next frame; a list shortened by
    // a compaction started from inside a child's update ends the walk early.
    const size_t n = children_.size();
    for (size_t i = 0; i < n && i < children_.size(); ++i) {
        if (i + kPrefetchAhead < children_.size())
            if (const Object* ahead = children_[i + kPrefetchAhead].get())
                prefetchObject(ahead);
        Object* child = children_[i].get();
        if (!child)
            continue;
        if (child->dead_) {
            RemoveChildAt(i);
            continue;
        }
        if (child->paused_)
            continue;
        const ph::Pointer<Object> hold(child);  // a compaction during its update must not delete it
        if (!child->update(dt)) {
            // Finished, it leaves whatever parent its update moved it to:
            // another one would run it again with its time spent.
            if (i < children_.size() && children_[i] == child)
                RemoveChildAt(i);
            else if (child->parent_)
                child->parent_->Remove(child);
        }
    }
    CompactChildren();
}

void CompositeObject::Add(Object* child)
{
    Insert(child, static_cast<uint32_t>(children_.size()));
}

void CompositeObject::Insert(Object* child, uint32_t index)
{
    if (!child) {
        PH_LOG(0) << "CompositeObject: a null child cannot be added to '" << name_ << "'";
        return;
    }
    if (child->parent_ == this)
        return;
    for (const Object* p = this; p; p = p->parent_) {
        if (p == child) {
            PH_LOG(0) << "CompositeObject: '" << child->name_ << "' cannot be added under '" << name_
                      << "', which is that object or one of its descendants";
            return;
        }
    }
    const ph::Pointer<Object> hold(child);  // the old parent's removal must not delete it
    if (child->parent_)
        child->parent_->Remove(child);
    const size_t at = std::min<size_t>(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(at), ph::Pointer<Object>(child));
    setParentLink(child, this);
    child->OnParentChanged();
    needsSort_ = true;
}

void CompositeObject::Remove(Object* child)
{
    if (!child) {
        PH_LOG(0) << "CompositeObject: a null child cannot be removed from '" << name_ << "'";
        return;
    }
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i] == child) {
            RemoveChildAt(i);
            return;
        }
    }
}

void CompositeObject::RemoveChildAt(size_t index)
{
    if (index >= children_.size() || !children_[index])
        return;
    setParentLink(children_[index].get(), nullptr);
    // Into the pool, not released: the object may be in the middle of a callback.
    ph::Autorelease(children_[index].detach());
    needsCompaction_ = true;
}

void CompositeObject::CompactChildren()
{
    if (!needsCompaction_)
        return;
    needsCompaction_ = false;
    std::vector<ph::Pointer<Object>> dead;
    size_t w = 0;
    for (size_t r = 0; r < children_.size(); ++r) {
        ph::Pointer<Object>& entry = children_[r];
        if (!entry)
            continue;
        if (entry->dead_) {
            setParentLink(entry.get(), nullptr);
            dead.push_back(std::move(entry));
            continue;
        }
        if (w != r)
            children_[w] = std::move(entry);
        ++w;
    }
    children_.resize(w);
    // `dead` releases here, once the list is consistent again.
}

void CompositeObject::SortChildren()
{
    CompactChildren();  // empty entries cannot be compared
    std::stable_sort(children_.begin(), children_.end(),
                     [](const ph::Pointer<Object>& a, const ph::Pointer<Object>& b) { return a->z_ > b->z_; });
    needsSort_ = false;
}

void CompositeObject::SortIfNeeded()
{
    if (!needsSort_)
        return;
    CompactChildren();
    SortChildren();
}

void CompositeObject::renderTree(int32_t frameId)
{
    SortIfNeeded();
    const size_t n = children_.size();
    UpdateTransform(frameId);  // its children see the new serial and follow
    if (n == 0) {  // most drawn objects: nothing behind or in front
        render();
        return;
    }
    // Behind: from the back while z < 0; then the own content; then the rest.
    size_t i = n;
    while (i > 0) {
        if (i > children_.size())
            i = children_.size();
        if (i == 0)
            break;
        Object* child = children_[i - 1].get();
        if (child) {
            if (child->z_ >= 0)
                break;
            if (child->visible_) {
                const ph::Pointer<Object> hold(child);
                child->renderTree(frameId);
            }
        }
        --i;
    }
    render();
    RenderChildrenFrom(i, frameId);
}

void CompositeObject::RenderChildren(int32_t frameId)
{
    RenderChildrenFrom(children_.size(), frameId);
}

void CompositeObject::RenderChildrenFrom(size_t i, int32_t frameId)
{
    // A child's drawing may remove children: the index is clamped each step.
    while (i > 0) {
        if (i > children_.size()) {
            i = children_.size();
            continue;
        }
        if (i > kPrefetchAhead)
            if (const Object* ahead = children_[i - 1 - kPrefetchAhead].get())
                prefetchObject(ahead);
        Object* child = children_[i - 1].get();
        if (child && child->visible_) {
            const ph::Pointer<Object> hold(child);
            child->renderTree(frameId);
        }
        --i;
    }
}

Object* CompositeObject::GetChildByName(const ph::string& name, bool deep) const
{
    for (size_t i = 0; i < children_.size(); ++i) {
        Object* child = children_[i].get();
        if (!child)
            continue;
        if (child->name_ == name)
            return child;
        if (deep)
            if (const CompositeObject* composite = child->AsCompositeObject())
                if (Object* found = composite->GetChildByName(name, true))
                    return found;
    }
    return nullptr;
}

void CompositeObject::RemoveAllChildren()
{
    std::vector<ph::Pointer<Object>> old;
    old.swap(children_);
    needsCompaction_ = false;
    for (auto& child : old)
        if (child)
            setParentLink(child.get(), nullptr);
    // `old` releases every reference at once here.
}

}  // namespace wf
