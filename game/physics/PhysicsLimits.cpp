/*
 * Picks the first failed check to report and bounds joint targets.
 */
#include "game/physics/PhysicsLimits.h"

#include <algorithm>
#include <cmath>

namespace gf {
namespace physics {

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
    // On false, the outputs are left unwritten.
    if (!std::isfinite(xMetres) || !std::isfinite(yMetres))
        return false;
    // The bound is 10000 metres, so 25000 becomes 10000 and -25000 becomes -10000.
    const float bound = kMaxPixels * kMetresPerPixel;
    *x = std::min(std::max(xMetres, -bound), bound);
    *y = std::min(std::max(yMetres, -bound), bound);
    return true;
}

}  // namespace physics
}  // namespace gf
