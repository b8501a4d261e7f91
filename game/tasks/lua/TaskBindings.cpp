#include "framework/lua/LuaHolder.h"

#include "game/tasks/lua/TaskBindings.h"

#include "framework/ScriptInvocation.h"
#include "framework/lua/ScriptCall.h"
#include "game/core/EventDispatcher.h"
#include "game/tasks/Task.h"

#include <luabind/adopt_policy.hpp>
#include <luabind/wrapper_base.hpp>

namespace {

using gf::Task;

// The Lua half of a script task class: each hook calls the Lua method of the
// same name (the engine default when the class has none); a script error is
// logged and the tree goes on.
struct TaskWrapper : Task, luabind::wrap_base {
    explicit TaskWrapper(const ph::string& name) : Task(name) {}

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
