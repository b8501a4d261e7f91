/*
 * Runs a group of composition elements on one clock. Each update passes the start delay, the
 * pause, the speed and the visibility in that order, then moves the clock and hands the time step
 * to the base class. When an explicit duration runs out, the sequence cycles, leaves the tree or
 * stops, and the last two call the end action. Rewinding sets the sequence's own effector first
 * and then its composition children, which pass it on when they are sequences themselves.
 */
#include "scene/animation/CompositionSequence.h"

#include "foundation/Log.h"
#include "render/Sprite.h"
#include "scene/animation/Animator.h"
#include "scene/animation/TimeWrap.h"

#include <cmath>

namespace wf {

namespace {

CompositionElement* asComposition(Object* object)
{
    return object ? dynamic_cast<CompositionElement*>(object) : nullptr;
}

}  // namespace

CompositionSequence::CompositionSequence() : CompositionElement(nullptr)
{
    paused_ = true;
}

CompositionSequence::~CompositionSequence() = default;

bool CompositionSequence::update(float dt)
{
    // The delay counts in unscaled time because the speed is applied further down, and it also
    // runs out while the sequence is suspended by Pause. The update that ends the delay goes on
    // with its whole dt.
    if (flags_ & kDelayedStart) {
        delay_ -= dt;
        if (delay_ > 0.0f)
            return true;
        flags_ &= ~kDelayedStart;
    }
    if (flags_ & kPausedByPause)
        return true;
    if (flags_ & kSpeedSet)
        dt *= speed_;
    if (!visible_) {
        // Only the effector runs: its life time may show the sequence again.
        const ph::Pointer<Animator> effector(effector_);
        effector->update(dt);
        return true;
    }
    if (flags_ & kExplicitDuration) {
        currentTime_ += dt;
        if (currentTime_ > duration_) {
            // A new cycle starts at exactly 0 and drops the overshoot: with a duration of 1, a
            // clock at 0.95 and a dt of 0.1 give 1.05, then 0. Only the children are rewound; the
            // sequence's own effector keeps its time.
            if (flags_ & kCyclic) {
                RewindChildren(0.0f);
                currentTime_ = 0.0f;
                Go();
                return true;
            }
            if (flags_ & kDestroysOnEnd) {
                callEndAction();
                return false;
            }
            // Stopping comes before the action, so an action that plays the sequence again is not
            // undone. Nothing here may touch a member after callEndAction, since the action may
            // have dropped the last other reference.
            Stop();
            callEndAction();
            return true;
        }
    }
    return SpriteElement::update(dt);
}

void CompositionSequence::callEndAction()
{
    if (!endAction_)
        return;
    // The action may clear itself, drop the sequence from the tree or destroy
    // its parent: both stay alive until it returns.
    const ph::Pointer<CompositionSequence> self(this);
    const ph::Pointer<InvocationArg<CompositionSequence*>> action(endAction_);
    action->Invoke(this);
}

void CompositionSequence::renderTree(int32_t frameId)
{
    // Asked once and kept, so the reset below matches the clip set here even if clipping is
    // switched while the subtree draws.
    pr::RenderContext* context = IsClippingEnabled() ? pr::RenderContext::Instance() : nullptr;
    if (context)
        context->ApplyClipRect(GetClippingRect());
    SpriteElement::renderTree(frameId);
    if (context)
        context->ResetClipRect();
}

void CompositionSequence::SetBlendColor(uint32_t color)
{
    SpriteElement::SetBlendColor(color);
    for (size_t i = 0; i < children_.size(); ++i) {
        Object* child = children_[i].get();
        if (auto* sprite = child ? dynamic_cast<SpriteElement*>(child) : nullptr)
            sprite->SetBlendColor(color);
    }
}

void CompositionSequence::clampChildDurations()
{
    if (!(flags_ & kExplicitDuration))
        return;
    for (size_t i = 0; i < children_.size(); ++i) {
        CompositionElement* child = asComposition(children_[i].get());
        if (!child)
            continue;
        Animator* effector = child->GetEffector();
        // Raises shorter effectors to the sequence's duration and leaves longer ones as they are.
        if (effector->GetDuration() < duration_)
            effector->SetAnimationTime(duration_);
    }
}

void CompositionSequence::Play()
{
    clampChildDurations();
    Rewind(0.0f);
    Go();
}

void CompositionSequence::PlayAt(float delay)
{
    // Play does not clear this flag: the start values are applied at once, and update then holds
    // them until the delay is over.
    flags_ |= kDelayedStart;
    delay_ = delay;
    Play();
}

void CompositionSequence::Resume()
{
    if (flags_ & kPausedByPause) {
        flags_ &= ~kPausedByPause;
        return;
    }
    Play();
}

void CompositionSequence::Rewind(bool toEnd)
{
    CompositionElement::Rewind(toEnd);
    RewindChildren(toEnd);
    currentTime_ = toEnd ? duration_ : 0.0f;
}

void CompositionSequence::Rewind(float t)
{
    if (!std::isfinite(t)) {
        PH_LOG(1) << "CompositionSequence: Rewind ignores a time that is not a finite number";
        return;
    }
    if (t == 0.0f && animation_ && animation_->GetFrames() > 1)
        animation_->Play();
    // The effector gets the full time, the children the time since its life start, wrapped into
    // the duration. With a life start of 2 and a duration of 3, a t of 6.5 becomes 4.5 and then
    // 1.5, while a t of 5 stays at 3.
    effector_->SetTime(t);
    if (effector_->HasLifeTime())
        t -= effector_->GetLifeStart();
    if (t < 0.0f)
        t = 0.0f;
    // A duration of 0 or less leaves the time as it is.
    if ((flags_ & kExplicitDuration) && duration_ > 0.0f && t > duration_)
        t = wrapTime(t, duration_, nullptr);
    currentTime_ = t;
    RewindChildren(t);
}

void CompositionSequence::RewindChildren(bool toEnd)
{
    for (size_t i = 0; i < children_.size(); ++i) {
        // Keeps the child alive during its rewind, should that change the list.
        const ph::Pointer<Object> hold(children_[i]);
        if (CompositionElement* child = asComposition(hold.get()))
            child->Rewind(toEnd);
    }
}

void CompositionSequence::RewindChildren(float t)
{
    for (size_t i = 0; i < children_.size(); ++i) {
        const ph::Pointer<Object> hold(children_[i]);
        if (CompositionElement* child = asComposition(hold.get()))
            child->Rewind(t);
    }
}

void CompositionSequence::SetDuration(float duration)
{
    if (!std::isfinite(duration)) {
        PH_LOG(1) << "CompositionSequence: SetDuration ignores a duration that is not a finite number";
        return;
    }
    duration_ = duration;
    flags_ |= kExplicitDuration;
}

void CompositionSequence::SetZeroDuration()
{
    // Clearing the flag means no end at all, unlike SetDuration(0), which ends at the first
    // positive time step.
    duration_ = 0.0f;
    flags_ &= ~kExplicitDuration;
}

void CompositionSequence::SetSpeed(float speed)
{
    if (!std::isfinite(speed)) {
        PH_LOG(1) << "CompositionSequence: SetSpeed ignores a speed that is not a finite number";
        return;
    }
    if (speed == speed_)
        return;
    speed_ = speed;
    flags_ |= kSpeedSet;
}

void CompositionSequence::RegisterParentInfo(const ph::string& childName, const ph::string& parentName)
{
    parentInfo_.emplace_back(childName, parentName);
}

void CompositionSequence::ResolveParentInformation()
{
    SortIfNeeded();
    std::vector<std::pair<ph::string, ph::string>> pending;
    // The list is emptied before any linking, so pairs registered meanwhile wait for the next
    // call.
    pending.swap(parentInfo_);
    for (const auto& link : pending) {
        Object* parent = GetChildByName(link.second, false);
        Object* child = GetChildByName(link.first, false);
        Element* parentElement = parent ? parent->AsElement() : nullptr;
        Element* childElement = child ? child->AsElement() : nullptr;
        if (parentElement && childElement)
            childElement->LinkTo(parentElement);
    }
}

}  // namespace wf
