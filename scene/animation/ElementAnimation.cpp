/*
 * Builds ready-made animations by putting a new animator on an element and filling its tracks with
 * keys. The single-call helpers go through attachAnimator, which settles ownership and logs
 * failures, then set their keys and start playing. Path movement first turns a text into points
 * and lays one straight leg per point. The spline function differs: it only adds keys to an
 * animator the caller already has and leaves playing to the caller.
 */
#include "scene/animation/ElementAnimation.h"

#include "foundation/Log.h"
#include "scene/Element.h"
#include "scene/animation/Animator.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace wf {

namespace {

// A new animator as a child of the element, which holds its only reference.
Animator* attachAnimator(Element* element, const char* helper)
{
    if (!element) {
        PH_LOG(0) << helper << ": no element to animate";
        return nullptr;
    }
    auto* animator = new Animator;
    element->Add(animator);
    // Add reports nothing here, so the parent is checked to see whether the element took the
    // animator. If not, the Release below gives up the creation's reference.
    if (animator->Parent() != element) {
        PH_LOG(0) << helper << ": the animator could not be added to '" << element->GetName() << "'";
        animator->Release();
        return nullptr;
    }
    // From here the element's reference keeps the animator alive, so callers get a borrowed
    // pointer that they must not release.
    animator->Release();
    return animator;
}

Animator* twoKeys(Element* element, const char* helper, float time, int32_t id, float from, float to)
{
    Animator* animator = attachAnimator(element, helper);
    if (!animator)
        return nullptr;
    animator->SetKey(id, 0.0f, from);
    animator->SetKey(id, time, to);
    animator->Play();
    return animator;
}

Animator* fourKeys(Element* element, const char* helper, float time, int32_t idA, float fromA, float toA,
                   int32_t idB, float fromB, float toB)
{
    Animator* animator = attachAnimator(element, helper);
    if (!animator)
        return nullptr;
    animator->SetKey(idA, 0.0f, fromA);
    animator->SetKey(idA, time, toA);
    animator->SetKey(idB, 0.0f, fromB);
    animator->SetKey(idB, time, toB);
    animator->Play();
    return animator;
}

}  // namespace

Animator* opacityElementTo(Element* element, float time, float from, float to)
{
    return twoKeys(element, "opacityElementTo", time, kTraceOpacity, from, to);
}

Animator* opacityElementTo(Element* element, float time, float to)
{
    // A null element cannot be asked for its opacity, but the call is still passed on so that
    // attachAnimator logs it under this helper's name.
    if (!element)
        return opacityElementTo(element, time, 0.0f, to);
    return opacityElementTo(element, time, element->GetOpacity(), to);
}

Animator* scaleElementTo(Element* element, float time, float fromX, float fromY, float toX, float toY)
{
    return fourKeys(element, "scaleElementTo", time, kTraceScaleX, fromX, toX, kTraceScaleY, fromY, toY);
}

Animator* scaleElementTo(Element* element, float time, float toX, float toY)
{
    if (!element)
        return scaleElementTo(element, time, 0.0f, 0.0f, toX, toY);
    return scaleElementTo(element, time, element->GetScaleX(), element->GetScaleY(), toX, toY);
}

Animator* moveElementTo(Element* element, float time, float x, float y)
{
    if (!element)
        return fourKeys(element, "moveElementTo", time, kTraceX, 0.0f, x, kTraceY, 0.0f, y);
    return fourKeys(element, "moveElementTo", time, kTraceX, element->GetX(), x, kTraceY, element->GetY(), y);
}

Animator* angleElementTo(Element* element, float time, float angle)
{
    return twoKeys(element, "angleElementTo", time, kTraceAngle, element ? element->GetAngle() : 0.0f, angle);
}

std::vector<ph::Vector<float>> ParsePathPoints(const ph::string& path)
{
    std::vector<ph::Vector<float>> points;
    std::string buffer;
    bool haveX = false;
    float x = 0.0f;
    for (char c : path) {
        if (c != ',') {
            buffer.push_back(c);
            continue;
        }
        // A number counts only once its comma arrives: "3,4,5," gives the point (3, 4) and drops
        // the 5, and "3,4" gives no point because the 4 is never ended.
        const float number = static_cast<float>(std::strtod(buffer.c_str(), nullptr));
        buffer.clear();
        if (!haveX) {
            x = number;
            haveX = true;
        } else {
            points.emplace_back(x, number);
            haveX = false;
        }
    }
    return points;
}

Animator* moveElementToPath(Element* element, float time, const ph::string& path)
{
    const std::vector<ph::Vector<float>> points = ParsePathPoints(path);
    Animator* animator = attachAnimator(element, "moveElementToPath");
    if (!animator)
        return nullptr;
    // Each leg gets the same time whatever its length. A time of 6 with three points gives legs
    // from 0 to 2, 2 to 4 and 4 to 6; the inner times 2 and 4 get two keys each, with equal
    // values, as one leg's end is the next one's start.
    const float d = time / static_cast<float>(points.size());
    ph::Vector<float> start = element->GetPosition();
    float t0 = 0.0f;
    float t1 = d;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i > 0) {
            t0 = t1;
            t1 = t1 + d;
        }
        animator->SetKey(kTraceX, t0, start.x);
        animator->SetKey(kTraceX, t1, points[i].x);
        animator->SetKey(kTraceY, t0, start.y);
        animator->SetKey(kTraceY, t1, points[i].y);
        start = points[i];
    }
    animator->Play();
    return animator;
}

ph::Vector<float> getElementWorldPosition(const Element* element)
{
    if (!element) {
        PH_LOG(0) << "getElementWorldPosition: no element";
        return ph::Vector<float>();
    }
    return element->GetGlobalTransform().applyToPoint(element->GetCenter());
}

bool MakePositionKeysBySpline(Animator* animator, const ph::Vector<float>& start, const ph::Vector<float>& control1,
                              const ph::Vector<float>& end, const ph::Vector<float>& control2, uint32_t count,
                              float timeScale, float timeOffset)
{
    if (!animator) {
        PH_LOG(0) << "MakePositionKeysBySpline: no animator";
        return false;
    }
    // The limit also keeps the loop below finite: with the largest uint32_t, i <= count would hold
    // for every i.
    if (count > kMaxSplineKeys) {
        PH_LOG(0) << "MakePositionKeysBySpline: " << count << " steps refused (at most " << kMaxSplineKeys << ")";
        return false;
    }
    // A count of 0 is accepted and writes just the start point's keys, as the loop runs once with
    // t at 0 and the step is never used.
    const float step = 1.0f / static_cast<float>(count);
    float t = 0.0f;
    for (uint32_t i = 0; i <= count; ++i) {
        const float u = 1.0f - t;
        // With a count of 4, a timeScale of 2 and a timeOffset of 1, the keys fall at 1, 1.5, 2,
        // 2.5 and 3. At the middle one t is 0.5, and start, control1, control2 and end weigh 1/8,
        // 3/8, 3/8 and 1/8.
        const float time = t * timeScale + timeOffset;
        const float uuu = std::pow(u, 3.0f);
        const float ttt = std::pow(t, 3.0f);
        const float a = 3.0f * t * u * u;
        const float b = 3.0f * t * t * u;
        const float x = uuu * start.x + a * control1.x + b * control2.x + ttt * end.x;
        const float y = uuu * start.y + a * control1.y + b * control2.y + ttt * end.y;
        animator->SetKey(kTraceX, time, x);
        animator->SetKey(kTraceY, time, y);
        t = t + step;
    }
    return true;
}

}  // namespace wf
