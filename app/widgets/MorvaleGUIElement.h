#pragma once
#include "foundation/String.h"
#include "game/core/EventDispatcher.h"
#include "scene/gui/GUIElement.h"

class GUIEffect;

// The base of the game's own widgets: a GUI element that also sends events to
// listeners (GUI effects among them) and that can be suspended, which takes it
// out of hit testing. Owns its listener lists (the dispatcher part).
class MorvaleGUIElement : public wf::GUIElement, public gf::EventDispatcher {
public:
    MorvaleGUIElement() = default;
    ~MorvaleGUIElement() override;

    bool IsSuspended() const { return suspended_; }
    void SetSuspended(bool on) { suspended_ = on; }

    // The effect listens to the events of that type that this element sends.
    void SetEffect(const ph::string& eventName, GUIEffect* effect);

    // Never hit while suspended.
    bool HitTest(ph::Vector<float> point) override;

    // Sends "NodeEvent.Detach"; without a listener list for it the element dies
    // and leaves its parent at once, otherwise the listeners take over.
    virtual void DetachWithEvent();

private:
    bool suspended_ = false;
};
