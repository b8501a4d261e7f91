/*
 * Gives Lua the text field: its text, editing limits, colours and font settings. "CreateTextField"
 * returns an autoreleased field, and the text is read through a helper that copies it. The button
 * binding relies on this class being registered, since its captions are handed to scripts as text
 * fields.
 */
#include "framework/lua/LuaHolder.h"

#include "scene/gui/lua/GUIBindings.h"

#include "foundation/AutoreleasePool.h"
#include "scene/gui/TextField.h"

namespace {

using wf::TextField;

// Returned as a raw pointer, so the script value adds no reference of its own; the field has to be
// given to a parent or retained before the pool lets go.
TextField* createTextField()
{
    return ph::Autorelease(new TextField);
}

// By value: a reference would let a script write past SetText.
ph::string getText(const TextField& field)
{
    // The copy is made on return, so a string that a script has already read does not change when
    // the field's text does.
    return field.GetText();
}

}  // namespace

bool RegisterTextFieldBindings(lua_State* L)
{
    using namespace luabind;
    // "text" and "GetText" both read through getText, and both ways of writing end in SetText. A
    // new way to reach the text should keep to that pair.
    module(L)[
        class_<TextField, wf::GUIControl, ph::Pointer<TextField>>("TextField")
            .def("GetRealStringHeight", &TextField::GetRealStringHeight)
            .def("SetColorAccept", &TextField::SetColorAccept)
            .def("SetColorDef", &TextField::SetColorDef)
            .def("GetText", &getText)
            .def("SetText", &TextField::SetText)
            .property("text", &getText, &TextField::SetText)
            .def("IsEditable", &TextField::IsEditable)
            .def("SetEditable", &TextField::SetEditable)
            .property("editable", &TextField::IsEditable, &TextField::SetEditable)
            .def("GetMaxLength", &TextField::GetMaxLength)
            .def("SetMaxLength", &TextField::SetMaxLength)
            .property("maxLength", &TextField::GetMaxLength, &TextField::SetMaxLength)
            .def("SetFontTracking", &TextField::SetFontTracking)
            .def("SetFontSpacing", &TextField::SetFontSpacing)
            .def("SetFontAngle", &TextField::SetFontAngle)
            .def("SetFontProportion", &TextField::SetFontProportion)
            .def("GetAcceptsSeparatorCharacters", &TextField::GetAcceptsSeparatorCharacters)
            .def("SetAcceptsSeparatorCharacters", &TextField::SetAcceptsSeparatorCharacters)
            .property("acceptsSeparatorCharacters", &TextField::GetAcceptsSeparatorCharacters,
                      &TextField::SetAcceptsSeparatorCharacters),
        def("CreateTextField", &createTextField)
    ];
    return true;
}
