#pragma once
// The seeds and steps of a randomized test: a few fixed seeds in the normal run;
// long runs by hand name the first seed, the number of seeds and the steps per
// seed on the command line or in the environment:
//   some_tests --seed=1 --seeds=500 --steps=5000
//   PREFIX_SEED=1 PREFIX_SEEDS=500 PREFIX_STEPS=5000 some_tests
// A single --seed runs that seed alone unless --seeds says otherwise.
#include "scene/diff/Reduce.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace test {

struct RandomRuns {
    uint64_t firstSeed = 1;
    int seeds = 1;
    int steps = 1;
};

// "--name=value" from the command line, else the environment variable.
inline const char* RandomRunSetting(const char* flag, const std::string& variable)
{
    static const std::vector<std::string> args = ::testing::internal::GetArgvs();
    const size_t length = std::strlen(flag);
    for (const std::string& arg : args)
        if (arg.compare(0, length, flag) == 0 && arg.size() > length && arg[length] == '=')
            return arg.c_str() + length + 1;
    return std::getenv(variable.c_str());
}

// `defaults` as changed by the command line or by PREFIX_SEED, PREFIX_SEEDS and PREFIX_STEPS.
inline RandomRuns RandomRunsFrom(const std::string& prefix, RandomRuns defaults)
{
    RandomRuns r = defaults;
    if (const char* seed = RandomRunSetting("--seed", prefix + "_SEED")) {
        r.firstSeed = std::strtoull(seed, nullptr, 10);
        r.seeds = 1;
    }
    if (const char* seeds = RandomRunSetting("--seeds", prefix + "_SEEDS"))
        r.seeds = std::max(1, std::atoi(seeds));
    if (const char* steps = RandomRunSetting("--steps", prefix + "_STEPS"))
        r.steps = std::max(1, std::atoi(steps));
    return r;
}

// The steps one seed made, up to the first mismatch (empty when none).
template <class Op>
struct RandomOutcome {
    std::vector<Op> ops;
    std::string mismatch;
};

// Runs every seed of `runs` through `explore` (seed -> RandomOutcome<Op>). The
// first three that fail are reported with their seed, and with the shortest
// sequence of their steps that `replay` (steps -> mismatch) still finds failing
// within a minute, as `describe` (steps -> text) writes it. Returns the number
// of seeds that failed.
template <class Op, class Explore, class Replay, class Describe>
int CheckSeeds(const RandomRuns& runs, Explore explore, Replay replay, Describe describe)
{
    int failures = 0;
    for (int i = 0; i < runs.seeds; ++i) {
        const uint64_t seed = runs.firstSeed + static_cast<uint64_t>(i);
        const RandomOutcome<Op> run = explore(seed);
        if (run.mismatch.empty() || ++failures > 3)
            continue;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const std::vector<Op> reduced = scenediff::Reduce(
            run.ops,
            [&](const std::vector<Op>& candidate) {
                return std::chrono::steady_clock::now() < deadline && !replay(candidate).empty();
            },
            20000);
        ADD_FAILURE() << "seed " << seed << ", step " << run.ops.size() << " (--seed=" << seed
                      << " --steps=" << runs.steps << "): " << run.mismatch << "\nThe shortest sequence found, "
                      << reduced.size() << " steps:\n"
                      << describe(reduced) << "ends in: " << replay(reduced);
    }
    return failures;
}

}  // namespace test
