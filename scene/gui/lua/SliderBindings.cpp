/*
 * Gives Lua the slider, which takes its value, progress and margins from the "ProgressBar" binding
 * and adds the knob, the direction and the continuous flag. "CreateSlider" returns an autoreleased
 * object. The knob picture can be given as a texture name or as a ready animation, through two
 * helpers under one script name.
 */
#include "framework/lua/LuaHolder.h"

#include "scene/gui/lua/GUIBindings.h"

#include "foundation/AutoreleasePool.h"
#include "render/Sprite.h"
#include "scene/gui/ProgressBar.h"

namespace {

using wf::Slider;

// Only the pool holds the slider on return, so a script that keeps it across callbacks must add it
// to a parent or take a reference.
Slider* createSlider()
{
    return ph::Autorelease(new Slider);
}

void setKnobTextureByName(Slider& slider, const ph::string& textureName)
{
    slider.SetKnobTexture(textureName);
}

// A nil fits this pointer form and goes on to the slider as null.
void setKnobAnimation(Slider& slider, pr::Animation* animation)
{
    slider.SetKnobTexture(animation);
}

}  // namespace

bool RegisterSliderBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<Slider, wf::ProgressBar, ph::Pointer<Slider>>("Slider")
            .def("GetKnobSize", &Slider::GetKnobSize)
            .def("SetKnobSize", &Slider::SetKnobSize)
            .property("knobSize", &Slider::GetKnobSize, &Slider::SetKnobSize)
            .def("IsContinuous", &Slider::IsContinuous)
            .def("SetContinuous", &Slider::SetContinuous)
            .property("continuous", &Slider::IsContinuous, &Slider::SetContinuous)
            .def("IsHorizontal", &Slider::IsHorizontal)
            .def("SetHorizontal", &Slider::SetHorizontal)
            .property("horizontal", &Slider::IsHorizontal, &Slider::SetHorizontal)
            // Hides the progress bar's method of that name.
            .def("SetBackgroundTexture", &Slider::SetBackgroundTexture)
            .def("GetKnobTexture", &Slider::GetKnobTexture)
            .def("SetKnobTexture", &setKnobTextureByName)
            .def("SetKnobTexture", &setKnobAnimation),
        def("CreateSlider", &createSlider)
    ];
    return true;
}
