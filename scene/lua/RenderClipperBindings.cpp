/*
 * Gives Lua the clipping rectangle calls that "GUIControl" inherits as its second base.
 */
#include "framework/lua/LuaHolder.h"

#include "scene/lua/SceneBindings.h"

#include "foundation/Log.h"
#include "render/RenderContext.h"

namespace {

void assignClippingRect(pr::RenderClipper& clipper, const pr::RenderClipper* other)
{
    // Lua's nil arrives as a null pointer; returning here avoids dereferencing it and leaves the
    // current rectangle as it was.
    if (!other) {
        PH_LOG(0) << "AssignClippingRect: nil is not a clipper";
        return;
    }
    clipper.AssignClippingRect(*other);
}

}  // namespace

bool RegisterRenderClipperBindings(lua_State* L)
{
    using namespace luabind;
    // No ph::Pointer holder is named, because a clipper has no reference count.
    module(L)[
        class_<pr::RenderClipper>("RenderClipper")
            .def("SetClippingRect", &pr::RenderClipper::SetClippingRect)
            .def("ResetClippingRect", &pr::RenderClipper::ResetClippingRect)
            .def("AssignClippingRect", &assignClippingRect)
    ];
    return true;
}
