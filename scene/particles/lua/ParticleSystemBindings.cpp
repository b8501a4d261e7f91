/*
 * Exposes the particle element to Lua through luabind: scripts obtain one from the factory
 * function, then call its methods through a ph::Pointer holder, with the element base class
 * supplying the inherited ones.
 */
#include "framework/lua/LuaHolder.h"

#include "scene/particles/lua/ParticleSystemBindings.h"

#include "foundation/AutoreleasePool.h"
#include "render/Sprite.h"
#include "scene/particles/ParticleSystem.h"

#include <string>

namespace {

using wf::ParticleSystem;

// Autoreleased: kept only when the script adds it to the tree or calls "AddRef"
// before the current callback ends.
ParticleSystem* createParticleSystem(const std::string& effectFile, pr::Animation* animation)
{
    return ph::Autorelease(new ParticleSystem(effectFile, animation));
}

// Free functions taking the system as first argument act as methods in luabind. One for each form
// spares a cast to select the C++ overload, and a script call is matched by its arguments: four
// numbers or a rectangle, then the flag.
void setEmiterRect(ParticleSystem& system, float x, float y, float width, float height, bool elliptic)
{
    system.SetEmiterRect(x, y, width, height, elliptic);
}

void setEmiterRectFrom(ParticleSystem& system, const ph::Rect& rect, bool elliptic)
{
    system.SetEmiterRect(rect, elliptic);
}

}  // namespace

bool RegisterParticleSystemBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<ParticleSystem, wf::Element, ph::Pointer<ParticleSystem>>("ParticleSystem")
            .def("MoveTo", &ParticleSystem::MoveTo)
            .def("Fire", &ParticleSystem::Fire)
            .def("GetParticleSprite", &ParticleSystem::GetParticleSprite)
            .def("SetEmiterRect", &setEmiterRect)
            .def("SetEmiterRect", &setEmiterRectFrom)
            .def("GetEmiterRect", &ParticleSystem::GetEmiterRect),
        def("CreateParticleSystem", &createParticleSystem)
    ];
    return true;
}
