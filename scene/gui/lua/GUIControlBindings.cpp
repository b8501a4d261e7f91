/*
 * Gives Lua the common control class that the scroll view, progress bar, text field, list and
 * button bindings derive from. Most entries bind a member function directly; the action setters go
 * through the SetNamed and SetNamedOnTarget templates, which wrap a script function name in a
 * callback object, hand it to the control and drop their own reference. Attributes go through two
 * local helpers, one for each value type.
 */
#include "framework/lua/LuaHolder.h"

#include "scene/gui/lua/GUIBindings.h"

#include "scene/gui/GUIControl.h"
#include "scene/gui/lua/ActionSetters.h"

namespace {

using wf::GUIControl;

// The static type of the value selects the SetAttribute overload. A Lua number is narrowed to
// float here, so whole numbers are exact only up to 16777216: 16777217 is stored as 16777216.
void setNumberAttribute(GUIControl& control, const ph::string& name, float value)
{
    control.SetAttribute(name, value);
}

// Takes text as it is, even when it looks like a number: "5" in quotes comes here, a bare 5 goes
// to setNumberAttribute.
void setStringAttribute(GUIControl& control, const ph::string& name, const ph::string& value)
{
    control.SetAttribute(name, value);
}

}  // namespace

bool RegisterGUIControlBindings(lua_State* L)
{
    using namespace luabind;
    using namespace wf::gui;
    // Two base classes need the bases<> list, and both must be registered in this state
    // beforehand. A second def under the same name adds an overload: one argument after the
    // control reaches SetNamed, two reach SetNamedOnTarget.
    module(L)[
        class_<GUIControl, bases<wf::Element, pr::RenderClipper>, ph::Pointer<GUIControl>>("GUIControl")
            .def("SetRect", &GUIControl::SetRect)
            .def("GetRect", &GUIControl::GetRect)
            .def("GetTag", &GUIControl::GetTag)
            .def("SetTag", &GUIControl::SetTag)
            .property("tag", &GUIControl::GetTag, &GUIControl::SetTag)
            .def("GetAction", &GetCallback<GUIControl, &GUIControl::GetAction>)
            .def("GetRightAction", &GetCallback<GUIControl, &GUIControl::GetRightAction>)
            .def("SetAction", &SetNamed<GUIControl, &GUIControl::SetAction>)
            .def("SetAction", &SetNamedOnTarget<GUIControl, &GUIControl::SetAction>)
            .def("SetRightAction", &SetNamed<GUIControl, &GUIControl::SetRightAction>)
            .def("SetRightAction", &SetNamedOnTarget<GUIControl, &GUIControl::SetRightAction>)
            .def("SetActionIn", &SetNamed<GUIControl, &GUIControl::SetActionIn>)
            .def("SetActionIn", &SetNamedOnTarget<GUIControl, &GUIControl::SetActionIn>)
            .def("SetActionOut", &SetNamed<GUIControl, &GUIControl::SetActionOut>)
            .def("SetActionOut", &SetNamedOnTarget<GUIControl, &GUIControl::SetActionOut>)
            .def("IsEnabled", &GUIControl::IsEnabled)
            .def("SetEnabled", &GUIControl::SetEnabled)
            .property("enabled", &GUIControl::IsEnabled, &GUIControl::SetEnabled)
            .def("Enable", &GUIControl::Enable)
            .def("Disable", &GUIControl::Disable)
            .def("SetActionSound", &GUIControl::SetActionSound)
            .def("SetOverSound", &GUIControl::SetOverSound)
            // A number or a string: the Lua type picks the attribute map.
            .def("SetAttribute", &setNumberAttribute)
            .def("SetAttribute", &setStringAttribute)
            .def("GetKeyEquivalent", &GUIControl::GetKeyEquivalent)
            .def("SetKeyEquivalent", &GUIControl::SetKeyEquivalent)
            .property("keyEquivalent", &GUIControl::GetKeyEquivalent, &GUIControl::SetKeyEquivalent)
            .def("SetCursorName", &GUIControl::SetCursorName)
    ];
    return true;
}
