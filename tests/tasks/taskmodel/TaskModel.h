#pragma once
// What Task.h promises, written as the plain recursive rules: the on-complete
// action (the task still incomplete), the flag, the parent's rule, then
// OnComplete; the engine's rule completes or quietly reopens a task from its
// subtasks. The randomized test runs the engine and this model side by side.
#include "tasks/taskmodel/TaskOps.h"

#include <string>
#include <vector>

namespace taskmodel {

struct TaskState {
    Kind kind = Kind::Plain;
    int parent = -1;
    std::vector<int> subtasks;
    bool complete = false;
    bool completing = false;
    bool hasAction = false;
    Effect effect = Effect::None;
    int target = 0;
};

class TaskModel {
public:
    void Apply(const Op& op);
    int Count() const { return static_cast<int>(tasks_.size()); }
    const TaskState& Task(int id) const { return tasks_[id]; }
    // Depth below the root of its tree (0 for a root).
    int Depth(int id) const;
    // The calls of the hooks (OnComplete of all but plain tasks) and actions
    // since the last call, in order.
    std::vector<std::string> TakeTrace();

private:
    int make(Kind kind);
    void setComplete(int task, bool flag);
    void subtaskRule(int task);
    void addSubtask(int parent, int child);
    void removeSubtask(int parent, int child);
    void runAction(int task);

    std::vector<TaskState> tasks_;
    std::vector<std::string> trace_;
};

}  // namespace taskmodel
