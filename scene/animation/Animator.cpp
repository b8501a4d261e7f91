/*
 * Plays keyed float tracks onto the parent element, one track per property. A change of parent
 * binds a setter into each track; Play sorts the keys and puts time at the end where the direction
 * begins. From there update collects frame time, moves time_ and sends each track's value through
 * its setter. Running past an end stops, loops or reverses by the mode bits, and an optional life
 * span shows or hides the parent by the current time.
 */
#include "scene/animation/Animator.h"

#include "foundation/Log.h"
#include "scene/Element.h"
#include "scene/animation/TimeWrap.h"

#include <cmath>

namespace wf {

namespace {

using Setter = void (Element::*)(float);

// The element setter behind each track id, in id order.
Setter setterFor(int32_t id)
{
    switch (id) {
    case kTraceX: return &Element::SetX;
    case kTraceY: return &Element::SetY;
    case kTraceAngle: return &Element::SetAngle;
    case kTraceOpacity: return &Element::SetOpacity;
    // The cast selects the overload that takes one float.
    case kTraceScale: return static_cast<void (Element::*)(float)>(&Element::SetScale);
    case kTraceScaleX: return &Element::SetScaleX;
    case kTraceScaleY: return &Element::SetScaleY;
    default: return nullptr;
    }
}

bool validId(int32_t id)
{
    return id >= kFirstTrace && id <= kLastTrace;
}

}  // namespace

Animator::Animator()
{
    // Paused until Play, whose last call is Go.
    paused_ = true;
    visible_ = false;
}

Animator::~Animator() = default;

const AnimationTrack* Animator::GetTrack(int32_t id) const
{
    // Ids start at 1 and the array at 0, so id 7 is tracks_[6].
    return validId(id) ? &tracks_[id - kFirstTrace] : nullptr;
}

Element* Animator::GetDrivenElement() const
{
    // bound_ is a plain pointer, so it is handed out only while the liveness reference says the
    // element still exists. Setters are invoked only when this gives an element.
    return bound_ && boundLife_.alive() ? bound_ : nullptr;
}

void Animator::unbind()
{
    for (AnimationTrack& track : tracks_)
        track.SetSetter(nullptr);
    bound_ = nullptr;
    boundLife_ = ph::LivenessRef();
}

void Animator::OnParentChanged()
{
    Element* element = parent_ ? parent_->AsElement() : nullptr;
    // Under a parent that is no element the old setters must go, or the tracks would keep driving
    // the previous one.
    if (!element) {
        unbind();
        return;
    }
    bound_ = element;
    boundLife_ = element->WatchLiveness();
    for (int32_t id = kFirstTrace; id <= kLastTrace; ++id) {
        // Made here with their creation reference handed to the track: binding
        // needs no autorelease pool.
        auto* setter = new InvocationImplArg<Element, float>(element, setterFor(id));
        tracks_[id - kFirstTrace].SetSetter(setter);
        setter->Release();
    }
}

void Animator::SetKey(int32_t id, float time, float value)
{
    if (!validId(id)) {
        PH_LOG(1) << "Animator: SetKey ignores track id " << id << " (tracks are 1 to 7)";
        return;
    }
    // A NaN time would break the ordering that Sort relies on, and an infinite one would become
    // the duration.
    if (!std::isfinite(time) || !std::isfinite(value)) {
        PH_LOG(1) << "Animator: SetKey on track " << id << " ignores a time or value that is not a finite number";
        return;
    }
    tracks_[id - kFirstTrace].AddKey(time, value);
    // Keys only lengthen the duration: at 2, a key at 3 makes it 3, and a key at 1 leaves it.
    if (duration_ < time)
        duration_ = time;
}

void Animator::reserve(int32_t id, uint32_t count)
{
    if (!validId(id)) {
        PH_LOG(1) << "Animator: reserve ignores track id " << id << " (tracks are 1 to 7)";
        return;
    }
    // A refused reserve loses only the preallocation; SetKey still grows the track as needed.
    if (count > kMaxReserve) {
        PH_LOG(1) << "Animator: reserve of " << count << " keys refused (at most " << kMaxReserve << ")";
        return;
    }
    tracks_[id - kFirstTrace].Reserve(count);
}

void Animator::EraseAllKeys()
{
    for (AnimationTrack& track : tracks_)
        track.EraseKeys();
}

void Animator::Shift(float dt)
{
    if (!std::isfinite(dt)) {
        PH_LOG(1) << "Animator: Shift ignores a step that is not a finite number";
        return;
    }
    for (AnimationTrack& track : tracks_)
        track.Shift(dt);
    // The end moves with the keys: a duration of 2 shifted by 0.5 becomes 2.5.
    duration_ += dt;
}

void Animator::setFPS(float fps)
{
    // 0 gives an infinite interval: no further steps until the next setFPS.
    frameInterval_ = 1.0f / fps;
}

void Animator::SetAnimationTime(float duration)
{
    if (!std::isfinite(duration)) {
        PH_LOG(1) << "Animator: SetAnimationTime ignores a duration that is not a finite number";
        return;
    }
    duration_ = duration;
}

void Animator::SetLifeTime(float start, float end)
{
    if (!std::isfinite(start) || !std::isfinite(end)) {
        PH_LOG(1) << "Animator: SetLifeTime ignores times that are not finite numbers";
        return;
    }
    flags_ |= kLifeTimeSet;
    lifeStart_ = start;
    lifeEnd_ = end;
    if (duration_ < end)
        duration_ = end;
}

void Animator::Play()
{
    if (!parent_)
        return;
    // Evaluate walks neighbouring keys and interpolates properly only in time order, so sorting
    // comes before the first evaluation below.
    for (AnimationTrack& track : tracks_)
        if (track.HasKeys() && track.IsUnsorted())
            track.Sort();
    if (mode_ & kModeReverse)
        SetToFinish();
    else
        SetToStart();
    // Must come last, because SetToStart and SetToFinish both pause the animator.
    Go();
}

void Animator::PlayAt(float delay)
{
    flags_ |= kDelayedStart;
    delay_ = delay;
    // With a parent, the starting pose is applied at once and held while update counts the delay
    // down.
    Play();
}

void Animator::SetToStart()
{
    Element* element = GetDrivenElement();
    for (AnimationTrack& track : tracks_) {
        if (!track.HasKeys())
            continue;
        track.SetCursorToStart();
        float value;
        // Never before time 0: keys from -1 to 1 start with the value interpolated at 0, while
        // keys from 0.5 start with their first value.
        const float t = track.GetMinTime() > 0.0f ? track.GetMinTime() : 0.0f;
        if (track.Evaluate(t, &value) && element && track.GetSetter())
            track.GetSetter()->Invoke(value);
    }
    time_ = 0.0f;
    accumulator_ = 0.0f;
    Stop();
    applyLifeTime();
}

void Animator::SetToFinish()
{
    Element* element = GetDrivenElement();
    for (AnimationTrack& track : tracks_) {
        if (!track.HasKeys())
            continue;
        track.SetCursorToEnd();
        float value;
        // The earlier of last key and duration: with a last key at 3 and a duration of 2, the
        // value is the one at 2.
        const float t = track.GetMaxTime() < duration_ ? track.GetMaxTime() : duration_;
        if (track.Evaluate(t, &value) && element && track.GetSetter())
            track.GetSetter()->Invoke(value);
    }
    time_ = duration_;
    accumulator_ = 0.0f;
    Stop();
    // Reads time_, so it follows the assignment above.
    applyLifeTime();
}

void Animator::SetTime(float t)
{
    if (!std::isfinite(t)) {
        PH_LOG(1) << "Animator: SetTime ignores a time that is not a finite number";
        return;
    }
    if (t < 0.0f)
        t = 0.0f;
    // Wrapping needs a positive length. With a duration of 0 both wrapping branches are passed
    // over and the clamp below gives 0.
    if ((mode_ & kModeLoop) && duration_ > 0.0f) {
        t = wrapTime(t, duration_, nullptr);
    } else if ((mode_ & kModePingPong) && duration_ > 0.0f) {
        bool odd = false;
        if (t > duration_) {
            t = wrapTime(t, duration_, &odd);
            // Each multiple flips the direction once; loop and the other bits go.
            const bool reverse = (mode_ & kModeReverse) != 0;
            mode_ = kModePingPong | ((reverse != odd) ? kModeReverse : 0);
        }
    } else if (t > duration_) {
        t = duration_;
    }
    applyAt(t);
    time_ = t;
    accumulator_ = 0.0f;
    applyLifeTime();
}

void Animator::applyAt(float t)
{
    Element* element = GetDrivenElement();
    for (AnimationTrack& track : tracks_) {
        float value;
        // Evaluate stands first in the test, so the track's cursor follows the time even while no
        // element can take the value.
        if (track.Evaluate(t, &value) && element && track.GetSetter())
            track.GetSetter()->Invoke(value);
    }
}

void Animator::applyLifeTime()
{
    if (!(flags_ & kLifeTimeSet) || !parent_)
        return;
    // Both ends are inclusive. Without a life span the parent's visibility is left alone.
    parent_->SetVisible(lifeStart_ <= time_ && time_ <= lifeEnd_);
}

bool Animator::update(float dt)
{
    if (flags_ & kDelayedStart) {
        delay_ -= dt;
        // A delay of 0.05 with frames of 0.02 leaves 0.03, then 0.01, then falls below zero, so
        // the third update starts the motion.
        if (delay_ > 0.0f)
            return true;
        flags_ &= ~kDelayedStart;
    }
    step(dt);
    applyLifeTime();
    return !dead_;
}

void Animator::step(float dt)
{
    if (!parent_)
        return;
    if (!std::isfinite(dt))
        return;  // a broken frame time must not poison the animation time
    accumulator_ += dt;
    // Time gathers until one interval is full, then is spent whole. At an interval of 0.1, frames
    // of 0.04 give 0.04, 0.08 and 0.12: the third moves time_ by 0.12 and nothing is carried over.
    if (frameInterval_ > accumulator_)
        return;
    const float stepLength = accumulator_;
    accumulator_ = 0.0f;
    if (mode_ & kModeReverse) {
        time_ -= stepLength;
        if (time_ < 0.0f) {
            // Ping-pong is tested before loop and wins when both bits are set; the assignment then
            // drops the loop bit along with reverse.
            if (mode_ & kModePingPong) {
                mode_ = kModePingPong;
                SetToStart();
                Go();
            } else if (mode_ & kModeLoop) {
                SetToFinish();
                Go();
            } else {
                SetToStart();
            }
            return;
        }
    } else {
        time_ += stepLength;
        // The overshoot is discarded: at 0.95 of a duration of 1, a step of 0.1 reaches 1.05, and
        // time_ becomes 1 when stopping or turning back, or 0 when looping. Go undoes the pause
        // for the modes that continue.
        if (time_ > duration_) {
            if (mode_ & kModePingPong) {
                mode_ = kModePingPong | kModeReverse;
                SetToFinish();
                Go();
            } else if (mode_ & kModeLoop) {
                SetToStart();
                Go();
            } else {
                SetToFinish();
            }
            return;
        }
    }
    applyAt(time_);
}

}  // namespace wf
