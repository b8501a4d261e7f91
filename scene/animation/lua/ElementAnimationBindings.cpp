/*
 * Gives Lua global functions that animate an element's position, scale, angle and opacity, plus
 * one that reads its world position. Scale and opacity go through local forwarding functions,
 * since each has two C++ overloads.
 */
#include "framework/lua/LuaHolder.h"

#include "scene/animation/lua/CompositionBindings.h"

#include "scene/Element.h"
#include "scene/animation/Animator.h"
#include "scene/animation/ElementAnimation.h"

namespace {

using wf::Animator;
using wf::Element;

// Overloads by argument count; the returned animator belongs to the element.
Animator* opacityFromTo(Element* e, float time, float from, float to)
{
    return wf::opacityElementTo(e, time, from, to);
}
Animator* opacityTo(Element* e, float time, float to)
{
    return wf::opacityElementTo(e, time, to);
}
Animator* scaleFromTo(Element* e, float time, float fromX, float fromY, float toX, float toY)
{
    return wf::scaleElementTo(e, time, fromX, fromY, toX, toY);
}
Animator* scaleTo(Element* e, float time, float toX, float toY)
{
    return wf::scaleElementTo(e, time, toX, toY);
}

}  // namespace

bool RegisterElementAnimationBindings(lua_State* L)
{
    using namespace luabind;
    // Two entries under one name form an overload set resolved by the arguments:
    // opacityElementTo(e, 1, 0.5) reaches opacityTo, and opacityElementTo(e, 1, 0, 0.5) reaches
    // opacityFromTo.
    module(L)[
        def("getElementWorldPosition", &wf::getElementWorldPosition),
        def("moveElementToPath", &wf::moveElementToPath),
        def("scaleElementTo", &scaleFromTo),
        def("scaleElementTo", &scaleTo),
        def("angleElementTo", &wf::angleElementTo),
        def("opacityElementTo", &opacityFromTo),
        def("opacityElementTo", &opacityTo),
        def("moveElementTo", &wf::moveElementTo)
    ];
    return true;
}
