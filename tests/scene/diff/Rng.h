#pragma once
#include <cstdint>

namespace scenediff {

// A small seeded generator (splitmix64): the same steps from the same seed on
// every machine and library, so that a seed printed by a failing run replays.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}

    uint64_t Next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [0, n); 0 when n is 0.
    int Below(int n) { return n > 0 ? static_cast<int>(Next() % static_cast<uint64_t>(n)) : 0; }
    // In [lo, hi].
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
    // In [lo, hi).
    float Uniform(float lo, float hi)
    {
        const double u = static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
        return static_cast<float>(lo + (hi - lo) * u);
    }
    bool Chance(int percent) { return Below(100) < percent; }

private:
    uint64_t state_;
};

}  // namespace scenediff
