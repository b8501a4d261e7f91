#include "framework/lua/LuaHolder.h"

#include "audio/lua/AudioBindings.h"
#include "audio/lua/TrackElementMethods.h"

#include "audio/elements/VoiceElement.h"

namespace {

using wf::VoiceElement;

// With the creation reference, handed to the script and not autoreleased: the
// element lives until the script gives it up ("Release") and its last holder
// lets go.
VoiceElement* createVoice(const ph::string& trackName) { return wf::script::HandToScript(new VoiceElement(trackName)); }

}  // namespace

bool RegisterVoiceElementBindings(lua_State* L)
{
    using namespace luabind;
    class_<VoiceElement, wf::Object, ph::Pointer<VoiceElement>> cls("VoiceElement");
    cls.def(constructor<const ph::string&>());
    wf::script::DefineTrackElementMethods<VoiceElement>(cls, "StopVoice");
    module(L)[
        cls,
        def("CreateVoice", &createVoice)
    ];
    return true;
}
