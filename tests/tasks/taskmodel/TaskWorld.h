#pragma once
// The engine's side of the task tree's randomized test: every task ever made
// (held to the end), next to the model; each step is applied to both, and the
// hooks and actions that ran (plain tasks' OnComplete aside), each task's
// flag, parent and subtasks are then compared.
#include "foundation/AutoreleasePool.h"
#include "foundation/Pointer.h"
#include "game/tasks/Task.h"
#include "tasks/taskmodel/TaskModel.h"
#include "tasks/taskmodel/TaskOps.h"

#include <string>
#include <vector>

namespace taskmodel {

class TaskWorld {
public:
    TaskWorld();
    ~TaskWorld();

    // Applies the step to the engine and the model; empty when they agree,
    // else what differs.
    std::string Apply(const Op& op);
    const TaskModel& Model() const { return model_; }

private:
    gf::Task* make(Kind kind);
    void apply(const Op& op);
    std::string compare();

    ph::AutoreleasePool pool_;
    std::vector<ph::Pointer<gf::Task>> tasks_;
    TaskModel model_;
    std::vector<std::string> trace_;
};

}  // namespace taskmodel
