#include "framework/lua/LuaHolder.h"

#include "scene/lua/SceneBindings.h"

#include "scene/CompositeObject.h"

bool RegisterCompositeObjectBindings(lua_State* L)
{
    using namespace luabind;
    using wf::CompositeObject;
    // "Add" and "Remove" reach the virtual operations; nil arrives as a null
    // object, which the composite refuses with a log line.
    module(L)[
        class_<CompositeObject, wf::Object, ph::Pointer<CompositeObject>>("CompositeObject")
            .def("Add", &CompositeObject::Add)
            .def("Remove", &CompositeObject::Remove)
            .def("GetChildByName", &CompositeObject::GetChildByName)
    ];
    return true;
}
