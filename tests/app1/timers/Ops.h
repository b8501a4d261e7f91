#pragma once
#include <cstdint>
#include <string>

namespace timermodel {

// The parents timers hang in, children of one root and updated in this order.
constexpr int kParents = 3;

// Times are whole multiples of 2^-24 s: the model counts them exactly in
// integers, and the engine's count is exact for every such time the test uses.
constexpr double kUnitsPerSecond = 16777216.0;

enum class Do { Make, SetTime, SetCyclic, Attach, Detach, Kill, Pause, PauseParent, Keep, Frame };

// One change, made by the test between frames or by a callback inside one.
struct Op {
    Do what = Do::Frame;
    int timer = -1;     // the timer acted on; Make: the id the new timer gets
    int parent = -1;    // Make (-1: none), Attach, PauseParent
    float seconds = 0;  // Make, SetTime; Frame: the step
    bool flag = false;  // Make: cyclic; SetCyclic, Pause, PauseParent, Keep
    bool keep = false;  // Make: the test keeps a reference
    int count = 1;      // Frame: frames of this step
    uint64_t seed = 0;  // Frame: what the callbacks of these frames do
};

std::string Describe(const Op& op);

}  // namespace timermodel
