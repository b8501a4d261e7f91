#pragma once
#include "FuzzTargets.h"

namespace fuzz {

// A target under the name of its corpus folder and of its fuzzer binary
// ("fuzz_" + name).
struct Target {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
    const char* input;  // the file it writes its input to
};

extern const Target kTargets[];
extern const size_t kTargetCount;

}  // namespace fuzz
