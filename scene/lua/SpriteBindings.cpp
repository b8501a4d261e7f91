/*
 * Gives Lua the sprite class that "Animation" derives from. Small helpers adapt calls that do not
 * suit a script: the hot spot comes back through two pointers, and colours are written as text but
 * read as a number or as text.
 */
#include "framework/lua/LuaHolder.h"

#include "scene/lua/SceneBindings.h"

#include "foundation/StringUtils.h"
#include "render/Sprite.h"

namespace {

using pr::Sprite;

// GetHotSpot fills both coordinates at once, so each getter asks for the pair and returns its own
// half.
float getHotX(const Sprite& sprite)
{
    float x = 0, y = 0;
    sprite.GetHotSpot(&x, &y);
    return x;
}

float getHotY(const Sprite& sprite)
{
    float x = 0, y = 0;
    sprite.GetHotSpot(&x, &y);
    return y;
}

// Reads the colour at index 0 only; the other indices, if they differ, do not show.
uint32_t getColor(const Sprite& sprite)
{
    return sprite.GetColor(0);
}

// Text that does not read as a hexadecimal number gives transparent black.
void setColor(Sprite& sprite, const std::string& text)
{
    // The parse result is not checked, so this zero is the colour that unreadable text ends up
    // with.
    uint32_t value = 0;
    ph::parseHexColor(text, value);
    sprite.SetColor(value);
}

// The text counterpart of getColor, taken from the same index 0.
std::string getColorText(const Sprite& sprite)
{
    return ph::formatHexColor(sprite.GetColor(0));
}

}  // namespace

bool RegisterSpriteBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<Sprite, ph::RefCounter, ph::Pointer<Sprite>>("Sprite")
            .def("SetHotSpot", &Sprite::SetHotSpot)
            .def("SetBlendMode", &Sprite::SetBlendMode)
            .def("GetWidth", &Sprite::GetWidth)
            .def("GetHeight", &Sprite::GetHeight)
            .def("GetHotX", &getHotX)
            .def("GetHotY", &getHotY)
            .def("GetColor", &getColor)
            .def("SetColor", &setColor)
            // Reads a number, writes a hexadecimal text.
            .property("color", &getColor, &setColor)
            .def("GetColorStr", &getColorText)
            .def("generateAlphaTestCache", &Sprite::generateAlphaTestCache)
    ];
    return true;
}
