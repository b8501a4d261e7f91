#pragma once
#include <cmath>

namespace wf {

// t reduced into (0, d] by whole multiples of d, as subtracting d while t > d
// would, in one step for any t; `odd` tells whether the number of multiples
// taken was odd (ping-pong flips once per multiple). Needs a finite t and d > 0;
// t <= d comes back unchanged.
inline float wrapTime(float t, float d, bool* odd)
{
    if (odd)
        *odd = false;
    if (!(t > d) || !(d > 0.0f))
        return t;
    // fmod is exact; the period 2d (in double, so it cannot overflow) also gives the parity.
    const double period = 2.0 * static_cast<double>(d);
    double r = std::fmod(static_cast<double>(t), period);
    if (r == 0.0)
        r = period;
    bool isOdd = true;  // r in (d, 2d]: one more multiple than the even count
    if (r <= static_cast<double>(d))
        isOdd = false;
    else
        r -= static_cast<double>(d);
    if (odd)
        *odd = isOdd;
    return static_cast<float>(r);
}

}  // namespace wf
