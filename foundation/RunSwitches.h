#pragma once
#include <string>

namespace ph {

// The environment switches that let tests, benchmarks and machines without a
// display drive the real program; every reader of them comes here. Each is
// off when unset, empty or "0" (for the numbers: any value that reads as 0):
//   VEYLMOOR_HEADLESS  a non-interactive run: null audio output, message boxes
//                      logged instead of shown, a desktop of at least 1920x1080
//   VEYLMOOR_FIXED_DT  seconds per frame handed to the update (below 10, a
//                      normal float: never one that the float makes 0)
//   VEYLMOOR_FRAMES    the game ends after this many frames (a whole number)
//   VEYLMOOR_INPUT     a file of recorded input records (a regular file,
//                      checked when it is loaded)
struct RunSwitches {
    bool headless = false;
    float fixedDelta = 0.0f;
    int frames = 0;
    std::string inputPath;

    // Reads the environment now; a value that is set but cannot be used is
    // logged at error level and ignored.
    static RunSwitches FromEnvironment();
};

// VEYLMOOR_HEADLESS alone, for the layers that need nothing else. Logs nothing.
bool IsHeadlessRun();

}  // namespace ph
