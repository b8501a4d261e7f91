#include "game/tasks/Task.h"

#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "framework/ScriptInvocation.h"

#include <algorithm>
#include <typeinfo>
#include <utility>
#include <vector>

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
    // Released here, the subtasks of a chain would die one destructor inside
    // the next; the outermost destructor releases them all in a loop.
    static std::vector<ph::Pointer<Task>>* releasing = nullptr;
    if (releasing) {
        for (ph::Pointer<Task>& subtask : subtasks_)
            releasing->push_back(std::move(subtask));
        subtasks_.clear();
    } else {
        std::vector<ph::Pointer<Task>> pending;
        pending.swap(subtasks_);
        releasing = &pending;
        while (!pending.empty()) {
            ph::Pointer<Task> next = std::move(pending.back());
            pending.pop_back();
            next.reset();
        }
        releasing = nullptr;
    }
    removeAllEventListeners();
}

void Task::OnSubtaskChanges()
{
    if (subtasks_.empty())
        return;
    ApplyComplete(IsSubtasksComplete());
}

void Task::OnComplete() { PH_LOG(2) << "I'm " << name_ << " complette."; }

bool Task::completeItself()
{
    // An action that completes its own task again would start over for ever.
    if (complete_ || completing_)
        return false;
    if (onCompleteAction_) {
        completing_ = true;
        ph::Pointer<Action> action = onCompleteAction_;
        action->Invoke(this);
        completing_ = false;
        if (complete_)
            return false;
    }
    complete_ = true;
    return true;
}

void Task::SetComplete(bool flag)
{
    if (flag == complete_)
        return;
    if (!flag) {
        complete_ = false;
        return;
    }
    // Each task that completes here runs its action and sets its flag, then its
    // parent's rule runs: the default one by going round this loop once more
    // with the parent, an own one through OnSubtaskChanges. The OnComplete
    // hooks come last, the highest task first, the order nested calls give.
    // The holds keep the tasks alive through scripts that take them out of the
    // tree.
    std::vector<ph::Pointer<Task>> completed;
    ph::Pointer<Task> task(this);
    while (task && task->completeItself()) {
        completed.push_back(task);
        ph::Pointer<Task> parent(task->parent_);
        task.reset();
        if (!parent)
            break;
        const SubtaskRule rule = parent->GetSubtaskRule();
        if (rule != SubtaskRule::kDefault) {
            parent->runSubtaskRule(rule);
            break;
        }
        if (parent->subtasks_.empty())
            break;
        if (!parent->IsSubtasksComplete())
            parent->complete_ = false;  // reopened quietly, as SetComplete(false)
        else if (!parent->complete_)
            task = std::move(parent);
    }
    for (auto it = completed.rbegin(); it != completed.rend(); ++it)
        (*it)->OnComplete();
}

Task::SubtaskRule Task::GetSubtaskRule() const
{
    return typeid(*this) == typeid(Task) ? SubtaskRule::kDefault : SubtaskRule::kOwn;
}

void Task::runSubtaskRule(SubtaskRule rule)
{
    switch (rule) {
    case SubtaskRule::kDefault:
        Task::OnSubtaskChanges();
        break;
    case SubtaskRule::kOwn: {
        ph::Pointer<Task> keep(this);
        OnSubtaskChanges();
        break;
    }
    case SubtaskRule::kScript:
        runScriptSubtaskRule();
        break;
    }
}

void Task::runScriptSubtaskRule()
{
    static int running = 0;
    if (running >= kMaxNestedSubtaskRules) {
        PH_LOG(0) << "Task " << name_ << ": its script's OnSubtaskChanges is not run: " << running
                  << " script subtask rules already run one inside another, the most there may be "
                     "(kMaxNestedSubtaskRules, for Lua's C stack); the task stays "
                  << (complete_ ? "complete" : "incomplete");
        return;
    }
    struct Depth {
        Depth() { ++running; }
        ~Depth() { --running; }
    } depth;
    ph::Pointer<Task> keep(this);
    OnSubtaskChanges();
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
    // Only a task with subtasks can be one of this task's parents: a chain built
    // from its root down is not walked up again at every step.
    for (const Task* ancestor = task->subtasks_.empty() ? nullptr : parent_; ancestor; ancestor = ancestor->parent_) {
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
    runSubtaskRule(GetSubtaskRule());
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
