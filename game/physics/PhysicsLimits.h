#pragma once
// The numbers the physics code takes from scripts before they reach Box2D.
//
// Box2D works in metres and 32-bit floats, is tuned for bodies of 0.1 to 10 m
// near the origin, and its assertions end the process on a NaN, an infinity, or
// a negative density or damping. So every number a script hands it is checked
// first, and one beyond these bounds is absurd for a game and refused:
// - a coordinate or a length in pixels (100 to the metre) lies within 1e6 pixels,
//   10 km: there a float still resolves a millimetre, a fifth of Box2D's linear
//   slop (5 mm), and sums of two such values stay exact enough;
// - any other quantity (density, damping, frequency, damping ratio, gravity,
//   speed, strength, factor) has a magnitude of at most 1e6: a product of three
//   such values with a coordinate (a mass times an angular frequency squared, say)
//   stays near 1e28, far below FLT_MAX (3.4e38), so no force, stiffness or
//   velocity Box2D derives from them overflows.
#include "foundation/NumberCheck.h"

#include <initializer_list>
#include <string>

namespace gf {
namespace physics {

// The bodies of one cloth. Box2D's broad phase pairs every two bodies whose
// bounds come near (each cloth body is a box of 8 px whose bounds reach 10 px
// further), so a cloth whose bodies crowd (a small picture, a cloth fallen in
// a heap) costs memory and time with the square of its bodies, whatever its
// joints. Measured with bench/physics/ClothBench (the demo's settings, 10 s of
// frames, pictures of 2 to 1024 px): 1,024 bodies (32 x 32) take 1.5 MiB,
// at most 7 MiB, frames of 1 to 2 ms over a picture of 64 px or more and up
// to 33 ms where they crowd, the first frame up to 140 ms; 2,304 (48 x 48)
// up to 28 MiB and 125 ms (0.7 s the first); 9,216 (96 x 96) 92 MiB and 1.6 s
// frames; 65,536 (256 x 256) passes 3 GB and dies.
constexpr int kMaxClothBodies = 1024;
constexpr float kMaxPixels = 1.0e6f;
constexpr float kMaxMagnitude = 1.0e6f;
constexpr float kMetresPerPixel = 0.01f;

using ph::CheckRange;
// A coordinate or length in pixels.
inline std::string CheckPixels(const char* name, float value) { return CheckRange(name, value, -kMaxPixels, kMaxPixels); }
// Any other quantity of either sign.
inline std::string CheckQuantity(const char* name, float value)
{
    return CheckRange(name, value, -kMaxMagnitude, kMaxMagnitude);
}
// A quantity that is never negative (a density, a damping, a ratio).
inline std::string CheckNonNegative(const char* name, float value) { return CheckRange(name, value, 0.0f, kMaxMagnitude); }

// The first reason that is not empty, or an empty string.
std::string FirstOf(std::initializer_list<std::string> reasons);

// A joint target in metres that Box2D can take: false for a point that is not
// finite; otherwise the point, each coordinate clamped to the coordinate bound.
// Targets are derived from the mouse through transforms that scripts set.
bool ToJointTarget(float xMetres, float yMetres, float* x, float* y);

}  // namespace physics
}  // namespace gf
