/*
 * Exposes the composition sequence to Lua: scripts create one, fill it with elements, play and
 * rewind it, and attach an action for its end. Most methods are bound straight to the class; small
 * local functions step in where arguments or results need converting, such as a name and target
 * object turned into an invocation, or a child narrowed to an element. Ownership runs through
 * reference counts, and Lua holds sequences through ph::Pointer.
 */
#include "framework/lua/LuaHolder.h"

#include "scene/animation/lua/CompositionBindings.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/Log.h"
#include "framework/ScriptInvocation.h"
#include "framework/lua/ScriptCall.h"
#include "scene/animation/CompositionSequence.h"

#include <string>

namespace {

using wf::CompositionSequence;

CompositionSequence* createCompositionSequence()
{
    // The pool gives up the reference that new created, so a sequence that neither a script nor a
    // parent retains goes away when the pool drains.
    return ph::Autorelease(new CompositionSequence);
}

// At the end the engine calls target[name](target, sequence); errors in it are
// logged and the frame goes on.
void setEndAction(CompositionSequence& sequence, const std::string& name, const luabind::object& target)
{
    auto* action = new wf::ScriptNamedInvocationTargetArg<CompositionSequence*>(name, wf::ToLuaRef(target));
    sequence.SetEndAction(action);
    // Released only after SetEndAction, when the sequence holds the action itself.
    action->Release();
}

// Only elements: anything else of that name (an effector) gives nil.
wf::Element* getElementByName(const CompositionSequence& sequence, const std::string& name)
{
    wf::Object* found = sequence.GetChildByName(name, true);
    return found ? found->AsElement() : nullptr;
}

// Nil is refused by the composite with a log line.
void addElement(CompositionSequence& sequence, wf::Element* element)
{
    sequence.Add(element);
}

}  // namespace

// Rewind and RewindChildren each have a bool and a float overload, whose plain address would be
// ambiguous, so a cast names the one meant. Luabind then picks by the Lua argument's type:
// Rewind(true) reaches the bool form, Rewind(1.5) the float form.
bool RegisterCompositionSequenceBindings(lua_State* L)
{
    using namespace luabind;
    using Rewind = void (CompositionSequence::*)(bool);
    using RewindTo = void (CompositionSequence::*)(float);
    // Luabind needs base classes registered before the classes derived from them, so
    // CompositionElement and RenderClipper have to be bound in this Lua state first.
    module(L)[
        class_<CompositionSequence, bases<wf::CompositionElement, pr::RenderClipper>,
               ph::Pointer<CompositionSequence>>("CompositionSequence")
            .def("Play", &CompositionSequence::Play)
            .def("PlayAt", &CompositionSequence::PlayAt)
            .def("GetDuration", &CompositionSequence::GetDuration)
            .def("SetDuration", &CompositionSequence::SetDuration)
            .def("SetZeroDuration", &CompositionSequence::SetZeroDuration)
            .property("duration", &CompositionSequence::GetDuration, &CompositionSequence::SetDuration)
            .def("GetSpeed", &CompositionSequence::GetSpeed)
            .def("SetSpeed", &CompositionSequence::SetSpeed)
            .property("speed", &CompositionSequence::GetSpeed, &CompositionSequence::SetSpeed)
            .def("IsCyclic", &CompositionSequence::IsCyclic)
            .def("SetCyclic", &CompositionSequence::SetCyclic)
            .property("cyclic", &CompositionSequence::IsCyclic, &CompositionSequence::SetCyclic)
            .def("Rewind", static_cast<Rewind>(&CompositionSequence::Rewind))
            .def("Rewind", static_cast<RewindTo>(&CompositionSequence::Rewind))
            .def("RewindChildren", static_cast<Rewind>(&CompositionSequence::RewindChildren))
            .def("RewindChildren", static_cast<RewindTo>(&CompositionSequence::RewindChildren))
            .def("DestroysOnEnd", &CompositionSequence::DestroysOnEnd)
            .def("SetDestroysOnEnd", &CompositionSequence::SetDestroysOnEnd)
            .def("Pause", &CompositionSequence::Pause)
            .def("Resume", &CompositionSequence::Resume)
            .def("GetCurrentTime", &CompositionSequence::GetCurrentTime)
            .def("SetEndAction", &setEndAction)
            .def("ClearEndAction", &CompositionSequence::ClearEndAction)
            .def("GetElementByName", &getElementByName)
            .def("IsPaused", &CompositionSequence::IsPaused)
            .def("AddElement", &addElement)
            .def("RegisterParentInfo", &CompositionSequence::RegisterParentInfo)
            .def("ResolveParentInformation", &CompositionSequence::ResolveParentInformation),
        def("CreateCompositionSequence", &createCompositionSequence)
    ];
    return true;
}
