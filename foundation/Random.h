#pragma once
#include <cstdint>

namespace ph {

// A stand-in for the C runtime's rand/srand with the Windows sequence, so that
// results match across platforms and tests can seed it. Owns only its state.
class Random {
public:
    static constexpr int kMax = 0x7FFF;

    explicit Random(uint32_t seed = 1) : state_(seed) {}

    void Seed(uint32_t seed) { state_ = seed; }
    // Next value in 0..kMax.
    int Next()
    {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

private:
    uint32_t state_;
};

// The process-wide generator, seeded with 1 like the C runtime. Main thread only.
Random& crtRandom();

}  // namespace ph
