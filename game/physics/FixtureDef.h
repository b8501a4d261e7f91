#pragma once
// The Box2D settings the cloth, the tree and the physics world share; included by
// their .cpp files only.
#include <box2d/box2d.h>

#include <cstdint>

namespace gf {

// Friction 0.2, no bounce, category 1 meeting every category; members of a
// negative `group` never touch each other.
inline b2FixtureDef MakeFixtureDef(const b2Shape* shape, float density, int16_t group)
{
    b2FixtureDef def;
    def.shape = shape;
    def.friction = 0.2f;
    def.restitution = 0.0f;
    def.density = density;
    def.filter.categoryBits = 1;
    def.filter.maskBits = 0xFFFF;
    def.filter.groupIndex = group;
    return def;
}

// Box2D 2.4 leaves a dynamic body whose fixtures weigh nothing (density 0) at
// mass 0, and such a body never moves; earlier versions gave it 1 kg and no
// rotational inertia, which dragging and the cloth are built on.
inline void GiveDefaultMass(b2Body* body)
{
    if (body->GetMass() > 0.0f)
        return;
    b2MassData mass;
    mass.mass = 1.0f;
    mass.center.SetZero();
    mass.I = 0.0f;
    body->SetMassData(&mass);
}

}  // namespace gf
