#pragma once
#include "foundation/String.h"

#include <cstddef>
#include <string>
#include <vector>

// Shape texts: the outlines that scripts give for physics bodies, in pixels.
// "x;y" tokens separated by white space make a polygon; "|" separates polygons.
namespace shape {

struct Vertex {
    float x = 0.0f, y = 0.0f;
};

// One polygon text read into metres (pixels x 0.01).
struct Polygon {
    std::vector<Vertex> vertices;
};

// The number at the start of `text` as a decimal floating-point number: leading
// white space skipped, optional sign, digits, fraction and exponent; reading
// stops at the first character that cannot continue it; no number gives 0.
double ParseNumber(const char* begin, const char* end);

// The vertices of one polygon text, in metres, in the order of the text. A
// token without ";" gives x = y.
Polygon ParsePolygon(const std::string& text);

// Empty when every vertex of the shape text lies within the physics code's
// coordinate bound (game/physics/PhysicsLimits.h); otherwise which polygon and
// vertex does not ("polygon 2, vertex 3: y is inf (...)"), numbered from 1.
std::string CheckShapeNumbers(const std::string& text);

// The polygon texts of a shape text, split at every "|" (empty ones included).
std::vector<std::string> SplitPolygons(const std::string& text);

// Whether Box2D can take the polygon as it stands: 3 to 8 vertices, all finite
// and within the coordinate bound, convex (no reflex corner, not self-crossing,
// either winding), no two corners closer than Box2D welds together, and an area
// above its minimum. An empty string means yes; otherwise the reason.
std::string CheckPolygon(const Polygon& polygon);

}  // namespace shape
