/*
 * Gives Lua the placement and look of a scene element: position, scale, angle, opacity, mouse
 * handling and links to other elements. Most names bind directly to member functions, and many
 * values can be used both as a property and through a getter and setter. Local helpers stand in
 * where a copy or one fixed signature is wanted. Sprite elements, GUI elements and controls build
 * on this class.
 */
#include "framework/lua/LuaHolder.h"

#include "scene/lua/SceneBindings.h"

#include "scene/Element.h"

namespace {

using wf::Element;

// By value: a reference would let a script write into the element behind its setter.
ph::Vector<float> getCenter(const Element& element)
{
    // Changing the point that a script has read alters only its copy. To move the element, the
    // script must assign the changed point back to "center", which goes through setCenter.
    return element.GetCenter();
}

// Replaces both coordinates in one call; the point type must be known to Lua before a script can
// pass one.
void setCenter(Element& element, const ph::Vector<float>& center)
{
    element.SetCenter(center);
}

// Both "SetScale" and the "scale" property use this one-argument form, so they cannot drift apart.
// "SetScaleXY" is the call that takes separate factors.
void setScale(Element& element, float scale)
{
    element.SetScale(scale);
}

}  // namespace

bool RegisterElementBindings(lua_State* L)
{
    using namespace luabind;
    // "CompositeObject" must be registered first, and this class before those that name Element as
    // a base. The property names are part of what scripts rely on: renaming one here breaks them
    // at run time, not at compile time.
    module(L)[
        class_<Element, wf::CompositeObject, ph::Pointer<Element>>("Element")
            .def("GetX", &Element::GetX)
            .def("SetX", &Element::SetX)
            .property("x", &Element::GetX, &Element::SetX)
            .property("center", &getCenter, &setCenter)
            .def("SetHotSpot", &Element::SetHotSpot)
            .def("GetY", &Element::GetY)
            .def("SetY", &Element::SetY)
            .property("y", &Element::GetY, &Element::SetY)
            .def("GetZ", &Element::GetZ)
            .def("SetZ", &Element::SetZ)
            .property("z", &Element::GetZ, &Element::SetZ)
            .def("SetXY", &Element::SetXY)
            .def("GetScale", &Element::GetScale)
            .def("SetScale", &setScale)
            .property("scale", &Element::GetScale, &setScale)
            .def("GetScaleX", &Element::GetScaleX)
            .def("SetScaleX", &Element::SetScaleX)
            .property("scaleX", &Element::GetScaleX, &Element::SetScaleX)
            .def("GetScaleY", &Element::GetScaleY)
            .def("SetScaleY", &Element::SetScaleY)
            .property("scaleY", &Element::GetScaleY, &Element::SetScaleY)
            .def("SetScaleXY", &Element::SetScaleXY)
            .def("GetAngle", &Element::GetAngle)
            .def("SetAngle", &Element::SetAngle)
            .property("angle", &Element::GetAngle, &Element::SetAngle)
            .def("GetTransparency", &Element::GetTransparency)
            .def("SetTransparency", &Element::SetTransparency)
            .property("transparency", &Element::GetTransparency, &Element::SetTransparency)
            .def("GetOpacity", &Element::GetOpacity)
            .def("SetOpacity", &Element::SetOpacity)
            .property("opacity", &Element::GetOpacity, &Element::SetOpacity)
            .def("GetIgnoresMouse", &Element::GetIgnoresMouse)
            .def("SetIgnoresMouse", &Element::SetIgnoresMouse)
            .property("ignoresMouse", &Element::GetIgnoresMouse, &Element::SetIgnoresMouse)
            .def("GetIgnoresParentOpacity", &Element::GetIgnoresParentOpacity)
            .def("SetIgnoresParentOpacity", &Element::SetIgnoresParentOpacity)
            .property("ignoresParentOpacity", &Element::GetIgnoresParentOpacity,
                      &Element::SetIgnoresParentOpacity)
            .def("LinkTo", &Element::LinkTo)
            .def("linkWithoutOffset", &Element::linkWithoutOffset)
    ];
    return true;
}
