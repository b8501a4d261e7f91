#pragma once
// The Box2D fixture settings the cloth and the tree share; included by their
// .cpp files only.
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

}  // namespace gf
