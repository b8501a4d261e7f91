#include "game/tasks/Task.h"

#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "framework/ScriptInvocation.h"

#include <algorithm>

namespace gf {

Task::Task(const ph::string& name) : name_(name)
{
    PH_LOG(2) << "+++++ created Task [0x" << ph::formatAddress(this) << "] {" << name_ << "}";
}

Task::~Task()
{
    PH_LOG(2) << "----- deleted Task [0x" << ph::formatAddress(this) << "] {" << name_ << "}";
    onCompleteAction_.reset();
    // Subtasks that live on elsewhere become roots.
    for (ph::Pointer<Task>& subtask : subtasks_) {
        if (subtask->parent_ == this)
            subtask->parent_ = nullptr;
    }
    subtasks_.clear();
    removeAllEventListeners();
}

void Task::OnSubtaskChanges()
{
    if (subtasks_.empty())
        return;
    ApplyComplete(IsSubtasksComplete());
}

void Task::OnComplete() { PH_LOG(2) << "I'm " << name_ << " complette."; }

void Task::SetComplete(bool flag)
{
    if (flag == complete_)
        return;
    if (!flag) {
        complete_ = false;
        return;
    }
    // Scripts run below and may take this task out of its tree, dropping the
    // last reference while it is still completing.
    // An action that completes its own task again would start over for ever.
    if (completing_)
        return;
    ph::Pointer<Task> keep(this);
    if (onCompleteAction_) {
        completing_ = true;
        ph::Pointer<Action> action = onCompleteAction_;
        action->Invoke(this);
        completing_ = false;
        if (complete_)
            return;
    }
    complete_ = true;
    if (Task* parent = parent_) {
        ph::Pointer<Task> holdParent(parent);
        parent->OnSubtaskChanges();
    }
    OnComplete();
}

bool Task::IsSubtasksComplete() const
{
    for (const ph::Pointer<Task>& subtask : subtasks_) {
        if (!subtask->IsComplete())
            return false;
    }
    return true;
}

void Task::AddSubtask(Task* task)
{
    if (!task || task == this)
        return;
    for (const Task* ancestor = parent_; ancestor; ancestor = ancestor->parent_) {
        if (ancestor == task) {
            PH_LOG(0) << "Task " << name_ << ": " << task->GetName() << " is one of its parents, not added";
            return;
        }
    }
    if (std::find(subtasks_.begin(), subtasks_.end(), task) != subtasks_.end())
        return;
    // The old parent's entry may be the last reference.
    ph::Pointer<Task> keep(task);
    if (Task* old = task->parent_)
        old->RemoveSubtask(task);
    task->parent_ = this;
    subtasks_.push_back(keep);
    ph::Pointer<Task> self(this);
    OnSubtaskChanges();
}

void Task::RemoveSubtask(Task* task)
{
    auto found = std::find(subtasks_.begin(), subtasks_.end(), task);
    if (found == subtasks_.end())
        return;
    ph::Pointer<Task> removed = *found;
    subtasks_.erase(found);
    if (removed->parent_ == this)
        removed->parent_ = nullptr;
}

Task* Task::GetSubtaskByIndex(unsigned index) const
{
    return index < subtasks_.size() ? subtasks_[index].get() : nullptr;
}

Task* Task::GetSubtaskByName(const ph::string& name) const
{
    for (const ph::Pointer<Task>& subtask : subtasks_) {
        if (subtask->GetName() == name)
            return subtask.get();
    }
    return nullptr;
}

void Task::SetOnCompleteAction(const ph::string& functionName)
{
    Action* action = new wf::ScriptNamedInvocationArg<Task*>(functionName);
    onCompleteAction_ = action;
    action->Release();
}

void Task::SetOnCompleteAction(Action* action) { onCompleteAction_ = action; }

}  // namespace gf
