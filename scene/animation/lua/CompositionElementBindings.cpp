#include "framework/lua/LuaHolder.h"

#include "scene/animation/lua/CompositionBindings.h"

#include "foundation/AutoreleasePool.h"
#include "render/Sprite.h"
#include "scene/animation/Animator.h"
#include "scene/animation/CompositionElement.h"

namespace {

using wf::CompositionElement;

// The picture from the texture cache; the element holds its only reference and
// the element itself is autoreleased.
CompositionElement* createCompositionElement(const std::string& textureName)
{
    auto* animation = new pr::Animation(textureName);
    auto* element = new CompositionElement(animation);
    animation->Release();
    return ph::Autorelease(element);
}

// Kept for the scripts that call it; links are made with RegisterParentInfo.
void setParentElement(CompositionElement&, CompositionElement*) {}

}  // namespace

bool RegisterCompositionElementBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<CompositionElement, wf::SpriteElement, ph::Pointer<CompositionElement>>("CompositionElement")
            .def("GetTexture", &CompositionElement::GetAnimation)
            .def("GetEffector", &CompositionElement::GetEffector)
            .def("SetParentElement", &setParentElement),
        def("CreateCompositionElement", &createCompositionElement)
    ];
    return true;
}
