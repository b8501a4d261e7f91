#include "framework/lua/LuaHolder.h"

#include "audio/lua/AudioBindings.h"
#include "audio/lua/TrackElementMethods.h"

#include "audio/elements/AmbientElement.h"

namespace {

using wf::AmbientElement;

// With the creation reference, handed to the script and not autoreleased: the
// element lives until the script gives it up ("Release") and its last holder
// lets go.
AmbientElement* createAmbient(const ph::string& trackName) { return wf::script::HandToScript(new AmbientElement(trackName)); }

}  // namespace

bool RegisterAmbientElementBindings(lua_State* L)
{
    using namespace luabind;
    class_<AmbientElement, wf::Object, ph::Pointer<AmbientElement>> cls("AmbientElement");
    cls.def(constructor<const ph::string&>());
    wf::script::DefineTrackElementMethods<AmbientElement>(cls, "StopAmbient");
    module(L)[
        cls,
        def("CreateAmbient", &createAmbient)
    ];
    return true;
}
