/*
 * Delivers an event by looking up its type name in a map of listener lists, then invoking a copy
 * of the list found. Adding and removing edit the map itself, so a running dispatch does not see
 * them. A list emptied entry by entry still counts as present, and dispatchEvent then returns
 * true.
 */
#include "game/core/Event.h"

#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "game/core/EventDispatcher.h"

namespace gf {

Event::Event(const ph::string& type) : type_(type)
{
    PH_LOG(4) << "+++++ Event[0x" << ph::formatAddress(this) << "] created type: " << type_;
}

Event::~Event()
{
    PH_LOG(4) << "----- Event[0x" << ph::formatAddress(this) << "] deleted type: " << type_;
}

EventDispatcher::~EventDispatcher() = default;

bool EventDispatcher::dispatchEvent(Event* event)
{
    if (!event)
        return false;
    // Set before the lookup, so the origin changes even when the type has no list.
    event->origin_ = ph::WeakLink<EventDispatcher>(this);
    const ph::string type = event->GetType();
    if (!hasEventListener(type)) {
        PH_LOG(4) << "No event listeners registered to this event (" << type << ")";
        return false;
    }
    ph::Pointer<Event> keep(event);
    // A snapshot: a listener may change this list (or destroy this dispatcher's
    // owner) while it runs; each snapshot entry keeps its listener alive.
    const List snapshot = listeners_[type];
    for (const ph::Pointer<EventListener>& listener : snapshot) {
        listener->Invoke(event);
        // Dispatch does not clear the flag: an event that arrives already stopped still reaches
        // the first listener.
        if (event->IsStopped())
            break;
    }
    return true;
}

void EventDispatcher::addEventListener(const ph::string& type, EventListener* listener)
{
    if (!listener) {
        PH_LOG(1) << "addEventListener: no listener for " << type;
        return;
    }
    listeners_[type].push_back(ph::Pointer<EventListener>(listener));
}

void EventDispatcher::removeEventListener(const ph::string& type, EventListener* listener)
{
    auto found = listeners_.find(type);
    if (found == listeners_.end())
        return;
    List& list = found->second;
    // Moved out first: releasing a listener may run a destructor that touches
    // this dispatcher again.
    List removed;
    // Removing A from A, B, A leaves B here and both A entries in removed.
    List kept;
    for (ph::Pointer<EventListener>& entry : list)
        (entry.get() == listener ? removed : kept).push_back(std::move(entry));
    list.swap(kept);
}

void EventDispatcher::removeAllEventListeners()
{
    // Swapped out whole, so the map is already empty when the listeners are released.
    std::map<ph::string, List> old;
    old.swap(listeners_);
}

bool EventDispatcher::hasEventListener(const ph::string& type)
{
    return listeners_.find(type) != listeners_.end();
}

std::vector<EventListener*> EventDispatcher::GetEventListeners(const ph::string& type) const
{
    // Plain pointers without a reference: they hold only while something else keeps the listeners.
    std::vector<EventListener*> result;
    auto found = listeners_.find(type);
    if (found != listeners_.end()) {
        for (const ph::Pointer<EventListener>& entry : found->second)
            result.push_back(entry.get());
    }
    return result;
}

}  // namespace gf
