#include "framework/lua/LuaHolder.h"

#include "game/core/lua/GameCoreBindings.h"

#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"

#include <luabind/adopt_policy.hpp>
#include <luabind/wrapper_base.hpp>

namespace {

using gf::Event;
using gf::EventDispatcher;

// The Lua half of a script-derived event: only the back reference, so the
// engine hands listeners the script's own object.
struct EventWrapper : Event, luabind::wrap_base {
    explicit EventWrapper(const ph::string& type) : Event(type) {}
};

// By value: the type never changes, and a reference would outlive a dead event.
ph::string getType(const Event& event) { return event.GetType(); }
int getPhase(const Event& event) { return int(event.GetPhase()); }

}  // namespace

bool RegisterEventDispatcherBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<EventDispatcher>("EventDispatcher")
            .def("addEventListener", &EventDispatcher::addEventListener)
            .def("removeEventListener", &EventDispatcher::removeEventListener)
            .def("dispatchEvent", &EventDispatcher::dispatchEvent, adopt(_2))
    ];
    return true;
}

bool RegisterEventBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<Event, ph::RefCounter, ph::Pointer<Event>, EventWrapper>("Event")
            .def(constructor<const ph::string&>())
            .def("Stop", &Event::Stop)
            .def("GetOrigin", &Event::GetOrigin)
            .def("GetPhase", &getPhase)
            .def("GetType", &getType)
            .def("IsStopped", &Event::IsStopped)
            .property("type", &getType)
            .property("origin", &Event::GetOrigin)
            .property("phase", &getPhase)
            .property("stopped", &Event::IsStopped)
    ];
    return true;
}
