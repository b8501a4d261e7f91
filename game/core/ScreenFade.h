#pragma once
#include "scene/Object.h"

namespace gf {

// A child of an element that moves the element's opacity in a straight line
// from one value to another over a time, then removes itself. Owns only its
// clock; the element is its parent.
class OpacityFade : public wf::Object {
public:
    OpacityFade(float from, float to, float duration);

    // Applies the opacity of the time reached; false once the end is applied.
    bool update(float dt) override;
    // The opacity at `time` seconds after the start.
    float ValueAt(float time) const;

private:
    float from_;
    float to_;
    float duration_;
    float time_ = 0.0f;
};

}  // namespace gf
