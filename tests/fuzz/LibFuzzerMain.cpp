// The libFuzzer entry of one target binary: VEYL_FUZZ_TARGET names the target's
// function (see CMakeLists.txt).
#include "FuzzSupport.h"
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return VEYL_FUZZ_TARGET(data, size);
}
