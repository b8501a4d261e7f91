#pragma once
#include "foundation/Pointer.h"
#include "framework/Invocation.h"
#include "scene/Object.h"

namespace wf {

// A scene object that counts the frame time handed down by its parent and calls
// back when the count reaches zero, once or periodically. Owns its one callback:
// either an action without argument or an echo action that receives the timer.
class Timer : public Object {
public:
    // A time that is not a finite number is refused: the timer waits for
    // SetTimeToFire. A negative time counts as 0 (the first update fires).
    Timer(float seconds, Invocation* action);
    Timer(float seconds, InvocationArg<Timer*>* echoAction);
    ~Timer() override;

    // Fires when the time left reaches zero. A callback may detach, kill or
    // re-arm this timer; a re-arm sets the next count as given, cyclic or not.
    // Otherwise a one-shot timer then asks its parent to remove it and a cyclic
    // one adds one interval and goes on.
    bool update(float dt) override;

    bool IsCyclic() const { return cyclic_; }
    void SetCyclic(bool cyclic) { cyclic_ = cyclic; }
    float GetTimeToFire() const { return static_cast<float>(remaining_); }
    // Sets both the period and the time left; refuses what the constructor
    // refuses, with a log line.
    void SetTimeToFire(float seconds);
    float GetInterval() const { return interval_; }

private:
    void arm(float seconds);

    bool cyclic_ = false;
    bool rearmed_ = false;  // SetTimeToFire was called since the callbacks began
    float interval_ = 0.0f;
    // Float frame steps summed in float lose whole frames within a minute; in
    // double their sums stay exact for days of millisecond frames.
    double remaining_ = 0.0;
    ph::Pointer<Invocation> action_;
    ph::Pointer<InvocationArg<Timer*>> echoAction_;
};

}  // namespace wf
