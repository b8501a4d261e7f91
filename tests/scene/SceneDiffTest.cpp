// The scene's kept values against values computed from scratch, over random
// trees and random changes of every kind the scene offers, its labels (text,
// fonts, alignments, scales, angles, links), the game's other widgets and the
// engine's controls included: after each frame, a label is hit exactly on the
// box of the glyphs and background it drew, and both are where its layout from
// scratch (the font's own drawing of its settings) puts them.
//
// The normal run takes a few fixed seeds. Longer runs take the first seed, the
// number of seeds and the steps per seed from the command line or the
// environment:
//   scene_diff_tests --seed=1 --seeds=500 --steps=5000
//   SCENE_DIFF_SEED=1 SCENE_DIFF_SEEDS=500 SCENE_DIFF_STEPS=5000 scene_diff_tests
// A mismatch prints its seed and step, and the shortest sequence of steps that
// still shows it.
#include "scene/diff/Generator.h"
#include "scene/diff/Ops.h"
#include "scene/diff/Reduce.h"
#include "scene/diff/Reference.h"
#include "scene/diff/World.h"
#include "support/LogCapture.h"
#include "support/RandomRuns.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace scenediff;

using Outcome = test::RunOutcome<Op>;

struct Tally {
    long steps = 0, frames = 0, repeats = 0;
    int largest = 0;  // nodes alive at once
};

// The steps of one seed, each applied as it is made, up to the first mismatch;
// a last frame looks at what the last steps changed.
Outcome explore(uint64_t seed, int steps, Tally& tally)
{
    Outcome run;
    World world;
    Generator generator(seed);
    for (int i = 0; i <= steps && run.mismatch.empty(); ++i) {
        Op op = generator.Next(world);
        if (i == steps) {
            op = Op();
            op.n = 1;
        }
        run.steps.push_back(op);
        run.mismatch = world.Apply(op);
        ++tally.steps;
        if (op.what == Do::Frame)
            tally.frames += op.count;
        int alive = 0;
        for (int id = 1; id < world.IdLimit(); ++id)
            alive += world.Object(id) != nullptr;
        tally.largest = std::max(tally.largest, alive);
    }
    tally.repeats += world.RepeatedFrameIds();
    return run;
}

std::string replay(const std::vector<Op>& ops)
{
    World world;
    for (const Op& op : ops) {
        std::string mismatch = world.Apply(op);
        if (!mismatch.empty())
            return mismatch;
    }
    return {};
}

// The steps as they acted, for reading: one that named a node that was not
// there (its making was cut, or it died) says what it did instead.
std::vector<Op> asApplied(std::vector<Op> ops)
{
    World world;
    for (Op& op : ops) {
        if ((op.what == Do::Make || op.what == Do::Link) && op.b >= 0 && !world.Object(op.b))
            op.b = -1;
        world.Apply(op);
    }
    return ops;
}

// The shortest failing sequence delta debugging finds within a minute.
std::vector<Op> shortest(const std::vector<Op>& ops)
{
    return asApplied(test::ShortestFailing(ops, [](const std::vector<Op>& candidate) { return !replay(candidate).empty(); }));
}

TEST(SceneDifferential, KeptValuesEqualValuesFromScratch)
{
    const test::RunSettings s = test::ReadRunSettings("SCENE_DIFF", {1, 60, 2500});
    test::LogCapture quiet(-1);  // refused links and insertions are part of the mix
    Tally tally;
    const test::SeedsOutcome outcome = test::RunSeeds(
        s, [&](uint64_t seed) { return explore(seed, s.steps, tally); },
        [&](const std::vector<Op>& steps) {
            const std::vector<Op> reduced = shortest(steps);
            return test::DescribeShortest(reduced.size(), Describe(reduced), replay(reduced));
        });
    std::printf("%s; %ld steps, %ld frames (%ld of them with a number not above the last one's), up to %d nodes "
                "alive, %.1f s\n",
                test::DescribeRun(s, outcome).c_str(), tally.steps, tally.frames, tally.repeats, tally.largest,
                outcome.seconds);
    const CheckCounts& c = Counts();
    std::printf("compared: %ld global opacities, %ld global transforms, %ld sprites' corners and bounds, %ld drawn "
                "quads, %ld labels' layouts, %ld panels' and buttons' rectangles, %ld controls drawn again, %ld hit "
                "tests (%ld hits), %ld searches (%ld found one); %ld answers too close to an edge to call\n",
                c.opacities, c.transforms, c.sprites, c.quads, c.labels, c.widgets, c.controls, c.hitTests, c.hits,
                c.searches, c.found, c.unsure);
}

// The reduction itself: it keeps what a failure needs and nothing else.
TEST(SceneDifferential, ReductionKeepsOnlyWhatTheFailureNeeds)
{
    std::vector<int> items;
    for (int i = 0; i < 200; ++i)
        items.push_back(i);
    int asked = 0;
    const std::vector<int> reduced = Reduce(
        items,
        [&](const std::vector<int>& candidate) {
            ++asked;
            bool a = false, b = false;
            for (int i : candidate) {
                a |= i == 17;
                b |= i == 150 && a;  // 150 must come after 17
            }
            return a && b;
        },
        5000);
    EXPECT_EQ(reduced, (std::vector<int>{17, 150}));
    EXPECT_LT(asked, 200);
}

}  // namespace
