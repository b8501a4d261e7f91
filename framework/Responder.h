#pragma once
#include "framework/InputEvent.h"

namespace wf {

// The handler interface of everything that takes input. Every handler answers
// whether it consumed the event; declining lets the caller offer the same event
// to `next`. A handler never forwards an event itself. OnMouseIn and OnMouseOut
// are hover notifications sent to one responder only; their results are ignored.
class Responder {
public:
    Responder() = default;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    virtual ~Responder();

    virtual bool OnMouseLeftDown(const InputEvent&) { return false; }
    virtual bool OnMouseLeftUp(const InputEvent&) { return false; }
    virtual bool OnMouseRightDown(const InputEvent&) { return false; }
    virtual bool OnMouseRightUp(const InputEvent&) { return false; }
    virtual bool OnMouseMove(const InputEvent&) { return false; }
    virtual bool OnMouseIn(const InputEvent&) { return false; }
    virtual bool OnMouseOut(const InputEvent&) { return false; }
    virtual bool OnMouseWheel(const InputEvent&) { return false; }
    virtual bool OnKeyDown(const InputEvent&) { return false; }
    virtual bool OnKeyUp(const InputEvent&) { return false; }
    // Whether the responder takes typed text.
    virtual bool AcceptsKeyInput() { return false; }

    Responder* GetNextResponder() const { return next; }
    void SetNextResponder(Responder* responder) { next = responder; }

    // Not retained: whoever builds a chain keeps its links valid (resetting them
    // when the key responder changes).
    Responder* next = nullptr;
};

}  // namespace wf
