#pragma once
#include "foundation/Pointer.h"
#include "scene/SpriteElement.h"

namespace pr {
class Animation;
}

namespace wf {

class Animator;

// A sprite element that carries its own key-frame animator, the effector, which
// moves, turns, scales and fades it. Owns the effector twice over (the field
// and its child entry), so the effector lives as long as the element even when
// a script takes it out of the children. Ignores the mouse from construction on.
class CompositionElement : public SpriteElement {
public:
    // The animation may be null.
    explicit CompositionElement(pr::Animation* animation);
    ~CompositionElement() override;

    // To the end: the effector jumps to its end values; to the start: the
    // animation (when it has several frames) back to frame 0 and the effector to
    // its start values. Either way the effector then runs.
    virtual void Rewind(bool toEnd);
    // The effector's values at time t (its paused state stays); at exactly 0 a
    // multi-frame animation restarts.
    virtual void Rewind(float t);

    Animator* GetEffector() const { return effector_.get(); }

protected:
    ph::Pointer<Animator> effector_;
};

}  // namespace wf
