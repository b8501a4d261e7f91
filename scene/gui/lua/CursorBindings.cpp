#include "framework/lua/LuaHolder.h"

#include "scene/gui/lua/GUIBindings.h"

#include "render/Cursor.h"

namespace {

using wf::Cursor;

// By value: the name is the cursor's own.
ph::string getName(const Cursor& cursor)
{
    return cursor.GetName();
}

}  // namespace

bool RegisterCursorBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<Cursor, ph::Pointer<Cursor>>("Cursor")
            .def("GetAngle", &Cursor::GetAngle)
            .def("SetAngle", &Cursor::SetAngle)
            .property("angle", &Cursor::GetAngle, &Cursor::SetAngle)
            .def("GetName", &getName)
            .property("name", &getName)
            .def("GetAnimation", &Cursor::GetAnimation),
        // Autoreleased; nil for an empty name or a picture that does not load.
        def("CreateCursorByTextureName", &wf::CreateCursorByTextureName)
    ];
    return true;
}
