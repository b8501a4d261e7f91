/*
 * Exposes DistortionMesh to Lua as a sprite element that scripts can construct and displace point
 * by point.
 */
#include "framework/lua/LuaHolder.h"

#include "game/physics/lua/PhysicsBindings.h"

#include "game/physics/DistortionMesh.h"
#include "render/Sprite.h"

bool RegisterDistortionMeshBindings(lua_State* L)
{
    using namespace luabind;
    using gf::DistortionMesh;
    using Offset = void (DistortionMesh::*)(int32_t, int32_t, float, float);
    using WithMode = void (DistortionMesh::*)(int32_t, int32_t, float, float, int32_t);
    // The casts choose between the C++ overloads; both share one Lua name, and luabind tells them
    // apart by the extra integer argument.
    module(L)[
        class_<DistortionMesh, wf::SpriteElement, ph::Pointer<DistortionMesh>>("DistortionMesh")
            .def(constructor<pr::Animation*, int32_t, int32_t>())
            .def("setDisplacement", static_cast<Offset>(&DistortionMesh::setDisplacement))
            .def("setDisplacement", static_cast<WithMode>(&DistortionMesh::setDisplacement))
    ];
    return true;
}
