/*
 * Turns a range test into its error text; both bounds are allowed, and NaN or infinity fails
 * whatever the range.
 */
#include "foundation/NumberCheck.h"

#include <cmath>
#include <sstream>

namespace ph {

std::string CheckRange(const char* name, float value, float low, float high)
{
    if (std::isfinite(value) && value >= low && value <= high)
        return std::string();
    std::ostringstream why;
    why << name << " is " << value << " (a number from " << low << " to " << high << ")";
    return why.str();
}

}  // namespace ph
