#pragma once
#include "app1/timers/Ops.h"
#include "scene/diff/Rng.h"

#include <vector>

namespace timermodel {

class World;

// A time to fire: mostly whole frames of 1/16 s or short random times,
// sometimes tiny, long, zero, negative or not a number.
float RandomTime(scenediff::Rng& rng);
// A frame step: common frame rates, random, tiny, long or none.
float RandomStep(scenediff::Rng& rng);
// A change that is not a frame, by the test or, when `self` is a timer, by
// that timer's callback (which acts on itself more often than not). `targets`
// are the timers not yet deleted; a new timer gets the id `nextId`.
Op RandomChange(scenediff::Rng& rng, const std::vector<int>& targets, int self, int nextId);

// The steps of one run, from its seed.
class Generator {
public:
    explicit Generator(uint64_t seed) : rng_(seed) {}
    Op Next(const World& world);

private:
    scenediff::Rng rng_;
};

}  // namespace timermodel
