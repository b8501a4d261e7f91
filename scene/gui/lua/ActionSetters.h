#pragma once
// The script forms of the GUI's action setters, shared by the "GUIElement" and
// "GUIControl" bindings. Each call replaces the callback with a new one.
#include "framework/lua/ScriptCall.h"

namespace wf {
namespace gui {

template <class T, auto Set>
void SetNamed(T& object, const luabind::object& name)
{
    InvocationArg<T*>* callback = NewScriptInvocationArg<T*>(name);
    (object.*Set)(callback);
    callback->Release();  // the object holds it now
}

template <class T, auto Set>
void SetNamedOnTarget(T& object, const luabind::object& name, const luabind::object& target)
{
    InvocationArg<T*>* callback = NewScriptInvocationArg<T*>(name, target);
    (object.*Set)(callback);
    callback->Release();
}

// The raw callback as a "RefCounter" (nil when none): its own class has no
// script name.
template <class T, auto Get>
ph::RefCounter* GetCallback(const T& object)
{
    return (object.*Get)();
}

}  // namespace gui
}  // namespace wf
