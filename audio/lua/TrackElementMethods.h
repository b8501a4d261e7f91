#pragma once
// The script methods that "SoundElement", "VoiceElement" and "AmbientElement"
// share. Binding files only: includes luabind.
#include "framework/lua/LuaHolder.h"

#include "audio/elements/TrackElement.h"

namespace wf {
namespace script {

// A TrackElement member as a member of T, so that luabind converts the script
// value to the registered class T (TrackElement itself is not registered).
template <class T, class R, class... A>
R (T::*AsMemberOf(R (TrackElement::*f)(A...)))(A...)
{
    return f;
}
template <class T, class R, class... A>
R (T::*AsMemberOf(R (TrackElement::*f)(A...) const))(A...) const
{
    return f;
}

// "Play" (repeat), the bank's stop under `stopName`, "IsPlaying", "GetVolume",
// "SetVolume" and the "volume" property.
template <class T, class Class>
Class& DefineTrackElementMethods(Class& cls, const char* stopName)
{
    cls.def("Play", AsMemberOf<T>(&TrackElement::Play))
        .def(stopName, AsMemberOf<T>(&TrackElement::StopTrack))
        .def("IsPlaying", AsMemberOf<T>(&TrackElement::IsPlaying))
        .def("GetVolume", AsMemberOf<T>(&TrackElement::GetVolume))
        .def("SetVolume", AsMemberOf<T>(&TrackElement::SetVolume))
        .property("volume", AsMemberOf<T>(&TrackElement::GetVolume), AsMemberOf<T>(&TrackElement::SetVolume));
    return cls;
}

}  // namespace script
}  // namespace wf
