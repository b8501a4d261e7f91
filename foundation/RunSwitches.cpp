#include "foundation/RunSwitches.h"

#include "foundation/Log.h"
#include "foundation/StringUtils.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ph {
namespace {

// The switch's text, or null when it is off.
const char* SwitchText(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v && std::strcmp(v, "0") != 0 ? v : nullptr;
}

// A number switch: true with `value` when it is set to a number that `valid`
// accepts; any spelling of zero is off; anything else is logged.
template <class Valid>
bool NumberSwitch(const char* name, const char* meaning, Valid valid, double& value)
{
    const char* text = SwitchText(name);
    if (!text)
        return false;
    errno = 0;
    const bool number = parseNumber(text, value);
    // A value too small for a double reads as 0 too, but was not written as one.
    const bool underflow = errno == ERANGE;
    if (number && value == 0 && !underflow)
        return false;
    if (number && valid(value))
        return true;
    PH_LOG(0) << name << " ignored: '" << text << "' is not " << meaning;
    return false;
}

}  // namespace

RunSwitches RunSwitches::FromEnvironment()
{
    RunSwitches s;
    s.headless = IsHeadlessRun();
    double number = 0;
    // Each value must survive its conversion: a frame time too small for a
    // float would become 0 (the measured time) or lose its digits, a frame
    // count with a fraction would be cut.
    if (NumberSwitch("VEYLMOOR_FIXED_DT", "a frame time in seconds (below 10, and large enough for a float)",
                     [](double v) { return v > 0 && v < 10 && std::isnormal(static_cast<float>(v)); }, number))
        s.fixedDelta = static_cast<float>(number);
    if (NumberSwitch("VEYLMOOR_FRAMES", "a frame count (a whole number from 1 to 1e9)",
                     [](double v) { return v >= 1 && v <= 1e9 && v == std::floor(v); }, number))
        s.frames = static_cast<int>(number);
    if (const char* v = SwitchText("VEYLMOOR_INPUT"))
        s.inputPath = v;
    return s;
}

bool IsHeadlessRun() { return SwitchText("VEYLMOOR_HEADLESS") != nullptr; }

}  // namespace ph
