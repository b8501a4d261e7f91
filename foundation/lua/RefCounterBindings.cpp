#include "framework/lua/LuaHolder.h"

#include "foundation/lua/FoundationBindings.h"

#include "foundation/RefCounter.h"

#include <luabind/return_reference_to_policy.hpp>

namespace {

void release(ph::RefCounter& object, lua_State* L) { wf::script::GiveUpFromScript(L, object, false); }

ph::RefCounter* autorelease(ph::RefCounter* object, lua_State* L)
{
    if (object)
        wf::script::GiveUpFromScript(L, *object, true);
    return object;
}

}  // namespace

bool RegisterRefCounterBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<ph::RefCounter, ph::Pointer<ph::RefCounter>>("RefCounter")
            .def("AddRef", &wf::script::AddRefFromScript)
            .def("Release", &release)
            // The caller's own Lua value comes back, so the script keeps the
            // same value (and the same holder) it called through.
            .def("Autorelease", &autorelease, return_reference_to(_1))
    ];
    // Registered before every scriptable class, so before any script class.
    wf::script::GuardScriptClassConstruction(L);
    return true;
}
