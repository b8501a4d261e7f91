/*
 * Draws the random steps of the timer model: frames that advance time, and changes to timers or
 * their parents. Generator::Next() makes 35 in 100 steps a frame and leaves the rest to
 * RandomChange(), giving it the world's current targets and next id. The draws come from the
 * generator passed in, so adding, removing or reordering one changes the run that a seed produces.
 */
#include "app1/timers/Generator.h"

#include "app1/timers/World.h"

#include <cmath>
#include <limits>

namespace timermodel {
namespace {

// Any float below 1 s to the nearest unit; above it every float is a whole
// number of units already.
float inUnits(double seconds)
{
    return static_cast<float>(std::round(seconds * kUnitsPerSecond) / kUnitsPerSecond);
}

// Starts at one unit, so unlike the rounded uniform draws it cannot come out as zero.
float tiny(scenediff::Rng& rng) { return inUnits(rng.Between(1, 4096) / kUnitsPerSecond); }

// More timers than this and the callbacks stop making new ones.
constexpr size_t kCrowd = 120;

}  // namespace

float RandomTime(scenediff::Rng& rng)
{
    // The limits are cumulative: a draw of 60 passes 30 and 55 and lands in the tiny times, a band
    // 10 wide. The last three bands give non-finite times.
    const int kind = rng.Below(100);
    if (kind < 30)
        return rng.Between(1, 40) / 16.0f;
    if (kind < 55)
        return inUnits(rng.Uniform(0, 2));
    if (kind < 65)
        return tiny(rng);
    if (kind < 75)
        return inUnits(rng.Uniform(2, 400));
    if (kind < 80)
        return 0;
    if (kind < 85)
        return -inUnits(rng.Uniform(0, 3));
    if (kind < 90)
        return std::numeric_limits<float>::quiet_NaN();
    if (kind < 95)
        return std::numeric_limits<float>::infinity();
    return -std::numeric_limits<float>::infinity();
}

float RandomStep(scenediff::Rng& rng)
{
    static const float common[] = {1 / 16.0f, 1 / 32.0f, inUnits(1 / 60.0), inUnits(0.02), inUnits(0.001),
                                   inUnits(0.0001)};
    const int kind = rng.Below(100);
    // The 6 must match the number of entries in common.
    if (kind < 40)
        return common[rng.Below(6)];
    if (kind < 70)
        return inUnits(rng.Uniform(0, 0.1f));
    if (kind < 85)
        return tiny(rng);
    if (kind < 95)
        return inUnits(rng.Uniform(0.1f, 4));
    return 0;
}

Op RandomChange(scenediff::Rng& rng, const std::vector<int>& targets, int self, int nextId)
{
    Op op;
    const bool crowded = targets.size() > kCrowd;
    // With no targets a timer must be made, since the code below picks from the list. Above 120
    // targets none are made.
    if (targets.empty() || (!crowded && rng.Chance(self >= 0 ? 15 : 30))) {
        op.what = Do::Make;
        op.timer = nextId;
        op.seconds = RandomTime(rng);
        op.flag = rng.Chance(50);
        op.parent = rng.Chance(85) ? rng.Below(kParents) : -1;
        op.keep = rng.Chance(30);
        return op;
    }
    // self is -1 when no timer is to be preferred. The random pick may still land on self.
    op.timer = self >= 0 && rng.Chance(60) ? self : targets[rng.Below(static_cast<int>(targets.size()))];
    const int kind = rng.Below(100);
    if (kind < 22) {
        op.what = Do::SetTime;
        op.seconds = RandomTime(rng);
    } else if (kind < 36) {
        op.what = Do::SetCyclic;
        op.flag = rng.Chance(50);
    } else if (kind < 54) {
        op.what = Do::Attach;
        op.parent = rng.Below(kParents);
    } else if (kind < 62) {
        op.what = Do::Detach;
    } else if (kind < 70 + (crowded ? 15 : 0)) {
        op.what = Do::Kill;
    } else if (kind < 80) {
        op.what = Do::Pause;
        op.flag = rng.Chance(40);
    } else if (kind < 86) {
        op.what = Do::PauseParent;
        op.parent = rng.Below(kParents);
        op.flag = rng.Chance(30);
    } else {
        op.what = Do::Keep;
        op.flag = rng.Chance(50);
    }
    return op;
}

Op Generator::Next(const World& world)
{
    Op op;
    if (rng_.Chance(35)) {
        op.what = Do::Frame;
        op.seconds = RandomStep(rng_);
        op.count = rng_.Between(1, 4);
        // The frame's own seed is stored in the step, so a recorded step carries it along when
        // replayed.
        op.seed = rng_.Next();
        return op;
    }
    return RandomChange(rng_, world.Targets(), -1, world.IdLimit());
}

}  // namespace timermodel
