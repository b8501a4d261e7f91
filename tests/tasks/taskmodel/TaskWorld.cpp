/*
 * Drives real gf::Task trees and the model through the same ops and describes where they part.
 * Apply carries an op out on the engine, then on the model, and compare checks the call traces,
 * the number of tasks and then the tasks one by one. The two sides are matched by index, so both
 * must create their tasks in the same order. The task classes and the action write to one shared
 * trace, in the model's exact wording, because traces are compared as strings.
 */
#include "tasks/taskmodel/TaskWorld.h"

#include <sstream>

namespace taskmodel {
namespace {

using Trace = std::vector<std::string>;

// Notes its rule's calls (then applies the engine's rule) and its completion.
class OwnRuleTask : public gf::Task {
public:
    OwnRuleTask(const std::string& name, Trace& trace) : Task(name), trace_(trace) {}
    void OnSubtaskChanges() override
    {
        // Noted before the engine's rule runs, since that may complete this task and its ancestors
        // and add their lines; the model uses the same order.
        trace_.push_back(GetName() + " changes");
        Task::OnSubtaskChanges();
    }
    void OnComplete() override { trace_.push_back(GetName() + " complete"); }

private:
    Trace& trace_;
};

// A class of its own that keeps the engine's rule, and says so; notes its completion.
class KeepsRuleTask : public gf::Task {
public:
    KeepsRuleTask(const std::string& name, Trace& trace) : Task(name), trace_(trace) {}
    SubtaskRule GetSubtaskRule() const override { return SubtaskRule::kDefault; }
    void OnComplete() override { trace_.push_back(GetName() + " complete"); }

private:
    Trace& trace_;
};

// Notes its call (and whether the task already reads complete), then does its effect.
class EffectAction : public gf::Task::Action {
public:
    EffectAction(Effect effect, gf::Task* target, Trace& trace) : effect_(effect), target_(target), trace_(trace) {}
    void Invoke(gf::Task* task) override
    {
        trace_.push_back(task->GetName() + " action" + (task->IsComplete() ? " (complete)" : ""));
        switch (effect_) {
        case Effect::None:
            break;
        case Effect::RemoveSelf:
            if (gf::Task* parent = task->GetParentTask())
                parent->RemoveSubtask(task);
            break;
        case Effect::Complete:
            target_->SetComplete(true);
            break;
        case Effect::Reopen:
            target_->SetComplete(false);
            break;
        case Effect::Adopt:
            task->AddSubtask(target_);
            break;
        }
    }

private:
    Effect effect_;
    gf::Task* target_;  // the world holds every task
    Trace& trace_;
};

std::string join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : " | ") + line;
    return "[" + text + "]";
}

}  // namespace

TaskWorld::TaskWorld() = default;

TaskWorld::~TaskWorld()
{
    // The tasks' actions point at other tasks: none may run from here on.
    for (ph::Pointer<gf::Task>& task : tasks_)
        task->SetOnCompleteAction(static_cast<gf::Task::Action*>(nullptr));
    ph::AutoreleasePool pool;
    // Emptied by hand because trace_ is declared after tasks_ and would otherwise be destroyed
    // first, while the tasks still refer to it.
    tasks_.clear();
}

gf::Task* TaskWorld::make(Kind kind)
{
    // The size before the insertion is the new task's index, so name, index and model id agree:
    // the first task is t0.
    const std::string name = TaskName(static_cast<int>(tasks_.size()));
    gf::Task* task = kind == Kind::OwnRule     ? new OwnRuleTask(name, trace_)
                     : kind == Kind::KeepsRule ? new KeepsRuleTask(name, trace_)
                                               : new gf::Task(name);
    tasks_.emplace_back(task);
    // Gives up the creator's reference, leaving tasks_ as the owner. It has to follow
    // emplace_back, or the task could be gone before the pointer holds it.
    task->Release();
    return task;
}

void TaskWorld::apply(const Op& op)
{
    ph::AutoreleasePool pool;
    // New acts on no existing task, and tasks_ may still be empty then, so it must not be indexed.
    gf::Task* task = op.what == Op::New ? nullptr : tasks_[op.task].get();
    switch (op.what) {
    case Op::New:
        make(op.kind);
        break;
    case Op::Chain:
        for (int i = 0; i < op.count; ++i) {
            // Kinds come from the same pattern and position as in the model, so both chains are
            // made alike.
            gf::Task* next = make(ChainKind(op.pattern, i));
            task->AddSubtask(next);
            task = next;
        }
        break;
    case Op::Complete:
        task->SetComplete(true);
        break;
    case Op::Reopen:
        task->SetComplete(false);
        break;
    case Op::Add:
        task->AddSubtask(tasks_[op.other].get());
        break;
    case Op::Remove:
        // Wraps the index just as the model does, so both sides remove the same subtask; a task
        // with none is left alone.
        if (unsigned n = task->GetSubtasksNumber())
            task->RemoveSubtask(task->GetSubtaskByIndex(static_cast<unsigned>(op.other) % n));
        break;
    case Op::SetAction: {
        ph::Pointer<gf::Task::Action> action(new EffectAction(op.effect, tasks_[op.other].get(), trace_));
        action->Release();
        task->SetOnCompleteAction(action.get());
        break;
    }
    case Op::ClearAction:
        task->SetOnCompleteAction(static_cast<gf::Task::Action*>(nullptr));
        break;
    }
}

std::string TaskWorld::Apply(const Op& op)
{
    apply(op);
    model_.Apply(op);
    return compare();
}

std::string TaskWorld::compare()
{
    std::ostringstream out;
    const std::vector<std::string> expected = model_.TakeTrace();
    if (trace_ != expected)
        out << "calls " << join(trace_) << ", the model's " << join(expected) << "; ";
    // Cleared after each step, as the model's trace was by TakeTrace, so that the next comparison
    // covers one op only.
    trace_.clear();
    // Has to come before the loop, which uses the model's ids as indices into tasks_ and the other
    // way round.
    if (static_cast<int>(tasks_.size()) != model_.Count())
        return out.str() + "not as many tasks as the model's";
    // The first task that differs is enough to show the fault.
    for (size_t i = 0; i < tasks_.size(); ++i) {
        const gf::Task& task = *tasks_[i];
        const TaskState& m = model_.Task(static_cast<int>(i));
        const gf::Task* parent = m.parent >= 0 ? tasks_[static_cast<size_t>(m.parent)].get() : nullptr;
        bool same = task.IsComplete() == m.complete && task.GetParentTask() == parent &&
                    task.GetSubtasksNumber() == m.subtasks.size();
        // Runs only if the numbers of subtasks already agree, which keeps k in range on both
        // sides; the order of the subtasks counts as well.
        for (unsigned k = 0; same && k < m.subtasks.size(); ++k)
            same = task.GetSubtaskByIndex(k) == tasks_[static_cast<size_t>(m.subtasks[k])].get();
        if (same)
            continue;
        const gf::Task* actual = task.GetParentTask();
        out << task.GetName() << ": complete " << task.IsComplete() << ", parent "
            << (actual ? std::string(actual->GetName()) : "none") << ", " << task.GetSubtasksNumber()
            << " subtasks; the model's complete " << m.complete << ", parent "
            << (m.parent >= 0 ? TaskName(m.parent) : "none") << ", " << m.subtasks.size() << " subtasks";
        break;
    }
    return out.str();
}

}  // namespace taskmodel
