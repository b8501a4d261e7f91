/*
 * Gives Lua the list control: filling it, choosing a line by text, by value or by position, and
 * setting how the selection looks. "CreateListView" makes an empty-argument list that starts out
 * owned by the autorelease pool. Selection by text and by value share one script name and are told
 * apart by the helpers' parameter types.
 */
#include "framework/lua/LuaHolder.h"

#include "scene/gui/lua/GUIBindings.h"

#include "foundation/AutoreleasePool.h"
#include "render/Sprite.h"
#include "scene/gui/ListView.h"

namespace {

using wf::ListView;

// The script value made from this raw pointer does not own the list; a parent or an "AddRef" has
// to keep it.
ListView* createListView()
{
    return ph::Autorelease(new ListView);
}

void selectByText(ListView& list, const ph::string& text)
{
    list.SelectItem(text);
}

// A bare 3 is looked up as a value here, while "3" in quotes goes to selectByText.
void selectByValue(ListView& list, int32_t value)
{
    list.SelectItem(value);
}

}  // namespace

bool RegisterListViewBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<ListView, wf::GUIControl, ph::Pointer<ListView>>("ListView")
            .def("AddItem", &ListView::AddItem)
            .def("RemoveAllItems", &ListView::RemoveAllItems)
            // A string or a number: the Lua type picks the form.
            .def("SelectItem", &selectByText)
            .def("SelectItem", &selectByValue)
            .def("GetSelectedItem", &ListView::GetSelectedItem)
            .def("SetSelectionColor", &ListView::SetSelectionColor)
            .def("GetSelectedPos", &ListView::GetSelectedPos)
            .def("SetSelectedPos", &ListView::SetSelectedPos)
            .property("selectedPos", &ListView::GetSelectedPos, &ListView::SetSelectedPos)
            .def("GetSelectionAnimation", &ListView::GetSelectionAnimation)
            .def("SetSelectionAnimation", &ListView::SetSelectionAnimation)
            .def("SetLineHeight", &ListView::SetLineHeight),
        def("CreateListView", &createListView)
    ];
    return true;
}
