// Timers against a model of when each is due, over random timers (one-shot and
// cyclic, any time) made, re-armed, detached, moved, paused and killed between
// frames and from inside their own and each other's callbacks, at random steps.
//
// The normal run takes a few fixed seeds. Longer runs take the first seed, the
// number of seeds and the steps per seed from the command line or the
// environment:
//   timer_model_tests --seed=1 --seeds=500 --steps=5000
//   TIMER_MODEL_SEED=1 TIMER_MODEL_SEEDS=500 TIMER_MODEL_STEPS=5000 timer_model_tests
// A mismatch prints its seed and step, and the shortest sequence of steps that
// still shows it.
#include "app1/timers/Generator.h"
#include "app1/timers/Ops.h"
#include "app1/timers/World.h"
#include "foundation/AutoreleasePool.h"
#include "scene/diff/Reduce.h"
#include "support/LogCapture.h"
#include "support/RandomRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace timermodel;

using Outcome = test::RunOutcome<Op>;

struct Tally {
    long steps = 0, frames = 0, firings = 0;
    int made = 0;  // timers made in the largest run
};

Outcome explore(uint64_t seed, int steps, Tally& tally)
{
    Outcome run;
    World world;
    Generator generator(seed);
    for (int i = 0; i < steps && run.mismatch.empty(); ++i) {
        const Op op = generator.Next(world);
        run.steps.push_back(op);
        run.mismatch = world.Apply(op);
        ++tally.steps;
        if (op.what == Do::Frame)
            tally.frames += op.count;
    }
    tally.firings += world.Firings();
    tally.made = std::max(tally.made, world.IdLimit());
    return run;
}

// The first mismatch of a run of these steps; with a journal, the steps and
// what the callbacks did among them, for reading.
std::string replay(const std::vector<Op>& ops, std::string* journal = nullptr)
{
    World world;
    world.Journal(journal);
    for (const Op& op : ops) {
        if (journal)
            *journal += "  " + Describe(op) + "\n";
        std::string mismatch = world.Apply(op);
        if (!mismatch.empty())
            return mismatch;
    }
    return {};
}

// Cutting steps renumbers the timers the later steps make: a step that names
// a timer the shorter run does not have is dropped from it.
std::vector<Op> runnable(const std::vector<Op>& ops)
{
    std::vector<Op> kept;
    World world;
    for (Op op : ops) {
        if (op.what == Do::Make)
            op.timer = world.IdLimit();
        else if (op.what != Do::Frame && op.what != Do::PauseParent) {
            const std::vector<int> targets = world.Targets();
            if (std::find(targets.begin(), targets.end(), op.timer) == targets.end())
                continue;
        }
        kept.push_back(op);
        if (!world.Apply(op).empty())
            break;
    }
    return kept;
}

std::vector<Op> shortest(const std::vector<Op>& ops)
{
    return runnable(test::ShortestFailing(
        ops, [](const std::vector<Op>& candidate) { return !replay(runnable(candidate)).empty(); }));
}

TEST(TimerModel, FiringsComeWhenTheModelHasThemDue)
{
    const test::RunSettings s = test::ReadRunSettings("TIMER_MODEL", {1, 60, 2000});
    test::LogCapture quiet(-1);  // refused times are part of the mix
    ph::AutoreleasePool pool;
    Tally tally;
    const test::SeedsOutcome outcome = test::RunSeeds(
        s, [&](uint64_t seed) { return explore(seed, s.steps, tally); },
        [&](const std::vector<Op>& steps) {
            const std::vector<Op> reduced = shortest(steps);
            std::string journal;
            const std::string end = replay(reduced, &journal);
            return test::DescribeShortest(reduced.size(), journal, end, ", with the callbacks' changes");
        });
    std::printf("%s; %ld steps, %ld frames, %ld firings, up to %d timers made in one run, %.1f s\n",
                test::DescribeRun(s, outcome).c_str(), tally.steps, tally.frames, tally.firings, tally.made,
                outcome.seconds);
}

}  // namespace
