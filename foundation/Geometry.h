#pragma once
#include <cstdint>
#include <optional>

namespace ph {

// A 2D point or size: a plain value, copied by value.
template <class T>
struct Vector {
    T x = T();
    T y = T();

    Vector() = default;
    Vector(T x_, T y_) : x(x_), y(y_) {}

    Vector operator+(const Vector& o) const { return Vector(x + o.x, y + o.y); }
    Vector operator-(const Vector& o) const { return Vector(x - o.x, y - o.y); }
    // Component-wise; turns window coordinates into design coordinates.
    Vector operator/(const Vector& o) const { return Vector(x / o.x, y / o.y); }
    Vector operator-() const { return Vector(-x, -y); }
    bool operator==(const Vector& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vector& o) const { return !(*this == o); }
};

// A rectangle as its top-left corner and its size. The size is kept as given,
// negative values included.
template <class T>
struct Rect_t {
    Vector<T> origin;
    Vector<T> size;

    Rect_t() = default;
    Rect_t(T x, T y, T width, T height) : origin(x, y), size(width, height) {}
    Rect_t(const Vector<T>& origin_, const Vector<T>& size_) : origin(origin_), size(size_) {}

    T minX() const { return origin.x; }
    T minY() const { return origin.y; }
    T maxX() const { return origin.x + size.x; }
    T maxY() const { return origin.y + size.y; }
    T width() const { return size.x; }
    T height() const { return size.y; }

    Vector<T> topLeft() const { return origin; }
    Vector<T> topRight() const { return Vector<T>(maxX(), origin.y); }
    Vector<T> bottomLeft() const { return Vector<T>(origin.x, maxY()); }
    Vector<T> bottomRight() const { return Vector<T>(maxX(), maxY()); }

    // All four edges belong to the rectangle.
    bool contains(const Vector<T>& p) const
    {
        return origin.x <= p.x && p.x <= maxX() && origin.y <= p.y && p.y <= maxY();
    }

    bool operator==(const Rect_t& o) const { return origin == o.origin && size == o.size; }
    bool operator!=(const Rect_t& o) const { return !(*this == o); }
};

using Point = Vector<float>;
using Rect = Rect_t<float>;

// (0, 0, 0, 0), for elements that have no rectangle of their own.
extern const Rect_t<float> zeroRect;

// A 2D affine transform: (x, y) maps to (a x + c y + tx, b x + d y + ty).
// The operations that change it append: the new transform applies the old one
// first and then the new step.
struct AffineTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    AffineTransform() = default;
    AffineTransform(float a_, float b_, float c_, float d_, float tx_, float ty_)
        : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_)
    {
    }

    // Inline, with the mapping of quads and the product: each sprite of a frame
    // runs them.
    Vector<float> applyToPoint(const Vector<float>& p) const
    {
        return Vector<float>(a * p.x + c * p.y + tx, b * p.x + d * p.y + ty);
    }
    // This becomes this followed by `other`.
    void concat(const AffineTransform& o) { *this = product(*this, o); }
    // `t` followed by `o`, as a value: a caller that has just built `t` keeps it
    // in registers instead of reading back what it stored.
    static AffineTransform product(const AffineTransform& t, const AffineTransform& o)
    {
        return AffineTransform(t.a * o.a + t.b * o.c, t.a * o.b + t.b * o.d, t.c * o.a + t.d * o.c,
                               t.c * o.b + t.d * o.d, t.tx * o.a + t.ty * o.c + o.tx, t.tx * o.b + t.ty * o.d + o.ty);
    }
    void scale(float sx, float sy);
    void translate(float x, float y);
    // Radians; positive turns the x axis towards the y axis (clockwise on screen).
    void rotate(float angle);
    // Becomes the inverse of `source` and returns true; when `source` cannot be
    // inverted (zero or non-finite determinant) returns false and stays as it was.
    bool invert(const AffineTransform& source);
    // Maps the four points x0, y0, ... x3, y3 in place.
    void applyToQuad(float* quad) const
    {
        for (int i = 0; i < 8; i += 2) {
            const Vector<float> p = applyToPoint(Vector<float>(quad[i], quad[i + 1]));
            quad[i] = p.x;
            quad[i + 1] = p.y;
        }
    }

    bool operator==(const AffineTransform& o) const
    {
        return a == o.a && b == o.b && c == o.c && d == o.d && tx == o.tx && ty == o.ty;
    }
    bool operator!=(const AffineTransform& o) const { return !(*this == o); }
};

// The smallest rectangle holding the four points x0, y0, ... x3, y3.
Rect_t<float> boundsOfQuad(const float* quad);

// A 32-bit colour, alpha in the top byte, then red, green, blue, from integer
// components (the script's "TableToDWORD"). Any of r, g, b missing gives
// 0xFFFFFFFF; a missing alpha is 255. Components are not clamped: out-of-range
// values carry into the neighbouring byte (unsigned 32-bit arithmetic).
uint32_t colorFromComponents(std::optional<int64_t> r, std::optional<int64_t> g, std::optional<int64_t> b,
                             std::optional<int64_t> a);

}  // namespace ph
