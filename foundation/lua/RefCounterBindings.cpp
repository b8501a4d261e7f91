#include "framework/lua/LuaHolder.h"

#include "foundation/lua/FoundationBindings.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/RefCounter.h"

#include <luabind/return_reference_to_policy.hpp>

namespace {

ph::RefCounter* autorelease(ph::RefCounter* object) { return ph::Autorelease(object); }

}  // namespace

bool RegisterRefCounterBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<ph::RefCounter, ph::Pointer<ph::RefCounter>>("RefCounter")
            .def("AddRef", &ph::RefCounter::AddRef)
            .def("Release", &ph::RefCounter::Release)
            // The caller's own Lua value comes back, so the script keeps the
            // same value (and the same holder) it called through.
            .def("Autorelease", &autorelease, return_reference_to(_1))
    ];
    return true;
}
