/*
 * Binds small reference-counted classes and helper functions to Lua, and lets C++ tests run script
 * text and read the results back through globals. RegisterAll has to come first; after it, Run
 * executes code in the engine's state, and Number and String fetch what that code stored. The
 * namespace variables are shared with the tests, which fill them before a script calls the
 * functions that use them.
 */
#include "framework/lua/LuaHolder.h"

#include "TestBindings.h"

#include "foundation/lua/FoundationBindings.h"
#include "framework/ScriptEngine.h"
#include "framework/lua/ScriptCall.h"

#include <luabind/adopt_policy.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace test {

int Widget::alive = 0;
ph::Pointer<wf::Invocation> held;
int heldCountInsideCallback = -1;
std::function<void()> nested;
std::function<void()> outer;

Widget::Widget(std::string name) : name_(std::move(name)) { ++alive; }
Widget::~Widget() { --alive; }

bool Widget::OnUpdate(float) 
{
    ++updates_;
    return true;
}

namespace {

// The Lua half of a scripted Widget: the hook falls back to false when the
// script fails or answers with a non-boolean.
struct WidgetWrapper : Widget, luabind::wrap_base {
    explicit WidgetWrapper(const std::string& name) : Widget(name) {}

    bool OnUpdate(float dt) override { return wf::script::CallBoolHook(*this, "OnUpdate", false, dt); }
    // The qualified call bypasses virtual dispatch; a plain self->OnUpdate(dt) would enter the
    // script override again and recurse.
    static bool default_OnUpdate(Widget* self, float dt) { return self->Widget::OnUpdate(dt); }
};

Widget* createWidget(const std::string& name) { return ph::Autorelease(new Widget(name)); }

int countOf(ph::RefCounter* object) { return object->GetCount(); }

void dropHeld()
{
    // Kept because held is null after the reset. The count is read through it afterwards, so
    // whoever runs the callback must hold a reference of its own; -1 means held was already empty.
    wf::Invocation* raw = held.get();
    held.reset();
    heldCountInsideCallback = raw ? raw->GetCount() : -1;
}

void runNested()
{
    if (nested)
        nested();
}

void runOuter()
{
    if (outer)
        outer();
}

}  // namespace

void RegisterAll(lua_State* L)
{
    // One flag for the whole process: later calls do nothing, whichever state they pass.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterRefCounterBindings(L);
    RegisterGeometryBindings(L);
    RegisterLogBindings(L);
    RegisterSplitStringBindings(L);

    using namespace luabind;
    module(L)[
        class_<Widget, ph::RefCounter, ph::Pointer<Widget>, WidgetWrapper>("Widget")
            .def(constructor<const std::string&>())
            .def("OnUpdate", &Widget::OnUpdate, &WidgetWrapper::default_OnUpdate)
            .def("GetName", &Widget::GetName)
            .def("Updates", &Widget::Updates)
            .def("GetCount", &countOf),
        class_<Owner, ph::RefCounter, ph::Pointer<Owner>>("Owner")
            .def(constructor<>())
            .def("Push", &Owner::Push, adopt(_2)),
        def("CreateWidget", &createWidget),
        def("CountOf", &countOf),
        def("DropHeld", &dropHeld),
        def("RunNested", &runNested),
        def("RunOuter", &runOuter)
    ];
}

void Run(const std::string& code)
{
    EXPECT_TRUE(ScriptEngine::DoString(code.c_str())) << code;
}

double Number(const std::string& name)
{
    lua_State* L = ScriptEngine::GetState();
    wf::script::StackGuard guard(L);
    lua_getglobal(L, name.c_str());
    // The exact type check matters, as lua_tonumber would also convert a string such as "2"; here
    // that gives NaN.
    return lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : std::nan("");
}

std::string String(const std::string& name)
{
    lua_State* L = ScriptEngine::GetState();
    wf::script::StackGuard guard(L);
    lua_getglobal(L, name.c_str());
    size_t length = 0;
    // lua_tolstring would turn a number into a string, so other types are ruled out first. The
    // length keeps embedded zero bytes.
    const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &length) : nullptr;
    return text ? std::string(text, length) : std::string();
}

int Top() { return lua_gettop(ScriptEngine::GetState()); }

}  // namespace test
