#include "framework/lua/LuaHolder.h"

#include "game/physics/lua/PhysicsBindings.h"

#include "game/physics/PhysCloth.h"
#include "render/Sprite.h"

bool RegisterPhysClothBindings(lua_State* L)
{
    using namespace luabind;
    using gf::PhysCloth;
    module(L)[
        class_<PhysCloth, wf::Element, ph::Pointer<PhysCloth>>("PhysCloth")
            .def(constructor<pr::Animation*, int32_t, int32_t, float, float, float, float, float, bool>())
            .def("applyWind", &PhysCloth::applyWind)
            .def("cancelWind", &PhysCloth::cancelWind)
    ];
    return true;
}
