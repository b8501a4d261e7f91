/*
 * Lets Lua scripts build a cloth and blow wind on it, turning refused numbers into script errors.
 * Construction goes through a subclass that checks its arguments first, and applyWind through a
 * free function that checks before forwarding. cancelWind takes no numbers and is bound directly.
 */
#include "framework/lua/LuaHolder.h"

#include "game/physics/lua/PhysicsBindings.h"

#include "game/physics/PhysCloth.h"
#include "game/physics/lua/ScriptArguments.h"
#include "render/Sprite.h"

namespace {

using gf::PhysCloth;

// The picture, once the numbers have passed: a refused one is a Lua error
// before anything is built.
pr::Animation* checkedCloth(pr::Animation* animation, int32_t columns, int32_t rows, float density,
                            float linearDamping, float springFrequency, float dampingRatio, float verticalLengthFactor)
{
    // Both checks run, but when both fail only the grid's reason is reported, because FirstOf
    // keeps the list's order.
    gf::physics::Refuse("PhysCloth",
                        gf::physics::FirstOf({PhysCloth::CheckGrid(columns, rows),
                                              PhysCloth::CheckSettings(density, linearDamping, springFrequency,
                                                                       dampingRatio, verticalLengthFactor)}));
    return animation;
}

// What the script's constructor builds.
class ScriptPhysCloth : public PhysCloth {
public:
    // The check runs while the base constructor's arguments are evaluated, so a throw comes before
    // any PhysCloth code has started.
    ScriptPhysCloth(pr::Animation* animation, int32_t columns, int32_t rows, float density, float linearDamping,
                    float springFrequency, float dampingRatio, float verticalLengthFactor, bool weldTopRow)
        : PhysCloth(checkedCloth(animation, columns, rows, density, linearDamping, springFrequency, dampingRatio,
                                 verticalLengthFactor),
                    columns, rows, density, linearDamping, springFrequency, dampingRatio, verticalLengthFactor,
                    weldTopRow)
    {
    }
};

void applyWind(PhysCloth& cloth, float x, float y, float speed, float strength, float frequency)
{
    // Refuse throws on a bad value, so the cloth's current wind is left as it was.
    gf::physics::Refuse("PhysCloth:applyWind", PhysCloth::CheckWind(x, y, speed, strength, frequency));
    cloth.applyWind(x, y, speed, strength, frequency);
}

}  // namespace

bool RegisterPhysClothBindings(lua_State* L)
{
    using namespace luabind;
    // applyWind takes the cloth as its first parameter, which lets luabind call it as a method.
    module(L)[
        class_<PhysCloth, wf::Element, ph::Pointer<PhysCloth>, ScriptPhysCloth>("PhysCloth")
            .def(constructor<pr::Animation*, int32_t, int32_t, float, float, float, float, float, bool>())
            .def("applyWind", &applyWind)
            .def("cancelWind", &PhysCloth::cancelWind)
    ];
    return true;
}
