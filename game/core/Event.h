#pragma once
#include "foundation/Liveness.h"
#include "foundation/RefCounter.h"
#include "foundation/String.h"

#include <cstdint>

namespace gf {

class EventDispatcher;

// A named happening sent synchronously to the listeners of a dispatcher. Owns
// its type name and stop flag; the origin is the dispatcher that sent it last,
// not owned but watched: it reads null once that dispatcher is gone. Scripts
// derive their own event classes from it.
class Event : public ph::RefCounter {
public:
    enum EEventPhase : int32_t { kPhaseNone = 0 };

    explicit Event(const ph::string& type);
    ~Event() override;

    void Stop(bool flag) { stopped_ = flag; }
    bool IsStopped() const { return stopped_; }
    const ph::string& GetType() const { return type_; }
    EventDispatcher* GetOrigin() const { return origin_.get(); }
    EEventPhase GetPhase() const { return phase_; }

private:
    friend class EventDispatcher;

    ph::string type_;
    ph::WeakLink<EventDispatcher> origin_;
    EEventPhase phase_ = kPhaseNone;
    bool stopped_ = false;
};

}  // namespace gf
