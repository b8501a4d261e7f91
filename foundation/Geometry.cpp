/*
 * Builds and inverts affine transforms, bounds quads and packs colours. The transform steps all go
 * through concat, so each acts on the result of those before it.
 */
#include "foundation/Geometry.h"

#include <cfloat>
#include <cmath>

namespace ph {

const Rect_t<float> zeroRect(0.0f, 0.0f, 0.0f, 0.0f);

void AffineTransform::scale(float sx, float sy)
{
    // Scales the existing translation too: tx 10 scaled by 2 becomes 20.
    concat(AffineTransform(sx, 0, 0, sy, 0, 0));
}

void AffineTransform::translate(float x, float y)
{
    concat(AffineTransform(1, 0, 0, 1, x, y));
}

void AffineTransform::rotate(float angle)
{
    const auto cosine = static_cast<float>(std::cos(static_cast<double>(angle)));
    const auto sine = static_cast<float>(std::sin(static_cast<double>(angle)));
    concat(AffineTransform(cosine, sine, -sine, cosine, 0, 0));
}

bool AffineTransform::invert(const AffineTransform& s)
{
    const float det = s.a * s.d - s.b * s.c;
    // A zero scale is common (pop-in animations); its inverse would be all NaN.
    if (det == 0.0f || !std::isfinite(det))
        return false;
    // A tiny non-zero determinant can still overflow here to infinity, hence the second check.
    const float k = 1.0f / det;
    if (!std::isfinite(k))
        return false;
    // Built whole before the assignment, so `s` may be this very object. Scales 2 and 4 with tx 10
    // give k 0.125, hence a 0.5, d 0.25 and tx -5.
    const AffineTransform r(s.d * k, -s.b * k, -s.c * k, s.a * k, (s.c * s.ty - s.d * s.tx) * k,
                            (s.b * s.tx - s.a * s.ty) * k);
    *this = r;
    return true;
}

Rect_t<float> boundsOfQuad(const float* quad)
{
    // Starts inverted, so the first ordinary point sets both corners.
    Vector<float> lo(FLT_MAX, FLT_MAX);
    Vector<float> hi(-FLT_MAX, -FLT_MAX);
    for (int i = 0; i < 8; i += 2) {
        const float x = quad[i];
        const float y = quad[i + 1];
        if (x <= lo.x)
            lo.x = x;
        if (x >= hi.x)
            hi.x = x;
        if (y <= lo.y)
            lo.y = y;
        if (y >= hi.y)
            hi.y = y;
    }
    return Rect_t<float>(lo, hi - lo);
}

uint32_t colorFromComponents(std::optional<int64_t> r, std::optional<int64_t> g, std::optional<int64_t> b,
                             std::optional<int64_t> a)
{
    if (!r || !g || !b)
        return 0xFFFFFFFFu;
    const uint32_t alpha = a ? static_cast<uint32_t>(*a) : 255u;
    // Components 1, 2, 3 without alpha give 0xFF010203; a green of 256 adds one to red.
    return ((alpha * 256u + static_cast<uint32_t>(*r)) * 256u + static_cast<uint32_t>(*g)) * 256u +
           static_cast<uint32_t>(*b);
}

}  // namespace ph
