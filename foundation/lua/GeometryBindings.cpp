#include "framework/lua/LuaHolder.h"

#include "foundation/lua/FoundationBindings.h"

#include "foundation/Geometry.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace {

using Point = ph::Vector<float>;
using Rect = ph::Rect_t<float>;

// A colour component: a Lua number, truncated; anything else counts as missing.
std::optional<int64_t> component(const luabind::object& table, const char* name)
{
    // rawget: a colour table is plain data, and a raising __index must not
    // unwind through this C++ frame.
    luabind::object value = luabind::rawget(table, name);
    if (luabind::type(value) != LUA_TNUMBER)
        return std::nullopt;
    const double number = luabind::object_cast<double>(value);
    if (!std::isfinite(number))
        return std::nullopt;
    // Out-of-range values keep their low 32 bits' meaning through the int64
    // range; beyond it the conversion would be undefined.
    const double clamped = std::fmax(-9.2e18, std::fmin(9.2e18, number));
    return static_cast<int64_t>(clamped);
}

uint32_t tableToDWORD(const luabind::object& table)
{
    if (luabind::type(table) != LUA_TTABLE)
        return 0xFFFFFFFFu;
    auto r = component(table, "r");
    auto g = component(table, "g");
    auto b = component(table, "b");
    auto a = component(table, "a");
    return ph::colorFromComponents(r, g, b, a);
}

bool testPointInRect(float x, float y, float rx, float ry, float width, float height)
{
    return Rect(rx, ry, width, height).contains(Point(x, y));
}

}  // namespace

bool RegisterGeometryBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<Point>("Point")
            .def(constructor<float, float>())
            .def_readwrite("x", &Point::x)
            .def_readwrite("y", &Point::y),
        class_<Rect>("Rect")
            .def_readwrite("origin", &Rect::origin)
            .def_readwrite("size", &Rect::size)
            .property("minX", &Rect::minX)
            .property("minY", &Rect::minY)
            .property("maxX", &Rect::maxX)
            .property("maxY", &Rect::maxY)
            .property("width", &Rect::width)
            .property("height", &Rect::height),
        def("TableToDWORD", &tableToDWORD),
        def("TestPointInRect", &testPointInRect)
    ];
    return true;
}
