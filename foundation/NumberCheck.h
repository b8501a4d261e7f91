#pragma once
// Numbers scripts hand to code that cannot take every float (Box2D's
// assertions, the system's conversion of a pointer position to int).
#include <string>

namespace ph {

// Empty when `value` is a finite number from `low` to `high`; otherwise
// "<name> is <value> (a number from <low> to <high>)".
std::string CheckRange(const char* name, float value, float low, float high);

}  // namespace ph
