#pragma once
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

// How much a randomized test runs: its fixed seeds in the normal run, more by
// hand.
struct RunSettings {
    uint64_t firstSeed;
    int seeds;
    int steps;
};

// "--name=value" from the command line, else the environment variable.
inline const char* RunSetting(const char* flag, const std::string& variable)
{
    static std::vector<std::string> args = ::testing::internal::GetArgvs();
    const size_t length = std::strlen(flag);
    for (const std::string& arg : args)
        if (arg.compare(0, length, flag) == 0 && arg.size() > length && arg[length] == '=')
            return arg.c_str() + length + 1;
    return std::getenv(variable.c_str());
}

// --seed, --seeds and --steps, else PREFIX_SEED, PREFIX_SEEDS and PREFIX_STEPS,
// else the defaults. A seed given alone runs that seed only.
inline RunSettings ReadRunSettings(const std::string& prefix, RunSettings defaults)
{
    RunSettings s = defaults;
    const char* seed = RunSetting("--seed", prefix + "_SEED");
    const char* seeds = RunSetting("--seeds", prefix + "_SEEDS");
    const char* steps = RunSetting("--steps", prefix + "_STEPS");
    if (seed) {
        s.firstSeed = std::strtoull(seed, nullptr, 10);
        s.seeds = 1;
    }
    if (seeds)
        s.seeds = std::max(1, std::atoi(seeds));
    if (steps)
        s.steps = std::max(1, std::atoi(steps));
    return s;
}

// The steps of one seed's run, up to its first mismatch.
template <class Step>
struct RunOutcome {
    std::vector<Step> steps;
    std::string mismatch;  // empty when every check agreed
};

struct SeedsOutcome {
    int failures;
    double seconds;
};

// Runs each seed: `run` (seed) gives its RunOutcome. The first seed that fails
// is reported with what `explain` (its steps) adds (the shortest sequence that
// still fails); the next four by their mismatch only.
template <class Run, class Explain>
SeedsOutcome RunSeeds(const RunSettings& s, Run run, Explain explain)
{
    SeedsOutcome outcome{0, 0};
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < s.seeds; ++i) {
        const uint64_t seed = s.firstSeed + static_cast<uint64_t>(i);
        const auto result = run(seed);
        if (result.mismatch.empty())
            continue;
        if (++outcome.failures == 1)
            ADD_FAILURE() << "seed " << seed << ", step " << result.steps.size() << " (--seed=" << seed
                          << " --steps=" << s.steps << "): " << result.mismatch << explain(result.steps);
        else if (outcome.failures <= 5)
            ADD_FAILURE() << "seed " << seed << ", step " << result.steps.size() << ": " << result.mismatch;
    }
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}

// "seeds 1..60, 2500 steps each: 0 failed": how a run went, for its summary line.
inline std::string DescribeRun(const RunSettings& s, const SeedsOutcome& outcome)
{
    return "seeds " + std::to_string(s.firstSeed) + ".." +
           std::to_string(s.firstSeed + static_cast<uint64_t>(s.seeds) - 1) + ", " + std::to_string(s.steps) +
           " steps each: " + std::to_string(outcome.failures) + " failed";
}

// What a failure report adds: the shortest sequence, as `described`, and how
// it ends.
inline std::string DescribeShortest(size_t steps, const std::string& described, const std::string& end,
                                    const std::string& with = "")
{
    return "\nThe shortest sequence found, " + std::to_string(steps) + " steps" + with + ":\n" + described +
           "ends in: " + end;
}

// The shortest sequence of `steps` that `stillFails` (steps) still answers true
// for, as far as delta debugging gets within a minute.
template <class Step, class StillFails>
std::vector<Step> ShortestFailing(const std::vector<Step>& steps, StillFails stillFails)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    return scenediff::Reduce(
        steps,
        [&](const std::vector<Step>& candidate) {
            return std::chrono::steady_clock::now() < deadline && stillFails(candidate);
        },
        20000);
}

}  // namespace test
