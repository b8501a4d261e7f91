/*
 * Gives Lua a scrolling control whose content is another object set by the script.
 * "CreateScrollView" supplies the view; the script then sets its content and moves it with
 * "ScrollTo". The content and the scroll step can each be reached as a property or by a getter and
 * setter pair, both using the same members.
 */
#include "framework/lua/LuaHolder.h"

#include "scene/gui/lua/GUIBindings.h"

#include "foundation/AutoreleasePool.h"
#include "scene/gui/ListView.h"

namespace {

using wf::ScrollView;

// Autoreleased: a parent or the script keeps it before the callback ends.
ScrollView* createScrollView()
{
    return ph::Autorelease(new ScrollView);
}

}  // namespace

bool RegisterScrollViewBindings(lua_State* L)
{
    using namespace luabind;
    // Nothing is registered until the brackets are applied to the module, so the class and the
    // function enter Lua's global names together here.
    module(L)[
        class_<ScrollView, wf::GUIControl, ph::Pointer<ScrollView>>("ScrollView")
            .def("GetContentView", &ScrollView::GetContentView)
            .def("SetContentView", &ScrollView::SetContentView)
            .property("contentView", &ScrollView::GetContentView, &ScrollView::SetContentView)
            .def("GetScrollStep", &ScrollView::GetScrollStep)
            .def("SetScrollStep", &ScrollView::SetScrollStep)
            .property("scrollStep", &ScrollView::GetScrollStep, &ScrollView::SetScrollStep)
            .def("ScrollTo", &ScrollView::ScrollTo),
        def("CreateScrollView", &createScrollView)
    ];
    return true;
}
