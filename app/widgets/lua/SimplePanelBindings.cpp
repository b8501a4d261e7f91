/*
 * Gives Lua the panel class and two factories, one for a plain colour and one for a texture. Both
 * return an autoreleased panel, which has to be retained before the pool drains.
 */
#include "framework/lua/LuaHolder.h"

#include "app/widgets/lua/WidgetBindings.h"

#include "app/widgets/SimplePanel.h"
#include "foundation/AutoreleasePool.h"
#include "render/Sprite.h"

namespace {

// Alpha comes last here, first in "SetBgColor".
SimplePanel* createSolid(const ph::string& name, float width, float height, int r, int g, int b, int a)
{
    auto* panel = ph::Autorelease(new SimplePanel(name));
    // Scripts pass only a size; the panel starts at the origin and is placed afterwards.
    panel->SetBounds(0.0f, 0.0f, width, height);
    // The alpha moves to the front: r 255, g 0, b 0, a 128 becomes (128, 255, 0, 0),
    // half-transparent red.
    panel->SetBgColor(a, r, g, b);
    return panel;
}

SimplePanel* createTextured(const ph::string& name, float width, float height, const ph::string& textureName)
{
    auto* panel = ph::Autorelease(new SimplePanel(name));
    panel->SetBounds(0.0f, 0.0f, width, height);
    panel->SetBgTexture(textureName);
    return panel;
}

}  // namespace

bool RegisterSimplePanelBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<SimplePanel, MorvaleGUIElement, ph::Pointer<SimplePanel>>("SimplePanel")
            .def("GetBgTexture", &SimplePanel::GetBgTexture)
            .def("SetBgTexture", &SimplePanel::SetBgTexture)
            .def("GetBgColor", &SimplePanel::GetBgColor)
            .def("SetBgColor", &SimplePanel::SetBgColor),
        def("CreateSimplePanelSolid", &createSolid),
        def("CreateSimplePanelTextured", &createTextured)
    ];
    return true;
}
