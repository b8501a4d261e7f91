/*
 * Exposes GameObject to Lua through luabind, with both of its bases, so scripts can also call what
 * those register. Small free functions stand in where a method is overloaded, takes a different
 * argument type or goes by another name in Lua.
 */
#include "framework/lua/LuaHolder.h"

#include "game/objects/lua/GameObjectsBindings.h"

#include "framework/lua/ScriptCall.h"
#include "game/core/EventDispatcher.h"
#include "game/objects/GameObject.h"
#include "render/Sprite.h"
#include "scene/particles/ParticleSystem.h"

namespace {

using gf::GameObject;

// Scripts pass the target as a luabind object, which is turned into the LuaRef that AddListener
// takes.
void addListener(GameObject& object, const ph::string& type, const ph::string& method, const luabind::object& target)
{
    object.AddListener(type, method, wf::ToLuaRef(target));
}

// AddParticleSystem is overloaded in C++, so each form gets a function of its own. Both share one
// Lua name, and luabind chooses by the third argument: a string or an animation.
wf::ParticleSystem* addParticleSystemByTexture(GameObject& object, const ph::string& effect,
                                               const ph::string& textureName, bool elliptic)
{
    return object.AddParticleSystem(effect, textureName, elliptic);
}

wf::ParticleSystem* addParticleSystem(GameObject& object, const ph::string& effect, pr::Animation* animation,
                                      bool elliptic)
{
    return object.AddParticleSystem(effect, animation, elliptic);
}

// Calls the virtual HitTest, so the opacity limit applies to scripts as well.
bool testPoint(GameObject& object, ph::Vector<float> point) { return object.HitTest(point); }

}  // namespace

bool RegisterGameObjectBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<GameObject, bases<wf::SpriteElement, gf::EventDispatcher>, ph::Pointer<GameObject>>("GameObject")
            .def("AddListener", &addListener)
            .def("AddParticleSystem", &addParticleSystemByTexture)
            .def("AddParticleSystem", &addParticleSystem)
            .def("GetParticleSystemByIndex", &GameObject::GetParticleSystemByIndex)
            .def("GetBounds", &GameObject::GetBounds)
            .def("SetCursorName", &GameObject::SetCursorName)
            .def("AttachJumpTo", &GameObject::AttachJumpTo)
            .def("ReplaceBy", &GameObject::ReplaceBy)
            .def("testPoint", &testPoint)
    ];
    return true;
}
