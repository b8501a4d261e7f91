#include "framework/app/Timer.h"

namespace wf {

Timer::Timer(float seconds, Invocation* action) : interval_(seconds), remaining_(seconds), action_(action) {}

Timer::Timer(float seconds, InvocationArg<Timer*>* echoAction)
    : interval_(seconds), remaining_(seconds), echoAction_(echoAction)
{
}

Timer::~Timer() = default;

bool Timer::update(float dt)
{
    remaining_ -= dt;
    if (remaining_ > 0.0f)
        return !IsDead();
    // A callback may detach, kill or re-arm this timer: keep it alive through them.
    ph::Pointer<Timer> self(this);
    if (action_) {
        ph::Pointer<Invocation> action(action_);
        action->Invoke();
    }
    if (echoAction_) {
        ph::Pointer<InvocationArg<Timer*>> echo(echoAction_);
        echo->Invoke(this);
    }
    if (!cyclic_)
        return false;
    remaining_ += interval_;
    return !IsDead();
}

}  // namespace wf
