#pragma once
// The seeds and steps of a randomized test: a few fixed seeds in the normal
// run, more from the command line or the environment for long runs by hand:
//   some_tests --seed=1 --seeds=500 --steps=5000
//   PREFIX_SEED=1 PREFIX_SEEDS=500 PREFIX_STEPS=5000 some_tests
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace test {

struct RandomRun {
    uint64_t firstSeed = 1;
    int seeds = 1;
    int steps = 1;
};

// "--name=value" from the command line, else the environment variable; null
// when neither is set.
inline const char* RandomRunSetting(const char* flag, const std::string& variable)
{
    static const std::vector<std::string> args = ::testing::internal::GetArgvs();
    const size_t length = std::strlen(flag);
    for (const std::string& arg : args)
        if (arg.compare(0, length, flag) == 0 && arg.size() > length && arg[length] == '=')
            return arg.c_str() + length + 1;
    return std::getenv(variable.c_str());
}

// The defaults, overridden by --seed (one seed unless --seeds says more),
// --seeds and --steps, or PREFIX_SEED, PREFIX_SEEDS and PREFIX_STEPS.
inline RandomRun RandomRunSettings(const std::string& prefix, RandomRun run)
{
    const char* seed = RandomRunSetting("--seed", prefix + "_SEED");
    const char* seeds = RandomRunSetting("--seeds", prefix + "_SEEDS");
    const char* steps = RandomRunSetting("--steps", prefix + "_STEPS");
    if (seed) {
        run.firstSeed = std::strtoull(seed, nullptr, 10);
        run.seeds = 1;
    }
    if (seeds)
        run.seeds = std::max(1, std::atoi(seeds));
    if (steps)
        run.steps = std::max(1, std::atoi(steps));
    return run;
}

}  // namespace test
