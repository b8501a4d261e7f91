/*
 * Works out how a task tree should behave by plain recursion over a vector of records, with
 * indices as task ids and -1 for no parent. Apply turns an op into changes that can cascade:
 * completing a task runs its action, then its parent's rule, which may complete the parent in
 * turn. Actions and the noted hooks add lines to one trace, which TakeTrace hands over and
 * empties.
 */
#include "tasks/taskmodel/TaskModel.h"

#include <algorithm>

namespace taskmodel {

std::vector<std::string> TaskModel::TakeTrace()
{
    std::vector<std::string> taken;
    taken.swap(trace_);
    return taken;
}

int TaskModel::Depth(int id) const
{
    int depth = 0;
    for (int p = tasks_[id].parent; p >= 0; p = tasks_[p].parent)
        ++depth;
    return depth;
}

int TaskModel::make(Kind kind)
{
    // Growing the vector can move the records, so a reference into tasks_ must not be kept across
    // this call; Chain holds on to indices instead.
    tasks_.emplace_back();
    tasks_.back().kind = kind;
    return Count() - 1;
}

void TaskModel::Apply(const Op& op)
{
    switch (op.what) {
    case Op::New:
        make(op.kind);
        break;
    case Op::Chain: {
        int top = op.task;
        for (int i = 0; i < op.count; ++i) {
            const int next = make(ChainKind(op.pattern, i));
            addSubtask(top, next);
            top = next;
        }
        break;
    }
    case Op::Complete:
        setComplete(op.task, true);
        break;
    case Op::Reopen:
        setComplete(op.task, false);
        break;
    case Op::Add:
        addSubtask(op.task, op.other);
        break;
    case Op::Remove: {
        const std::vector<int>& subtasks = tasks_[op.task].subtasks;
        // The index wraps round, so 7 with three subtasks picks number 1; without subtasks the
        // modulo would divide by zero.
        if (!subtasks.empty())
            removeSubtask(op.task, subtasks[static_cast<size_t>(op.other) % subtasks.size()]);
        break;
    }
    case Op::SetAction:
        tasks_[op.task].hasAction = true;
        tasks_[op.task].effect = op.effect;
        tasks_[op.task].target = op.other;
        break;
    case Op::ClearAction:
        tasks_[op.task].hasAction = false;
        break;
    }
}

void TaskModel::setComplete(int t, bool flag)
{
    TaskState& task = tasks_[t];
    if (flag == task.complete)
        return;
    if (!flag) {
        task.complete = false;
        return;
    }
    // Stops a task whose own action, directly or through a rule, tries to complete it again.
    if (task.completing)
        return;
    if (task.hasAction) {
        tasks_[t].completing = true;
        runAction(t);
        tasks_[t].completing = false;
        if (tasks_[t].complete)
            return;
    }
    tasks_[t].complete = true;
    // The parent is read after the action, which may have detached the task. Its rule runs before
    // this task's own line, so with two KeepsRule tasks "t0 complete" is noted before its
    // subtask's "t1 complete".
    if (tasks_[t].parent >= 0)
        subtaskRule(tasks_[t].parent);
    if (tasks_[t].kind != Kind::Plain)
        trace_.push_back(TaskName(t) + " complete");
}

void TaskModel::subtaskRule(int t)
{
    if (tasks_[t].kind == Kind::OwnRule)
        trace_.push_back(TaskName(t) + " changes");
    const TaskState& task = tasks_[t];
    if (task.subtasks.empty())
        return;
    bool all = true;
    for (int s : task.subtasks)
        all = all && tasks_[s].complete;
    setComplete(t, all);
}

void TaskModel::addSubtask(int p, int c)
{
    if (c == p)
        return;
    // Refuses to adopt an ancestor, as the loops that follow parents up to the root would never
    // end in a cycle.
    for (int a = tasks_[p].parent; a >= 0; a = tasks_[a].parent) {
        if (a == c)
            return;
    }
    std::vector<int>& subtasks = tasks_[p].subtasks;
    if (std::find(subtasks.begin(), subtasks.end(), c) != subtasks.end())
        return;
    if (tasks_[c].parent >= 0)
        removeSubtask(tasks_[c].parent, c);
    tasks_[c].parent = p;
    tasks_[p].subtasks.push_back(c);
    subtaskRule(p);
}

void TaskModel::removeSubtask(int p, int c)
{
    std::vector<int>& subtasks = tasks_[p].subtasks;
    auto found = std::find(subtasks.begin(), subtasks.end(), c);
    if (found == subtasks.end())
        return;
    subtasks.erase(found);
    if (tasks_[c].parent == p)
        tasks_[c].parent = -1;
}

void TaskModel::runAction(int t)
{
    // A copy, because the effects below change the records, this task's parent among them.
    const TaskState task = tasks_[t];
    trace_.push_back(TaskName(t) + " action" + (task.complete ? " (complete)" : ""));
    switch (task.effect) {
    case Effect::None:
        break;
    case Effect::RemoveSelf:
        if (task.parent >= 0)
            removeSubtask(task.parent, t);
        break;
    case Effect::Complete:
        setComplete(task.target, true);
        break;
    case Effect::Reopen:
        setComplete(task.target, false);
        break;
    case Effect::Adopt:
        addSubtask(t, task.target);
        break;
    }
}

}  // namespace taskmodel
