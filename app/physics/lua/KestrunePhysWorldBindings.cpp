/*
 * Exposes the physics world to Lua through luabind. Wrappers with stricter argument checks stand
 * in front of addBody and updatePosition_body, while the two drag calls are bound to the class
 * directly. Scripts get a world only from CreateKestrunePhysWorld, as the class is registered
 * without a constructor.
 */
#include "framework/lua/LuaHolder.h"

#include "app/physics/lua/KestrunePhysWorldBindings.h"

#include "app/physics/KestrunePhysWorld.h"
#include "app/physics/ShapeText.h"
#include "foundation/Log.h"
#include "framework/ScriptInvocation.h"
#include "framework/lua/ScriptCall.h"
#include "game/physics/lua/ScriptArguments.h"

namespace {

using gf::physics::Refuse;

void addBody(KestrunePhysWorld& world, float x, float y, const ph::string& shapes, bool anchor)
{
    // The shape's numbers are checked before the world is called, because the world itself would
    // only skip a bad polygon and still add the body.
    Refuse("KestrunePhysWorld:addBody",
           gf::physics::FirstOf({KestrunePhysWorld::CheckPosition(x, y), shape::CheckShapeNumbers(shapes)}));
    world.addBody(x, y, shapes, anchor);
}

void updatePositionBody(KestrunePhysWorld& world, int32_t index, float x, float y)
{
    Refuse("KestrunePhysWorld:updatePosition_body", KestrunePhysWorld::CheckPosition(x, y));
    world.updatePosition_body(index, x, y);
}

// Calls target[name] (target, point) after each step; the earlier callback goes.
void setPositionUpdateCallback(KestrunePhysWorld& world, const ph::string& name, const luabind::object& target)
{
    auto* callback = new wf::ScriptNamedInvocationTargetArg<ph::Vector<float>>(name, wf::ToLuaRef(target));
    world.setPositionUpdateCallback(callback);
    // Drops the creation reference once the world's pointer holds its own. Released any earlier,
    // the callback would be gone before it was stored; not released, it would outlive the world.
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
            .def("addBody", &addBody)
            .def("setPositionUpdateCallback", &setPositionUpdateCallback)
            .def("startMoveBody", &KestrunePhysWorld::startMoveBody)
            .def("stopMoveBody", &KestrunePhysWorld::stopMoveBody)
            .def("updatePosition_body", &updatePositionBody),
        def("CreateKestrunePhysWorld", &createWorld)
    ];
    return true;
}
