#include "game/physics/PhysicsLimits.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace gf {
namespace physics {

std::string CheckRange(const char* name, float value, float low, float high)
{
    if (std::isfinite(value) && value >= low && value <= high)
        return std::string();
    std::ostringstream why;
    why << name << " is " << value << " (a number from " << low << " to " << high << ")";
    return why.str();
}

std::string FirstOf(std::initializer_list<std::string> reasons)
{
    for (const std::string& reason : reasons) {
        if (!reason.empty())
            return reason;
    }
    return std::string();
}

bool ToJointTarget(float xMetres, float yMetres, float* x, float* y)
{
    if (!std::isfinite(xMetres) || !std::isfinite(yMetres))
        return false;
    const float bound = kMaxPixels * kMetresPerPixel;
    *x = std::min(std::max(xMetres, -bound), bound);
    *y = std::min(std::max(yMetres, -bound), bound);
    return true;
}

}  // namespace physics
}  // namespace gf
