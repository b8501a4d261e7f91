#include "framework/lua/LuaHolder.h"

#include "game/tasks/lua/TaskBindings.h"

#include "framework/ScriptInvocation.h"
#include "framework/lua/ScriptCall.h"
#include "game/core/EventDispatcher.h"
#include "game/tasks/Task.h"

#include <luabind/adopt_policy.hpp>
#include <luabind/make_function.hpp>
#include <luabind/wrapper_base.hpp>

namespace {

using gf::Task;

// (object, name) -> whether luabind would call a script's method for the hook
// `name` of the object: the lookup of luabind's own hook calls, which take the
// class's engine default when what they find is a bound function.
int findsScriptMethod(lua_State* L)
{
    lua_gettable(L, 1);
    lua_pushboolean(L, !luabind::detail::is_luabind_function(L, -1));
    return 1;
}

// Whether the hook `name` of a script object runs a method of its Lua class.
// Where that cannot be told (its Lua half is gone, the lookup fails) the answer
// is yes: the hook call then reports it.
bool runsScriptMethod(const luabind::wrap_base& self, const char* name)
{
    const luabind::weak_ref& ref = luabind::detail::wrap_access::ref(self);
    lua_State* L = ref.state();
    if (!L || !ScriptEngine::IsOpen())
        return true;
    bool script = true;
    wf::script::SafeCall(L, [&] {
        lua_pushcfunction(L, &findsScriptMethod);
        ref.get(L);
        if (lua_isnil(L, -1))
            return;
        lua_pushstring(L, name);
        if (wf::script::ProtectedCall(L, 2, 1))
            script = lua_toboolean(L, -1) != 0;
    });
    return script;
}

// The Lua half of a script task class: each hook calls the Lua method of the
// same name (the engine default when the class has none); a script error is
// logged and the tree goes on. A task whose class keeps the engine's subtask
// rule is not asked for it through Lua.
struct TaskWrapper : Task, luabind::wrap_base {
    explicit TaskWrapper(const ph::string& name) : Task(name) {}

    SubtaskRule GetSubtaskRule() const override
    {
        return runsScriptMethod(*this, "OnSubtaskChanges") ? SubtaskRule::kScript : SubtaskRule::kDefault;
    }

    void Evaluate() override { wf::script::CallHookValue(*this, "Evaluate"); }
    void OnSubtaskChanges() override { wf::script::CallHookValue(*this, "OnSubtaskChanges"); }
    void OnComplete() override { wf::script::CallHookValue(*this, "OnComplete"); }

    // How a hook's log line names the task.
    std::string DescribeForHooks() const { return "task \"" + std::string(GetName()) + "\""; }

    static void default_Evaluate(Task* self) { self->Task::Evaluate(); }
    static void default_OnSubtaskChanges(Task* self) { self->Task::OnSubtaskChanges(); }
    static void default_OnComplete(Task* self) { self->Task::OnComplete(); }
};

ph::string getName(const Task& task) { return task.GetName(); }

void setActionFunction(Task& task, const std::string& functionName) { task.SetOnCompleteAction(functionName); }

void setActionMethod(Task& task, const std::string& methodName, const luabind::object& target)
{
    ph::Pointer<Task::Action> action(new wf::ScriptNamedInvocationTargetArg<Task*>(methodName, wf::ToLuaRef(target)));
    action->Release();
    task.SetOnCompleteAction(action.get());
}

}  // namespace

bool RegisterTaskBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<Task, bases<gf::EventDispatcher, ph::RefCounter>, ph::Pointer<Task>, TaskWrapper>("Task")
            .def(constructor<const ph::string&>())
            .def("GetName", &getName)
            .def("SetName", &Task::SetName)
            .def("SetComplete", &Task::SetComplete)
            .def("IsComplete", &Task::IsComplete)
            .property("complete", &Task::IsComplete, &Task::SetComplete)
            .def("IsSubtasksComplete", &Task::IsSubtasksComplete)
            .def("IsTotalComplete", &Task::IsTotalComplete)
            .def("OnComplete", &Task::OnComplete, &TaskWrapper::default_OnComplete)
            .def("OnSubtaskChanges", &Task::OnSubtaskChanges, &TaskWrapper::default_OnSubtaskChanges)
            .def("Evaluate", &Task::Evaluate, &TaskWrapper::default_Evaluate)
            .def("GetParentTask", &Task::GetParentTask)
            .def("AddSubtask", &Task::AddSubtask, adopt(_2))
            .def("GetSubtasksNumber", &Task::GetSubtasksNumber)
            .def("GetSubtaskByIndex", &Task::GetSubtaskByIndex)
            .def("GetSubtaskByName", &Task::GetSubtaskByName)
            .def("SetOnCompleteAction", &setActionFunction)
            .def("SetOnCompleteAction", &setActionMethod)
    ];
    return true;
}
