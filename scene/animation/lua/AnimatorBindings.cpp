/*
 * Makes the animator usable from Lua as a class with its key, timing and playback methods, plus
 * two free functions. A script gets an animator from the constructor or from CreateAnimator, sets
 * its keys one by one or along a spline, and then plays it.
 */
#include "framework/lua/LuaHolder.h"

#include "scene/animation/lua/CompositionBindings.h"

#include "foundation/AutoreleasePool.h"
#include "scene/animation/Animator.h"
#include "scene/animation/ElementAnimation.h"

namespace {

using wf::Animator;

// Autoreleased: kept only when the script adds it to an element or calls
// "AddRef" before the current callback ends.
Animator* createAnimator()
{
    return ph::Autorelease(new Animator);
}

// The engine's answer is dropped: a refusal has been logged.
void makePositionKeysBySpline(Animator* animator, const ph::Vector<float>& start, const ph::Vector<float>& control1,
                              const ph::Vector<float>& end, const ph::Vector<float>& control2, uint32_t count,
                              float timeScale, float timeOffset)
{
    wf::MakePositionKeysBySpline(animator, start, control1, end, control2, count, timeScale, timeOffset);
}

}  // namespace

bool RegisterAnimatorBindings(lua_State* L)
{
    using namespace luabind;
    // The quoted names are what scripts call, so changing one breaks them even though the C++
    // still compiles. Methods not listed, such as SetTime and GetDuration, are not offered to
    // scripts by this class.
    module(L)[
        class_<Animator, wf::Object, ph::Pointer<Animator>>("Animator")
            .def(constructor<>())
            .def("setFPS", &Animator::setFPS)
            .def("SetMode", &Animator::SetMode)
            .def("SetKey", &Animator::SetKey)
            .def("Play", &Animator::Play)
            .def("SetLifeTime", &Animator::SetLifeTime)
            .def("SetAnimationTime", &Animator::SetAnimationTime)
            .def("PlayAt", &Animator::PlayAt)
            .def("SetToStart", &Animator::SetToStart)
            .def("SetToFinish", &Animator::SetToFinish)
            .def("Shift", &Animator::Shift)
            .def("reserve", &Animator::reserve)
            .def("EraseAllKeys", &Animator::EraseAllKeys),
        def("CreateAnimator", &createAnimator),
        def("MakePositionKeysBySpline", &makePositionKeysBySpline)
    ];
    return true;
}
