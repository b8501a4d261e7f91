#pragma once
#include "foundation/Geometry.h"
#include "foundation/String.h"

#include <cstdint>
#include <vector>

namespace wf {

class Animator;
class Element;

// One-call animations of an element. Each makes a new animator, adds it to the
// element (which then holds its only reference), sets the keys, plays it and
// returns it; a null element gives null and a log line.
Animator* opacityElementTo(Element* element, float time, float from, float to);
Animator* opacityElementTo(Element* element, float time, float to);
Animator* scaleElementTo(Element* element, float time, float fromX, float fromY, float toX, float toY);
Animator* scaleElementTo(Element* element, float time, float toX, float toY);
Animator* moveElementTo(Element* element, float time, float x, float y);
Animator* angleElementTo(Element* element, float time, float angle);
// Moves along the points of `path` ("x1,y1,x2,y2," each number ended by a
// comma), an equal share of `time` per point, from the current position.
Animator* moveElementToPath(Element* element, float time, const ph::string& path);

// The numbers of a path text as points: each comma ends a number (read as
// strtod does, nothing readable gives 0); an x without its y and text after the
// last comma are dropped.
std::vector<ph::Vector<float>> ParsePathPoints(const ph::string& path);

// Where the element's hot spot is on the screen as of its last transform update.
ph::Vector<float> getElementWorldPosition(const Element* element);

// More spline keys than this in one call are refused.
static const uint32_t kMaxSplineKeys = 100000;

// count + 1 keys on the x and y tracks along the cubic Bezier curve through
// start and end with the control points control1 (near start) and control2
// (near end); key times t * timeScale + timeOffset for t from 0 to 1. Does not
// play. False (and a log line) for a null animator or a count above the limit.
bool MakePositionKeysBySpline(Animator* animator, const ph::Vector<float>& start, const ph::Vector<float>& control1,
                              const ph::Vector<float>& end, const ph::Vector<float>& control2, uint32_t count,
                              float timeScale, float timeOffset);

}  // namespace wf
