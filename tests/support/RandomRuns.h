#pragma once
// The seeds and steps of a randomized test: a few fixed seeds in the normal run;
// long runs by hand name the first seed, the number of seeds and the steps per
// seed on the command line or in the environment:
//   some_tests --seed=1 --seeds=500 --steps=5000
//   PREFIX_SEED=1 PREFIX_SEEDS=500 PREFIX_STEPS=5000 some_tests
// A single --seed runs that seed alone unless --seeds says otherwise.
#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace test
