#include "framework/lua/LuaHolder.h"

#include "scene/lua/SceneBindings.h"

#include "foundation/StringUtils.h"
#include "scene/Object.h"

namespace {

// "Object " and the address of the object's Object part: every derived class
// prints the same text for the same object. A dead object prints as such
// (printing one is no mistake worth an error).
std::string describe(lua_State* L, const luabind::object& self)
{
    self.push(L);
    const bool dead = wf::script::LivenessOf(L, -1) == wf::script::ValueLiveness::kDead;
    lua_pop(L, 1);
    if (dead)
        return "Object (destroyed)";
    const wf::Object* object = luabind::object_cast<const wf::Object*>(self);
    return "Object " + ph::formatAddress(static_cast<const void*>(object));
}

}  // namespace

bool RegisterObjectBindings(lua_State* L)
{
    using namespace luabind;
    using wf::Object;
    module(L)[
        class_<Object, ph::RefCounter, ph::Pointer<Object>>("Object")
            .def("Destroy", &Object::Destroy)
            .def("GetName", &Object::GetName)
            .def("SetName", &Object::SetName)
            .property("name", &Object::GetName, &Object::SetName)
            .property("order", &Object::GetZ, &Object::SetZ)
            .def("IsDead", &Object::IsDead)
            .def("IsVisible", &Object::IsVisible)
            .def("SetVisible", &Object::SetVisible)
            .def("Hide", &Object::Hide)
            .def("Show", &Object::Show)
            .property("visible", &Object::IsVisible, &Object::SetVisible)
            .def("IsPaused", &Object::IsPaused)
            .def("SetPaused", &Object::SetPaused)
            .def("Go", &Object::Go)
            .def("Stop", &Object::Stop)
            .property("paused", &Object::IsPaused, &Object::SetPaused)
            .def("AttachTo", &Object::AttachTo)
            .def("Detach", &Object::Detach)
            .def("Parent", &Object::Parent)
            .def("__tostring", &describe)
    ];
    return true;
}
