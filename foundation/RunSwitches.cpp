#include "foundation/RunSwitches.h"

#include "foundation/Log.h"
#include "foundation/StringUtils.h"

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
    const bool number = parseNumber(text, value);
    if (number && value == 0)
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
    if (NumberSwitch("VEYLMOOR_FIXED_DT", "a frame time in seconds", [](double v) { return v > 0 && v < 10; },
                     number))
        s.fixedDelta = static_cast<float>(number);
    if (NumberSwitch("VEYLMOOR_FRAMES", "a frame count", [](double v) { return v >= 1 && v <= 1e9; }, number))
        s.frames = static_cast<int>(number);
    if (const char* v = SwitchText("VEYLMOOR_INPUT"))
        s.inputPath = v;
    return s;
}

bool IsHeadlessRun() { return SwitchText("VEYLMOOR_HEADLESS") != nullptr; }

}  // namespace ph
