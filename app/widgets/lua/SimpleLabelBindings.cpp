/*
 * Gives Lua the label class and a factory that returns an autoreleased label. Two of the bound
 * methods are free functions: luabind passes the label as their first argument, so scripts call
 * them like members.
 */
#include "framework/lua/LuaHolder.h"

#include "app/widgets/lua/WidgetBindings.h"

#include "app/widgets/SimpleLabel.h"
#include "foundation/AutoreleasePool.h"

namespace {

// The pool holds the creation reference for now, so the plain pointer stays valid past the return,
// but the label has to be retained before the pool drains.
SimpleLabel* createSimpleLabel(const ph::string& name) { return ph::Autorelease(new SimpleLabel(name)); }

// By value: a reference would outlive a label that dies in the same call.
ph::string getText(const SimpleLabel& label) { return label.GetText(); }

}  // namespace

bool RegisterSimpleLabelBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<SimpleLabel, MorvaleGUIElement, ph::Pointer<SimpleLabel>>("SimpleLabel")
            .def("SetTextAlignment", &SetTextAlignment)
            .def("GetText", &getText)
            .def("SetText", &SimpleLabel::SetText)
            .def("GetTextColor", &SimpleLabel::GetTextColor)
            .def("SetTextColor", &SimpleLabel::SetTextColor)
            .def("GetBgColor", &SimpleLabel::GetBgColor)
            .def("SetBgColor", &SimpleLabel::SetBgColor)
            .def("SetFont", &SimpleLabel::SetFont)
            .def("SetFontScale", &SimpleLabel::SetFontScale)
            .def("SetFontTracking", &SimpleLabel::SetFontTracking)
            .def("SetFontSpacing", &SimpleLabel::SetFontSpacing)
            .def("SetFontAngle", &SimpleLabel::SetFontAngle),
        def("CreateSimpleLabel", &createSimpleLabel)
    ];
    return true;
}
