/*
 * Nests frame loops on one process-wide stack, so a Run called inside another loop's frame takes
 * over until it ends. Run pushes its loop and starts the system loop, whose frame function serves
 * the top of the stack through ProcessFrame. A frame checks for a stop or quit, updates the
 * delegate, then hands it the system's input and the posted events. The loops share one quit flag,
 * so a closed window unwinds the whole stack.
 */
#include "framework/application/RunLoop.h"

#include "render/RenderContext.h"
#include "system/HGE.h"

#include <algorithm>

namespace wf {
namespace {

// Raw pointers: each loop is retained by its own Run while it is listed.
std::deque<RunLoop*>& Stack()
{
    static std::deque<RunLoop*>* stack = new std::deque<RunLoop*>;  // outlives every static destructor
    return *stack;
}

bool gQuitSeen = false;

void RemoveFromStack(RunLoop* loop)
{
    std::deque<RunLoop*>& stack = Stack();
    // Searches from the newest end, so a loop listed twice loses its inner entry: [A, B, A]
    // becomes [A, B]. An unlisted loop changes nothing.
    auto it = std::find(stack.rbegin(), stack.rend(), loop);
    if (it != stack.rend())
        stack.erase(std::next(it).base());
}

}  // namespace

void RunLoopDelegate::HandleInputEvent(RunLoop*, const InputEvent&) {}
void RunLoopDelegate::RunLoopStarted(RunLoop*) {}
void RunLoopDelegate::RunLoopFinished(RunLoop*) {}
void RunLoopDelegate::UpdateFrame(RunLoop*, float) {}

RunLoop::~RunLoop() { RemoveFromStack(this); }

RunLoop* RunLoop::Current() { return Stack().empty() ? nullptr : Stack().back(); }

size_t RunLoop::StackDepth() { return Stack().size(); }

void RunLoop::NoteQuit() { gQuitSeen = true; }
bool RunLoop::QuitSeen() { return gQuitSeen; }
void RunLoop::ClearQuit() { gQuitSeen = false; }

void RunLoop::Run()
{
    if (delegate_)
        delegate_->RunLoopStarted(this);
    // The stack holds only a raw pointer, so this reference keeps the loop alive through its
    // frames. The matching Release may destroy it and must stay last.
    AddRef();
    Stack().push_back(this);
    flags_ |= kRunning;

    HGE* hge = hgeCreate();
    hge->System_SetStateFunc(HGE_FRAMEFUNC, RunLoopFrameFunc);
    hge->System_Start();
    hge->Release();

    // Still listed: the system loop ended without our stop request, so the
    // window is gone. Unlist now (nothing may serve a loop whose Run has
    // returned) and let every outer loop end too.
    if (std::find(Stack().begin(), Stack().end(), this) != Stack().end()) {
        RemoveFromStack(this);
        NoteQuit();
    }
    Release();
}

bool RunLoop::ProcessFrame()
{
    // Read only as a frame begins: a Stop made during a frame lets that frame finish.
    if ((flags_ & kStopRequested) || gQuitSeen) {
        bool requested = (flags_ & kStopRequested) != 0;
        // Unlisting comes before the callback, so Current() already gives the outer loop there,
        // and Run does not take a requested stop for a closed window.
        RemoveFromStack(this);
        flags_ &= ~(kRunning | kStopRequested);
        // A quit alone ends the loop without RunLoopFinished.
        if (requested && delegate_)
            delegate_->RunLoopFinished(this);
        return true;
    }
    HGE* hge = hgeCreate();
    float dt = fixedDelta_ > 0.0f ? fixedDelta_ : hge->Timer_GetDelta();
    if (delegate_)
        delegate_->UpdateFrame(this, dt);

    hgeInputEvent record;
    while (hge->Input_GetEvent(&record)) {
        if (delegate_)
            delegate_->HandleInputEvent(this, translateInputEvent(record));
    }
    // Events the delegate posts to this loop meanwhile join the back of the queue and are handled
    // in the same frame.
    while (!posted_.empty()) {
        InputEvent event = posted_.front();
        if (delegate_)
            delegate_->HandleInputEvent(this, event);
        posted_.pop_front();
    }
    hge->Release();
    return false;
}

bool RunLoopFrameFunc()
{
    RunLoop* loop = RunLoop::Current();
    if (!loop)
        return true;
    return loop->ProcessFrame();
}

InputEvent translateInputEvent(const hgeInputEvent& record)
{
    int32_t type = InputEvent::kOther;
    switch (record.type) {
    case INPUT_KEYDOWN: type = InputEvent::kKeyDown; break;
    case INPUT_KEYUP: type = InputEvent::kKeyUp; break;
    case INPUT_MBUTTONDOWN:
        type = record.key == HGEK_LBUTTON ? InputEvent::kMouseLeftDown
             : record.key == HGEK_RBUTTON ? InputEvent::kMouseRightDown
                                          : InputEvent::kOther;
        break;
    case INPUT_MBUTTONUP:
        type = record.key == HGEK_LBUTTON ? InputEvent::kMouseLeftUp
             : record.key == HGEK_RBUTTON ? InputEvent::kMouseRightUp
                                          : InputEvent::kOther;
        break;
    case INPUT_MOUSEMOVE: type = InputEvent::kMouseMove; break;
    case INPUT_MOUSEWHEEL: type = InputEvent::kMouseWheel; break;
    default: break;
    }
    // Without a render context positions pass unscaled; with a scale of 2, x 200 becomes 100.
    float sx = 1.0f, sy = 1.0f;
    if (pr::RenderContext* context = pr::RenderContext::Instance()) {
        sx = context->GetScaleX();
        sy = context->GetScaleY();
    }
    // A zero scale would make every position infinite.
    float x = sx != 0.0f ? record.x / sx : record.x;
    float y = sy != 0.0f ? record.y / sy : record.y;
    return InputEvent(type, x, y, record.key, record.chr, record.flags, record.wheel);
}

}  // namespace wf
