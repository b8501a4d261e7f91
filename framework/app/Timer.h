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
    Timer(float seconds, Invocation* action);
    Timer(float seconds, InvocationArg<Timer*>* echoAction);
    ~Timer() override;

    // Fires when the remaining time reaches zero; a one-shot timer then asks its
    // parent to remove it, a cyclic one adds one interval and goes on.
    bool update(float dt) override;

    bool IsCyclic() const { return cyclic_; }
    void SetCyclic(bool cyclic) { cyclic_ = cyclic; }
    float GetTimeToFire() const { return remaining_; }
    // Sets both the period and the time left.
    void SetTimeToFire(float seconds) { interval_ = remaining_ = seconds; }
    float GetInterval() const { return interval_; }

private:
    bool cyclic_ = false;
    float interval_;
    float remaining_;
    ph::Pointer<Invocation> action_;
    ph::Pointer<InvocationArg<Timer*>> echoAction_;
};

}  // namespace wf
