#pragma once
#include "foundation/Liveness.h"
#include "foundation/Pointer.h"
#include "foundation/String.h"
#include "framework/Invocation.h"

#include <map>
#include <vector>

namespace gf {

class Event;

using EventListener = wf::InvocationArg<Event*>;

// A base that sends named events to listeners. Owns, per type name, the ordered
// list of its listeners (one reference per entry; a listener may stand in a
// list more than once), and the liveness cell of the events that name it their
// origin. A type keeps its list once made, even when emptied.
class EventDispatcher {
public:
    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    virtual ~EventDispatcher();

    // Calls the type's listeners in order until one leaves the event stopped;
    // false when the type has no list. Listeners added or removed by a listener
    // take effect from the next dispatch.
    virtual bool dispatchEvent(Event* event);
    // Null is refused.
    virtual void addEventListener(const ph::string& type, EventListener* listener);
    // Every entry holding `listener`; the list stays.
    virtual void removeEventListener(const ph::string& type, EventListener* listener);
    virtual void removeAllEventListeners();
    virtual bool hasEventListener(const ph::string& type);

    // The listeners of `type` in order (empty when it has no list).
    std::vector<EventListener*> GetEventListeners(const ph::string& type) const;

    // A handle that reads dead once this dispatcher is destroyed.
    ph::LivenessRef WatchLiveness() const { return liveness_.watch(); }

private:
    using List = std::vector<ph::Pointer<EventListener>>;
    std::map<ph::string, List> listeners_;
    ph::LivenessSource liveness_;
};

}  // namespace gf
