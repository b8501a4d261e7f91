/*
 * Exposes WaterMesh to Lua, with its three wave settings readable and writable from scripts.
 */
#include "framework/lua/LuaHolder.h"

#include "game/physics/lua/PhysicsBindings.h"

#include "game/physics/DistortionMesh.h"
#include "render/Sprite.h"

bool RegisterWaterMeshBindings(lua_State* L)
{
    using namespace luabind;
    using gf::WaterMesh;
    // Naming DistortionMesh as the base lets scripts call setDisplacement here too. The settings
    // are bound as methods, so a script calls getAmplitude() rather than reading a field.
    module(L)[
        class_<WaterMesh, gf::DistortionMesh, ph::Pointer<WaterMesh>>("WaterMesh")
            .def(constructor<pr::Animation*, int32_t, int32_t, float, float, float>())
            .def("setAmplitude", &WaterMesh::setAmplitude)
            .def("getAmplitude", &WaterMesh::getAmplitude)
            .def("setWaveLength", &WaterMesh::setWaveLength)
            .def("getWaveLength", &WaterMesh::getWaveLength)
            .def("setFrequency", &WaterMesh::setFrequency)
            .def("getFrequency", &WaterMesh::getFrequency)
    ];
    return true;
}
