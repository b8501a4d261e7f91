/*
 * Gives Lua the progress bar, with its value, progress, margins and textures, on top of
 * "GUIControl". The class binding holds objects through ph::Pointer, while "CreateProgressBar"
 * returns an autoreleased one. "Slider" derives from this class, so the names registered here also
 * work on sliders unless that class defines its own.
 */
#include "framework/lua/LuaHolder.h"

#include "scene/gui/lua/GUIBindings.h"

#include "foundation/AutoreleasePool.h"
#include "scene/gui/ProgressBar.h"

namespace {

using wf::ProgressBar;

// Ends the creator's claim on the bar through the pool, so it goes away unless something takes a
// reference before the pool is emptied.
ProgressBar* createProgressBar()
{
    return ph::Autorelease(new ProgressBar);
}

}  // namespace

bool RegisterProgressBarBindings(lua_State* L)
{
    using namespace luabind;
    // The base "GUIControl" must already be registered, and this call must run before the slider's
    // registration, which names ProgressBar as its base.
    module(L)[
        class_<ProgressBar, wf::GUIControl, ph::Pointer<ProgressBar>>("ProgressBar")
            .def("GetValue", &ProgressBar::GetValue)
            .def("SetValue", &ProgressBar::SetValue)
            .property("value", &ProgressBar::GetValue, &ProgressBar::SetValue)
            .def("GetProgress", &ProgressBar::GetProgress)
            .def("SetProgress", &ProgressBar::SetProgress)
            .property("progress", &ProgressBar::GetValue, &ProgressBar::SetProgress)
            .def("GetVerticalMargin", &ProgressBar::GetVerticalMargin)
            .def("SetVerticalMargin", &ProgressBar::SetVerticalMargin)
            .property("verticalMargin", &ProgressBar::GetVerticalMargin, &ProgressBar::SetVerticalMargin)
            .def("GetHorizontalMargin", &ProgressBar::GetHorizontalMargin)
            .def("SetHorizontalMargin", &ProgressBar::SetHorizontalMargin)
            .property("horizontalMargin", &ProgressBar::GetHorizontalMargin, &ProgressBar::SetHorizontalMargin)
            .def("SetBackgroundTexture", &ProgressBar::SetBackgroundTexture)
            .def("SetProgressTexture", &ProgressBar::SetProgressTexture),
        def("CreateProgressBar", &createProgressBar)
    ];
    return true;
}
