/*
 * Gives Lua the "GUIElement" class, a branch beside "GUIControl" that derives from "Element"
 * alone. Geometry, enabling and the cursor name bind straight to member functions. Actions pass
 * through the shared templates, which turn a function name, with or without a target object, into
 * a reference-counted callback.
 */
#include "framework/lua/LuaHolder.h"

#include "scene/gui/lua/GUIBindings.h"

#include "scene/gui/GUIElement.h"
#include "scene/gui/lua/ActionSetters.h"

bool RegisterGUIElementBindings(lua_State* L)
{
    using namespace luabind;
    using wf::GUIElement;
    using namespace wf::gui;
    // The member pointer is a template argument, so each setter gets its own plain function that
    // luabind can bind. "enabled" and the methods "IsEnabled" and "SetEnabled" use the same
    // members, so both forms behave alike.
    module(L)[
        class_<GUIElement, wf::Element, ph::Pointer<GUIElement>>("GUIElement")
            .def("GetBounds", &GUIElement::GetBounds)
            .def("SetBounds", &GUIElement::SetBounds)
            .def("GetAction", &GetCallback<GUIElement, &GUIElement::GetAction>)
            .def("SetAction", &SetNamed<GUIElement, &GUIElement::SetAction>)
            .def("SetAction", &SetNamedOnTarget<GUIElement, &GUIElement::SetAction>)
            .def("SetActionIn", &SetNamed<GUIElement, &GUIElement::SetActionIn>)
            .def("SetActionIn", &SetNamedOnTarget<GUIElement, &GUIElement::SetActionIn>)
            .def("SetActionOut", &SetNamed<GUIElement, &GUIElement::SetActionOut>)
            .def("SetActionOut", &SetNamedOnTarget<GUIElement, &GUIElement::SetActionOut>)
            .def("IsEnabled", &GUIElement::IsEnabled)
            .def("SetEnabled", &GUIElement::SetEnabled)
            .property("enabled", &GUIElement::IsEnabled, &GUIElement::SetEnabled)
            .def("Enable", &GUIElement::Enable)
            .def("Disable", &GUIElement::Disable)
            .def("SetCursorName", &GUIElement::SetCursorName)
    ];
    return true;
}
