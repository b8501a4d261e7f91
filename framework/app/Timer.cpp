#include "framework/app/Timer.h"

#include "foundation/Log.h"

#include <cmath>
#include <limits>

namespace wf {
namespace {

constexpr float kNever = std::numeric_limits<float>::infinity();

// The time a timer counts for `seconds`: a negative one counts as 0, and one
// that is not a finite number is refused (NaN), each with a log line.
float countedTime(float seconds, const char* caller)
{
    if (!std::isfinite(seconds)) {
        PH_LOG(1) << "Timer: " << caller << " refuses a time to fire that is not a finite number (" << seconds << ")";
        return NAN;
    }
    if (seconds < 0.0f) {
        PH_LOG(1) << "Timer: " << caller << " takes a negative time to fire (" << seconds << ") as 0";
        return 0.0f;
    }
    return seconds;
}

}  // namespace

Timer::Timer(float seconds, Invocation* action) : action_(action) { arm(countedTime(seconds, "a new timer")); }

Timer::Timer(float seconds, InvocationArg<Timer*>* echoAction) : echoAction_(echoAction)
{
    arm(countedTime(seconds, "a new timer"));
}

void Timer::arm(float seconds)
{
    // A new timer given no time waits for one, without firing.
    if (std::isnan(seconds))
        seconds = kNever;
    interval_ = seconds;
    remaining_ = seconds;
}

Timer::~Timer() = default;

void Timer::SetTimeToFire(float seconds)
{
    seconds = countedTime(seconds, "SetTimeToFire");
    if (std::isnan(seconds))
        return;  // the timer keeps its time
    interval_ = seconds;
    remaining_ = seconds;
    rearmed_ = true;
}

bool Timer::update(float dt)
{
    remaining_ -= dt;
    if (remaining_ > 0.0)
        return !IsDead();
    // A callback may detach, kill or re-arm this timer: keep it alive through them.
    ph::Pointer<Timer> self(this);
    rearmed_ = false;
    if (action_) {
        ph::Pointer<Invocation> action(action_);
        action->Invoke();
    }
    if (echoAction_) {
        ph::Pointer<InvocationArg<Timer*>> echo(echoAction_);
        echo->Invoke(this);
    }
    if (rearmed_)
        return !IsDead();
    if (!cyclic_)
        return false;
    remaining_ += interval_;
    return !IsDead();
}

}  // namespace wf
