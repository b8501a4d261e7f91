/*
 * Opens the common widget base to Lua as a class without a constructor, so scripts cannot create a
 * bare one. Assigning the suspended property runs the same SetSuspended as calling the method
 * does.
 */
#include "framework/lua/LuaHolder.h"

#include "app/widgets/lua/WidgetBindings.h"

#include "app/widgets/GUIEffects.h"
#include "app/widgets/MorvaleGUIElement.h"

bool RegisterMorvaleGUIElementBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<MorvaleGUIElement, bases<wf::GUIElement, gf::EventDispatcher>, ph::Pointer<MorvaleGUIElement>>(
            "MorvaleGUIElement")
            .def("SetEffect", &MorvaleGUIElement::SetEffect)
            .def("SetSuspended", &MorvaleGUIElement::SetSuspended)
            .def("IsSuspended", &MorvaleGUIElement::IsSuspended)
            .property("suspended", &MorvaleGUIElement::IsSuspended, &MorvaleGUIElement::SetSuspended)
    ];
    return true;
}
