/*
 * Gives Lua the button class as "wfButton", derived from "GUIControl". A script gets one from the
 * class constructor, which puts it in a ph::Pointer holder, or from "CreateButton", which returns
 * an autoreleased object. The small helpers give each form of "SetTexture" one fixed signature, so
 * that the Lua argument picks between a texture name and an animation.
 */
#include "framework/lua/LuaHolder.h"

#include "scene/gui/lua/GUIBindings.h"

#include "foundation/AutoreleasePool.h"
#include "render/Sprite.h"
#include "scene/gui/Button.h"
#include "scene/gui/TextField.h"

namespace {

using wf::Button;

// The pool gives up the creator's reference later, so a parent or the script must take its own
// before that.
Button* createButton(const ph::string& name, const ph::string& textureName)
{
    return ph::Autorelease(new Button(name, textureName));
}

void setTextureByName(Button& button, const ph::string& textureName)
{
    button.SetTexture(textureName);
}

// A nil fits the pointer parameter and is passed on as null.
void setAnimation(Button& button, pr::Animation* animation)
{
    button.SetTexture(animation);
}

}  // namespace

bool RegisterButtonBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<Button, wf::GUIControl, ph::Pointer<Button>>("wfButton")
            .def(constructor<const ph::string&, const ph::string&>())
            .def("GetCaption", &Button::GetCaption)
            .def("GetCaptionMouseOver", &Button::GetCaptionMouseOver)
            .def("GetCaptionMouseDown", &Button::GetCaptionMouseDown)
            .def("GetCaptionDisable", &Button::GetCaptionDisable)
            .def("GetHint", &Button::GetHint)
            .def("GetTitle", &Button::GetTitle)
            .def("SetTitle", &Button::SetTitle)
            .property("title", &Button::GetTitle, &Button::SetTitle)
            .def("SetTexture", &setTextureByName)
            .def("SetTexture", &setAnimation)
            .def("GetTexture", &Button::GetTexture)
            .def("SetMode", &Button::SetMode),
        def("CreateButton", &createButton)
    ];
    return true;
}
