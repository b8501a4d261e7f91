/*
 * Ties a sprite element to one animator and moves both to the start, the end or a given time. The
 * animator supplies position, angle, scale and opacity, while the sprite's own animation supplies
 * the picture frames.
 */
#include "scene/animation/CompositionElement.h"

#include "render/Sprite.h"
#include "scene/animation/Animator.h"

namespace wf {

CompositionElement::CompositionElement(pr::Animation* animation)
{
    effector_ = new Animator;
    effector_->Release();  // the field's reference is the creation's
    SetAnimation(animation);
    SetIgnoresMouse(true);
    Add(effector_.get());
}

CompositionElement::~CompositionElement() = default;

void CompositionElement::Rewind(bool toEnd)
{
    // SetToFinish and SetToStart leave the effector paused, so Go has to follow them.
    if (toEnd) {
        effector_->SetToFinish();
        effector_->Go();
        return;
    }
    if (animation_ && animation_->GetFrames() > 1)
        animation_->SetFrame(0);
    effector_->SetToStart();
    effector_->Go();
}

void CompositionElement::Rewind(float t)
{
    if (t == 0.0f && animation_ && animation_->GetFrames() > 1)
        animation_->Play();
    effector_->SetTime(t);
}

}  // namespace wf
