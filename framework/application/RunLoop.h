#pragma once
#include "foundation/RefCounter.h"
#include "framework/InputEvent.h"

#include <cstddef>
#include <cstdint>
#include <deque>

struct hgeInputEvent;

namespace wf {

class RunLoop;

// What a run loop asks of its owner each frame. The defaults do nothing.
class RunLoopDelegate {
public:
    virtual ~RunLoopDelegate() = default;
    virtual void HandleInputEvent(RunLoop* loop, const InputEvent& event);
    virtual void RunLoopStarted(RunLoop* loop);
    virtual void RunLoopFinished(RunLoop* loop);
    virtual void UpdateFrame(RunLoop* loop, float dt);
};

// One frame loop on the process-wide run-loop stack: owns its running and stop
// flags and its queue of posted events; the delegate is not owned. The system
// layer's frame function always serves the newest loop on the stack.
class RunLoop : public ph::RefCounter {
public:
    enum Flags : uint32_t { kRunning = 1, kStopRequested = 2 };

    RunLoop() = default;
    ~RunLoop() override;

    // Pushes this loop and runs the system frame loop until it stops or the
    // window closes. Whatever ended it, the loop is off the stack afterwards.
    void Run();
    // One frame; true ends the system frame loop.
    bool ProcessFrame();

    // Ends the loop at its next frame.
    void Stop() { flags_ |= kStopRequested; }
    bool IsRunning() const { return (flags_ & kRunning) != 0; }
    bool IsStopRequested() const { return (flags_ & kStopRequested) != 0; }
    uint32_t GetFlags() const { return flags_; }

    void PostEvent(const InputEvent& event) { posted_.push_back(event); }
    void SetDelegate(RunLoopDelegate* delegate) { delegate_ = delegate; }
    RunLoopDelegate* GetDelegate() const { return delegate_; }

    // Seconds handed to the delegate each frame instead of the measured time;
    // 0 (the default) measures.
    void SetFixedDelta(float seconds) { fixedDelta_ = seconds; }

    // The newest loop of the stack, or null.
    static RunLoop* Current();
    static size_t StackDepth();

    // The window was closed while some loop ran: every loop still on the stack
    // ends at its next frame, nested ones included (a closed window never
    // comes back). Cleared by ClearQuit (tests, a new window).
    static void NoteQuit();
    static bool QuitSeen();
    static void ClearQuit();

private:
    uint32_t flags_ = 0;
    std::deque<InputEvent> posted_;
    RunLoopDelegate* delegate_ = nullptr;
    float fixedDelta_ = 0.0f;
};

// The system layer's frame function: the newest loop's ProcessFrame; true (end
// the system loop) when the stack is empty.
bool RunLoopFrameFunc();

// A system input record as an event: types 1..8 (the middle button gives 0),
// position divided by the render context's scale.
InputEvent translateInputEvent(const hgeInputEvent& record);

}  // namespace wf
