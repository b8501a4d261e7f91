#include "framework/lua/LuaHolder.h"

#include "app/physics/lua/KestrunePhysWorldBindings.h"

#include "app/physics/KestrunePhysWorld.h"
#include "foundation/Log.h"
#include "framework/ScriptInvocation.h"
#include "framework/lua/ScriptCall.h"

namespace {

// Calls target[name] (target, point) after each step; the earlier callback goes.
void setPositionUpdateCallback(KestrunePhysWorld& world, const ph::string& name, const luabind::object& target)
{
    auto* callback = new wf::ScriptNamedInvocationTargetArg<ph::Vector<float>>(name, wf::ToLuaRef(target));
    world.setPositionUpdateCallback(callback);
    callback->Release();
}

// Autoreleased: the world lives to the end of the current callback unless the
// script adds it to the scene tree or calls "AddRef".
KestrunePhysWorld* createWorld() { return CreateKestrunePhysWorld(); }

}  // namespace

bool RegisterKestrunePhysWorldBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<KestrunePhysWorld, wf::Object, ph::Pointer<KestrunePhysWorld>>("KestrunePhysWorld")
            .def("addBody", &KestrunePhysWorld::addBody)
            .def("setPositionUpdateCallback", &setPositionUpdateCallback)
            .def("startMoveBody", &KestrunePhysWorld::startMoveBody)
            .def("stopMoveBody", &KestrunePhysWorld::stopMoveBody)
            .def("updatePosition_body", &KestrunePhysWorld::updatePosition_body),
        def("CreateKestrunePhysWorld", &createWorld)
    ];
    return true;
}
