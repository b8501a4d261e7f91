/*
 * Advances a clock on each update and writes the matching opacity to the parent element.
 */
#include "game/core/ScreenFade.h"

#include "scene/Element.h"

namespace gf {

OpacityFade::OpacityFade(float from, float to, float duration) : from_(from), to_(to), duration_(duration) {}

float OpacityFade::ValueAt(float time) const
{
    // The negated test also catches a NaN duration and keeps zero out of the division.
    if (!(duration_ > 0.0f) || time >= duration_)
        return to_;
    if (time <= 0.0f)
        return from_;
    // From 1 to 0 over 0.25, time 0.1 gives 0.6.
    return from_ + (to_ - from_) * (time / duration_);
}

bool OpacityFade::update(float dt)
{
    if (dead_)
        return false;
    if (dt > 0.0f)  // NaN and negative steps leave the clock alone
        time_ += dt;
    wf::Element* element = parent_ ? parent_->AsElement() : nullptr;
    if (element)
        element->SetOpacity(ValueAt(time_));
    return time_ < duration_;
}

}  // namespace gf
