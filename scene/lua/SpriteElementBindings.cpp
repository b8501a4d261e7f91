/*
 * Gives Lua the scene element that shows an animation, with its blend colour, blend mode and hit
 * test setting. A script can construct one through the class, which keeps it in a ph::Pointer
 * holder, or call "CreateSprite", which leaves it to the autorelease pool. The picture itself is
 * set afterwards with "SetAnimation".
 */
#include "framework/lua/LuaHolder.h"

#include "scene/lua/SceneBindings.h"

#include "foundation/AutoreleasePool.h"
#include "render/Sprite.h"
#include "scene/SpriteElement.h"

namespace {

using wf::SpriteElement;

// Autoreleased: the tree or the script keeps it by adding it or calling "AddRef"
// before the current callback ends.
SpriteElement* createSprite()
{
    // Takes no picture or name, so a script still has to call "SetAnimation" on the result.
    return ph::Autorelease(new SpriteElement);
}

}  // namespace

bool RegisterSpriteElementBindings(lua_State* L)
{
    using namespace luabind;
    // "GetTexture" is a second name for "GetAnimation" and returns the same animation object, not
    // a texture. "Element" and "Animation" must be registered earlier, the first as the base and
    // the second for the values passed in and out.
    module(L)[
        class_<SpriteElement, wf::Element, ph::Pointer<SpriteElement>>("SpriteElement")
            .def(constructor<>())
            .def("GetAnimation", &SpriteElement::GetAnimation)
            .def("GetTexture", &SpriteElement::GetAnimation)
            .def("SetAnimation", &SpriteElement::SetAnimation)
            .def("GetBlendColor", &SpriteElement::GetBlendColor)
            .def("SetBlendColor", &SpriteElement::SetBlendColor)
            .property("blendColor", &SpriteElement::GetBlendColor, &SpriteElement::SetBlendColor)
            .def("GetBlendMode", &SpriteElement::GetBlendMode)
            .def("SetBlendMode", &SpriteElement::SetBlendMode)
            .property("blendMode", &SpriteElement::GetBlendMode, &SpriteElement::SetBlendMode)
            .def("GetHitTestBoundsOnly", &SpriteElement::GetHitTestBoundsOnly)
            .def("SetHitTestBoundsOnly", &SpriteElement::SetHitTestBoundsOnly)
            .property("hitTestBoundsOnly", &SpriteElement::GetHitTestBoundsOnly,
                      &SpriteElement::SetHitTestBoundsOnly),
        def("CreateSprite", &createSprite)
    ];
    return true;
}
