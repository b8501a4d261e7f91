/*
 * Lets Lua scripts push, pop and clear the screens of a stack.
 */
#include "framework/lua/LuaHolder.h"

#include "game/core/lua/GameCoreBindings.h"

#include "game/core/Screen.h"
#include "game/core/ScreenStack.h"
#include "scene/Object.h"

#include <luabind/adopt_policy.hpp>

namespace {

using gf::ScreenStack;

// Picks the overload without an argument, so scripts can pop only the top screen.
void pop(ScreenStack& stack) { stack.Pop(); }

}  // namespace

bool RegisterScreenStackBindings(lua_State* L)
{
    using namespace luabind;
    // In adopt(_2) the stack itself is _1 and the screen _2, so pushing hands the screen's
    // ownership from Lua to C++.
    module(L)[
        class_<ScreenStack, ph::RefCounter, ph::Pointer<ScreenStack>>("ScreenStack")
            .def("Top", &ScreenStack::Top)
            .def("Pop", &pop)
            .def("Push", &ScreenStack::Push, adopt(_2))
            .def("PushPause", &ScreenStack::PushPause, adopt(_2))
            .def("Clear", &ScreenStack::Clear)
            .def("GetRoot", &ScreenStack::GetRoot)
            .def("stopAllScreens", &ScreenStack::stopAllScreens)
    ];
    return true;
}
