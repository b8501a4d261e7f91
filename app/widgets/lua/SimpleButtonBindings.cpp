/*
 * Gives Lua the button class and a factory function, which stands in for a constructor. The
 * factory builds the button, hands its creation reference to the autorelease pool and sets the
 * texture frames before the script sees it.
 */
#include "framework/lua/LuaHolder.h"

#include "app/widgets/lua/WidgetBindings.h"

#include "app/widgets/SimpleButton.h"
#include "app/widgets/SimpleLabel.h"
#include "foundation/AutoreleasePool.h"
#include "render/Sprite.h"

namespace {

// A strip of four frames: normal, pressed, hovered, disabled, top to bottom.
SimpleButton* createSimpleButton(const ph::string& name, const ph::string& textureName)
{
    // The pool drops the creation reference later, so the button outlives this return but dies
    // then unless something else has retained it.
    auto* button = ph::Autorelease(new SimpleButton(name));
    // The indexes follow the strip's order, so 2 is the hovered frame. A strip ordered otherwise
    // needs the bound SetTexture.
    button->SetTexture(textureName, 0, 1, 2, 3);
    return button;
}

}  // namespace

bool RegisterSimpleButtonBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<SimpleButton, MorvaleGUIElement, ph::Pointer<SimpleButton>>("SimpleButton")
            .def("SetTexture", &SimpleButton::SetTexture)
            .def("GetTexture", &SimpleButton::GetTexture)
            .def("GetCaption", &SimpleButton::GetCaption)
            .def("SetSwitchMode", &SimpleButton::SetSwitchMode)
            .def("IsSwitch", &SimpleButton::IsSwitch)
            .def("SetSwitch", &SimpleButton::SetSwitch)
            .def("GetSwitch", &SimpleButton::GetSwitch)
            .def("GetHitTestBoundsOnly", &SimpleButton::GetHitTestBoundsOnly)
            .def("SetHitTestBoundsOnly", &SimpleButton::SetHitTestBoundsOnly)
            .property("hitTestBoundsOnly", &SimpleButton::GetHitTestBoundsOnly, &SimpleButton::SetHitTestBoundsOnly)
            .def("SetActionSound", &SimpleButton::SetActionSound)
            .def("attachToMouse", &SimpleButton::attachToMouse)
            .def("detachFromMouse", &SimpleButton::detachFromMouse),
        def("CreateSimpleButton", &createSimpleButton)
    ];
    return true;
}
