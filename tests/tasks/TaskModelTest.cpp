// The task tree against a model of Task.h's rules: seeded random trees with
// chains thousands of tasks deep, tasks of three classes (plain, an own subtask
// rule, a derived class keeping the engine's), on-complete actions that take
// their task out of its tree, complete or reopen another task or adopt one,
// and random completions, reopenings, moves and removals. After every step the
// hooks and actions that ran, in order, and each task's flag, parent and
// subtasks must agree with the model.
//
// The normal run takes a few fixed seeds; long runs by hand:
//   tasks_tests --gtest_filter='TaskModel.*' --seed=1 --seeds=300 --steps=3000
//   TASK_MODEL_SEED=1 TASK_MODEL_SEEDS=300 TASK_MODEL_STEPS=3000 tasks_tests ...
// A mismatch prints its seed and step, and the shortest sequence of steps that
// still shows it.
#include "scene/diff/Rng.h"
#include "support/LogCapture.h"
#include "support/RandomRuns.h"
#include "tasks/taskmodel/TaskOps.h"
#include "tasks/taskmodel/TaskWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace taskmodel;

// Deepest a tree may grow: the model runs the rules as nested calls.
constexpr int kMaxDepth = 3000;
constexpr int kMaxChain = 600;

int height(const TaskModel& model, int task)
{
    int deepest = 0;
    std::vector<std::pair<int, int>> open{{task, 0}};
    while (!open.empty()) {
        const auto [t, d] = open.back();
        open.pop_back();
        deepest = std::max(deepest, d);
        for (int s : model.Task(t).subtasks)
            open.push_back({s, d + 1});
    }
    return deepest;
}

Op randomOp(scenediff::Rng& rng, const TaskModel& model)
{
    Op op;
    const int n = model.Count();
    if (n == 0)
        return op;  // a first task
    op.task = rng.Below(n);
    const int roll = rng.Below(100);
    if (roll < 5) {
        op.what = Op::New;
        op.kind = static_cast<Kind>(rng.Below(3));
    } else if (roll < 12) {
        op.what = Op::Chain;
        op.count = std::min(rng.Between(1, rng.Chance(30) ? kMaxChain : 8), kMaxDepth - model.Depth(op.task));
        op.pattern = static_cast<unsigned>(rng.Next());
        if (op.count < 1)
            op.what = Op::Reopen;
    } else if (roll < 42) {
        op.what = Op::Complete;
        // Mostly a task without subtasks, whose completion can climb.
        for (int tries = 0; tries < 8 && !model.Task(op.task).subtasks.empty() && rng.Chance(80); ++tries)
            op.task = rng.Below(n);
    } else if (roll < 50) {
        op.what = Op::Reopen;
    } else if (roll < 65) {
        op.what = Op::Add;
        op.other = rng.Chance(5) ? op.task : rng.Below(n);
        if (model.Depth(op.task) + 1 + height(model, op.other) > kMaxDepth)
            op.what = Op::Complete;
    } else if (roll < 73) {
        op.what = Op::Remove;
        op.other = rng.Below(1000);
    } else if (roll < 95) {
        op.what = Op::SetAction;
        op.effect = static_cast<Effect>(rng.Below(5));
        op.other = rng.Below(n);
    } else {
        op.what = Op::ClearAction;
    }
    return op;
}

struct Tally {
    long steps = 0, tasks = 0, completions = 0;
    int deepest = 0;
};

test::RunOutcome<Op> explore(uint64_t seed, int steps, Tally& tally)
{
    test::RunOutcome<Op> run;
    TaskWorld world;
    scenediff::Rng rng(seed);
    for (int i = 0; i < steps && run.mismatch.empty(); ++i) {
        run.steps.push_back(randomOp(rng, world.Model()));
        run.mismatch = world.Apply(run.steps.back());
        ++tally.steps;
    }
    const TaskModel& model = world.Model();
    tally.tasks += model.Count();
    for (int t = 0; t < model.Count(); ++t) {
        tally.completions += model.Task(t).complete;
        if (model.Task(t).subtasks.empty())
            tally.deepest = std::max(tally.deepest, model.Depth(t));
    }
    return run;
}

std::string replay(const std::vector<Op>& ops)
{
    TaskWorld world;
    for (const Op& op : ops) {
        // A step cut out of the sequence may leave one naming a task not made yet.
        if (op.what != Op::New && (op.task >= world.Model().Count() || op.other >= world.Model().Count()) &&
            !(op.what == Op::Remove && op.task < world.Model().Count()))
            continue;
        const std::string mismatch = world.Apply(op);
        if (!mismatch.empty())
            return mismatch;
    }
    return {};
}

TEST(TaskModel, TreesFollowTheRulesOfTaskH)
{
    const test::RunSettings runs = test::ReadRunSettings("TASK_MODEL", {1, 12, 300});
    test::LogCapture quiet(-1);  // refused cycles are part of the mix
    Tally tally;
    const test::SeedsOutcome outcome = test::RunSeeds(
        runs, [&](uint64_t seed) { return explore(seed, runs.steps, tally); },
        [](const std::vector<Op>& steps) {
            const std::vector<Op> reduced =
                test::ShortestFailing(steps, [](const std::vector<Op>& candidate) { return !replay(candidate).empty(); });
            return test::DescribeShortest(reduced.size(), Describe(reduced), replay(reduced));
        });
    std::printf("%s, %.1f s; %ld tasks made, %ld complete at the end, leaves up to %d deep\n",
                test::DescribeRun(runs, outcome).c_str(), outcome.seconds, tally.tasks, tally.completions,
                tally.deepest);
}

}  // namespace
