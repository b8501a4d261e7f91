/*
 * Default behaviour of a scene node, which reaches up to its parent to reorder or remove itself.
 */
#include "scene/Object.h"

#include "scene/CompositeObject.h"

namespace wf {

Object::~Object() = default;

bool Object::update(float)
{
    return !dead_;
}

void Object::renderTree(int32_t frameId)
{
    UpdateTransform(frameId);
    render();
}

void Object::SetZ(int32_t z)
{
    // An unchanged z must not cost the parent a sort.
    if (z == z_)
        return;
    z_ = z;
    if (parent_)
        if (CompositeObject* composite = parent_->AsCompositeObject())
            composite->SetNeedsSort();
}

void Object::Destroy()
{
    // From here update() returns false, even without a parent.
    dead_ = true;
    if (parent_)
        parent_->Remove(this);
}

void Object::Detach()
{
    if (parent_)
        parent_->Remove(this);
}

void Object::AttachTo(Object* parent)
{
    if (parent)
        parent->Add(this);
}

}  // namespace wf
