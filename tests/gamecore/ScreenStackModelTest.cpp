// The screen stack against a model of what it promises: seeded random pushes,
// pause-pushes, pops, unloads, clears, enters, leaves, fades and stops, done by
// the test or by any hook of a screen (Load, onEnter, onLeave, onUpdate), with
// screens pushed more than once and pushed again while they fade out; after
// every step the stack, each screen's link, flags, z order and fade, the root's
// children, and which hooks ran and which screens drew must agree.
//
// The normal run takes a few fixed seeds; long runs by hand:
//   gamecore_tests --gtest_filter='ScreenStackModel.*' --seed=1 --seeds=2000 --steps=3000
//   SCREEN_MODEL_SEED=1 SCREEN_MODEL_SEEDS=2000 SCREEN_MODEL_STEPS=3000 gamecore_tests ...
// A mismatch prints its seed and step, and the shortest sequence of steps that
// still shows it.
#include "gamecore/stackmodel/StackOps.h"
#include "gamecore/stackmodel/StackWorld.h"
#include "scene/diff/Rng.h"
#include "support/LogCapture.h"
#include "support/RandomRuns.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace stackmodel;

Action randomAction(scenediff::Rng& rng, bool inLoad)
{
    // Weights per Act, in its order; FailLoad only where a Load runs it.
    static const int weights[] = {14, 6, 6, 4, 7, 3, 7, 5, 10, 3, 2, 2, 0};
    int total = 0;
    for (int w : weights)
        total += w;
    if (inLoad && rng.Chance(20))
        return {Act::FailLoad, 0};
    int pick = rng.Below(total);
    int act = 0;
    while (pick >= weights[act])
        pick -= weights[act++];
    return {static_cast<Act>(act), rng.Below(StackWorld::kScreens)};
}

Op randomOp(scenediff::Rng& rng)
{
    Op op;
    const int roll = rng.Below(100);
    if (roll < 35)
        return op;  // a frame
    if (roll < 55) {
        op.kind = Op::Arm;
        op.armedScreen = rng.Below(StackWorld::kScreens);
        op.hook = static_cast<Hook>(rng.Below(kHooks));
        op.action = randomAction(rng, op.hook == Hook::Load);
        return op;
    }
    op.kind = Op::Do;
    op.action = randomAction(rng, false);
    return op;
}

test::RunOutcome<Op> explore(uint64_t seed, int steps, Tally& tally)
{
    test::RunOutcome<Op> run;
    StackWorld world(tally);
    scenediff::Rng rng(seed);
    for (int i = 0; i < steps && run.mismatch.empty(); ++i) {
        run.steps.push_back(randomOp(rng));
        run.mismatch = world.Apply(run.steps.back());
    }
    return run;
}

std::string replay(const std::vector<Op>& ops)
{
    Tally ignored;
    StackWorld world(ignored);
    for (const Op& op : ops) {
        const std::string mismatch = world.Apply(op);
        if (!mismatch.empty())
            return mismatch;
    }
    return {};
}

TEST(ScreenStackModel, StackScreensAndHooksFollowTheModel)
{
    const test::RunSettings runs = test::ReadRunSettings("SCREEN_MODEL", {1, 50, 1000});
    test::LogCapture quiet(-1);  // refused pushes and the stack's info lines are part of the mix
    Tally tally;
    const test::SeedsOutcome outcome = test::RunSeeds(
        runs, [&](uint64_t seed) { return explore(seed, runs.steps, tally); },
        [](const std::vector<Op>& steps) {
            const std::vector<Op> reduced =
                test::ShortestFailing(steps, [](const std::vector<Op>& candidate) { return !replay(candidate).empty(); });
            return test::DescribeShortest(reduced.size(), Describe(reduced), replay(reduced));
        });
    std::printf("%s, %.1f s\n", test::DescribeRun(runs, outcome).c_str(), outcome.seconds);
    std::printf("%ld frames, %ld pushes (%ld of a standing screen, %ld of a fading one, %ld of a stopped one, %ld of "
                "a destroyed one), %ld loads refused, %ld clears, %ld screens destroyed by their fade, stacks up to "
                "%zu deep; actions run by Load %ld, onEnter %ld, onLeave %ld, onUpdate %ld\n",
                tally.frames, tally.pushes, tally.pushedWhileStanding, tally.pushedWhileFading,
                tally.pushedWhileStopped, tally.pushedAfterDestroyed, tally.refusedLoads, tally.clears,
                tally.destroyedByFade, tally.deepest, tally.fromHook[0], tally.fromHook[1], tally.fromHook[2],
                tally.fromHook[3]);
}

}  // namespace
