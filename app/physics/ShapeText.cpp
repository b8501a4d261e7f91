/*
 * Reads polygon outlines from script text and decides whether Box2D can take them. SplitPolygons
 * cuts the text at the bars, and forEachVertex feeds each token's two numbers through ParseNumber,
 * either to ParsePolygon, which converts pixels to metres, or to CheckShapeNumbers, which tests
 * the pixel values against the coordinate bound. CheckPolygon then judges a parsed polygon by its
 * count, range, corner spacing, area and convexity. The checks report by string, where empty means
 * accepted, and nothing here keeps state between calls.
 */
#include "app/physics/ShapeText.h"

#include "game/physics/PhysicsLimits.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace shape {

namespace {

constexpr int kMaxVertices = 8;       // b2_maxPolygonVertices
constexpr float kWeldDistance = 0.0025f;  // 0.5 x b2_linearSlop: Box2D merges closer corners
constexpr float kMinArea = 1.0e-6f;   // square metres; Box2D asserts above FLT_EPSILON

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Twice the signed area of the triangle o, a, b: positive when b lies to the left of the line from
// o to a. With o (0,0), a (1,0) and b (0,1) it is 1.
double cross(const Vertex& o, const Vertex& a, const Vertex& b)
{
    return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
           (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
}

// Shoelace sum, with the modulo closing the outline from the last vertex to the first. It is
// positive for counter-clockwise order: the unit square gives 1, and -1 when listed the other way
// round.
double signedArea(const std::vector<Vertex>& v)
{
    double twice = 0.0;
    for (size_t i = 0; i < v.size(); ++i) {
        const Vertex& a = v[i];
        const Vertex& b = v[(i + 1) % v.size()];
        twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return twice / 2.0;
}

// Gift wrapping, as Box2D builds its hull: collinear points are dropped.
std::vector<Vertex> hull(const std::vector<Vertex>& points)
{
    const size_t n = points.size();
    size_t start = 0;
    for (size_t i = 1; i < n; ++i) {
        // The rightmost point, and the lowest of those that tie, is certain to be a corner of the
        // hull, so the walk can start and end there.
        if (points[i].x > points[start].x || (points[i].x == points[start].x && points[i].y < points[start].y))
            start = i;
    }
    std::vector<Vertex> result;
    size_t current = start;
    // Normally the walk ends on returning to the start; the guard limits it to n + 1 points should
    // rounding keep it from getting back.
    for (size_t guard = 0; guard <= n; ++guard) {
        result.push_back(points[current]);
        size_t next = 0;
        for (size_t j = 1; j < n; ++j) {
            // The current point gives no direction to compare with, so the first other point
            // replaces it as the candidate.
            if (next == current) {
                next = j;
                continue;
            }
            const double c = cross(points[current], points[next], points[j]);
            const double dn = std::hypot(points[next].x - points[current].x, points[next].y - points[current].y);
            const double dj = std::hypot(points[j].x - points[current].x, points[j].y - points[current].y);
            // A point to the right of the candidate edge takes over, which leaves all others on
            // the left and walks the hull counter-clockwise. Of points in line the farthest wins,
            // which drops those between.
            if (c < 0.0 || (c == 0.0 && dj > dn))
                next = j;
        }
        current = next;
        if (current == start)
            break;
    }
    return result;
}

}  // namespace

// Finds the longest decimal prefix by hand and converts only that: "-2.5e1x" gives -25, ".5" gives
// 0.5, and "0x10" gives 0 because reading stops at the x. An exponent too large, as in "1e999",
// comes back as infinity, so callers must test the range.
double ParseNumber(const char* p, const char* end)
{
    while (p < end && isSpace(*p))
        ++p;
    const char* start = p;
    if (p < end && (*p == '+' || *p == '-'))
        ++p;
    const char* digitsStart = p;
    while (p < end && isDigit(*p))
        ++p;
    bool any = p > digitsStart;
    if (p < end && *p == '.') {
        const char* fraction = ++p;
        while (p < end && isDigit(*p))
            ++p;
        any = any || p > fraction;
    }
    if (!any)
        return 0.0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* e = p + 1;
        if (e < end && (*e == '+' || *e == '-'))
            ++e;
        // The exponent is taken only when a digit follows, so "3e+" reads as 3.
        if (e < end && isDigit(*e)) {
            while (e < end && isDigit(*e))
                ++e;
            p = e;
        }
    }
    // Only the decimal prefix reaches strtod: no hexadecimal, "inf" or "nan" forms.
    const std::string number(start, p);
    return std::strtod(number.c_str(), nullptr);
}

namespace {

// Calls visit(x, y) with each vertex token's numbers, in pixels, in text order.
template <class Visit>
void forEachVertex(const std::string& text, Visit visit)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        while (p < end && isSpace(*p))
            ++p;
        const char* token = p;
        while (p < end && !isSpace(*p))
            ++p;
        if (token == p)
            break;
        const char* semicolon = token;
        while (semicolon < p && *semicolon != ';')
            ++semicolon;
        // Each half is parsed only as far as it makes sense: ";5" gives (0, 5), "7" gives (7, 7),
        // and in "3;4;5" the second number stops at the next semicolon, giving (3, 4).
        const double x = ParseNumber(token, semicolon);
        const double y = semicolon < p ? ParseNumber(semicolon + 1, p) : x;
        visit(x, y);
    }
}

}  // namespace

Polygon ParsePolygon(const std::string& text)
{
    Polygon polygon;
    forEachVertex(text, [&](double x, double y) {
        Vertex v;
        // Pixels become metres here, so "250;100" is stored as (2.5, 1).
        v.x = static_cast<float>(x) * 0.01f;
        v.y = static_cast<float>(y) * 0.01f;
        polygon.vertices.push_back(v);
    });
    return polygon;
}

std::string CheckShapeNumbers(const std::string& text)
{
    const std::vector<std::string> parts = SplitPolygons(text);
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string why;
        size_t vertex = 0;
        // The visitor cannot end the walk, so after the first refusal it ignores the remaining
        // vertices, and the vertex count stays at the refused one. Only coordinates are judged: a
        // polygon with two vertices passes here and is left to CheckPolygon.
        forEachVertex(parts[i], [&](double x, double y) {
            if (!why.empty())
                return;
            ++vertex;
            why = gf::physics::CheckPixels("x", static_cast<float>(x));
            if (why.empty())
                why = gf::physics::CheckPixels("y", static_cast<float>(y));
        });
        if (!why.empty())
            return "polygon " + std::to_string(i + 1) + ", vertex " + std::to_string(vertex) + ": " + why;
    }
    return std::string();
}

// There is always at least one part: "a||b" gives "a", "" and "b", and an empty text gives one
// empty part, which CheckPolygon later refuses for having no vertices.
std::vector<std::string> SplitPolygons(const std::string& text)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t bar = text.find('|', from);
        if (bar == std::string::npos) {
            parts.push_back(text.substr(from));
            return parts;
        }
        parts.push_back(text.substr(from, bar - from));
        from = bar + 1;
    }
}

std::string CheckPolygon(const Polygon& polygon)
{
    const std::vector<Vertex>& v = polygon.vertices;
    const size_t n = v.size();
    std::ostringstream why;
    if (n < 3 || n > static_cast<size_t>(kMaxVertices)) {
        why << n << " vertices (3 to " << kMaxVertices << " make a polygon)";
        return why.str();
    }
    const float bound = gf::physics::kMaxPixels * gf::physics::kMetresPerPixel;
    for (const Vertex& p : v) {
        // Finiteness is tested first because a NaN compares false with the bound and would pass
        // the next test.
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return "a vertex is not a finite number";
        if (std::fabs(p.x) > bound || std::fabs(p.y) > bound)
            return "a vertex lies farther than " + std::to_string(static_cast<long>(gf::physics::kMaxPixels)) +
                   " pixels from the body";
    }
    // Compares all pairs, not just neighbours, since Box2D welds any two corners that are close
    // enough; welding could leave fewer corners than were checked.
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            if (std::hypot(static_cast<double>(v[i].x) - v[j].x, static_cast<double>(v[i].y) - v[j].y) <
                kWeldDistance) {
                why << "vertices " << i + 1 << " and " << j + 1 << " coincide";
                return why.str();
            }
        }
    }
    const std::vector<Vertex> outline = hull(v);
    const double hullArea = std::fabs(signedArea(outline));
    // Points all on one line give a hull of two points. This test also keeps hullArea above zero
    // for the comparison further down.
    if (outline.size() < 3 || hullArea <= kMinArea)
        return "zero area";
    // Convex in either winding: no corner turns against the others, and the
    // outline covers its whole hull once (a crossing or a dent covers less).
    int sign = 0;
    // A zero turn is a vertex on a straight edge and is accepted without settling the winding.
    for (size_t i = 0; i < n; ++i) {
        const double c = cross(v[i], v[(i + 1) % n], v[(i + 2) % n]);
        const int s = c > 0.0 ? 1 : (c < 0.0 ? -1 : 0);
        if (s != 0 && sign != 0 && s != sign)
            return "not convex";
        if (s != 0)
            sign = s;
    }
    // The turn test alone would accept a five-pointed star drawn in one stroke, which turns the
    // same way at each corner. For one of radius 1 the signed area is about 1.47 against a hull of
    // about 2.38, so it fails here; the small tolerance is for rounding.
    if (std::fabs(signedArea(v)) < hullArea * (1.0 - 1.0e-4))
        return "not convex";
    return std::string();
}

}  // namespace shape
