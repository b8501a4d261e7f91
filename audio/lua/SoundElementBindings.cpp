#include "framework/lua/LuaHolder.h"

#include "audio/lua/AudioBindings.h"
#include "audio/lua/TrackElementMethods.h"

#include "audio/elements/SoundElement.h"

namespace {

using wf::SoundElement;

// With the creation reference, handed to the script and not autoreleased: the
// element lives until the script gives it up ("Release") and its last holder
// lets go.
SoundElement* createSound(const ph::string& trackName) { return wf::script::HandToScript(new SoundElement(trackName)); }

}  // namespace

bool RegisterSoundElementBindings(lua_State* L)
{
    using namespace luabind;
    class_<SoundElement, wf::Object, ph::Pointer<SoundElement>> cls("SoundElement");
    cls.def(constructor<const ph::string&>());
    wf::script::DefineTrackElementMethods<SoundElement>(cls, "StopSound");
    cls.def("Pause", &SoundElement::Pause);
    module(L)[
        cls,
        def("CreateSound", &createSound)
    ];
    return true;
}
