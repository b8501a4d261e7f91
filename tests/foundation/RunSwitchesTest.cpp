// The environment switches: one reader, "0" (or any zero) is off for every
// switch, and a value that is set but unusable is logged and ignored.
#include "foundation/RunSwitches.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// SwitchEnvironment clears and restores exactly these names. A switch left out would keep the
// developer's own value and leak into the cases.
const char* const kSwitches[] = {"VEYLMOOR_HEADLESS", "VEYLMOOR_FIXED_DT", "VEYLMOOR_FRAMES", "VEYLMOOR_INPUT"};
constexpr size_t kCount = sizeof kSwitches / sizeof kSwitches[0];

// Clears the switches for one case and puts the test's environment back after it.
class SwitchEnvironment {
public:
    SwitchEnvironment()
    {
        for (size_t i = 0; i < kCount; ++i) {
            // The value is copied into a string before unsetenv, because the pointer from getenv
            // may not outlive a change to the environment.
            if (const char* v = std::getenv(kSwitches[i]))
                saved_[i] = v;
            unsetenv(kSwitches[i]);
        }
    }
    ~SwitchEnvironment()
    {
        for (size_t i = 0; i < kCount; ++i) {
            // An empty optional means the variable was not set at all, which differs from set to
            // an empty string; the latter is put back as empty.
            if (saved_[i])
                setenv(kSwitches[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kSwitches[i]);
        }
    }

private:
    std::optional<std::string> saved_[kCount];
};

TEST(RunSwitches, ZeroIsOffForEverySwitchAndNonsenseIsLogged)
{
    // Each row sets one switch and expects the default in the columns of the others, so a value
    // that reaches the wrong field also fails.
    struct Case {
        const char* name;
        const char* value;
        bool headless;
        float fixedDelta;
        int frames;
        const char* input;
        bool logged;
    };
    // Numbers are read as floating-point text that must be used up: "1.5e2" gives 150 frames,
    // while "2.5" is not whole and "12 frames" has text left over. A zero written as such is
    // silent, but "1e-400" only becomes zero by underflow and is logged. For the delta, 1e-40 lies
    // below the smallest normal float, about 1.18e-38, and 1e-30 above it.
    const Case cases[] = {
        {"VEYLMOOR_HEADLESS", "1", true, 0, 0, "", false},
        {"VEYLMOOR_HEADLESS", "yes", true, 0, 0, "", false},
        {"VEYLMOOR_HEADLESS", "0", false, 0, 0, "", false},
        {"VEYLMOOR_HEADLESS", "", false, 0, 0, "", false},
        {"VEYLMOOR_FIXED_DT", "0.016", false, 0.016f, 0, "", false},
        {"VEYLMOOR_FIXED_DT", "0", false, 0, 0, "", false},
        {"VEYLMOOR_FIXED_DT", "0.0", false, 0, 0, "", false},
        {"VEYLMOOR_FIXED_DT", "abc", false, 0, 0, "", true},
        {"VEYLMOOR_FIXED_DT", "-0.5", false, 0, 0, "", true},
        {"VEYLMOOR_FIXED_DT", "10", false, 0, 0, "", true},
        // Values that pass as a double but not as the float the loop keeps:
        // 0 (the measured time) or a float with its digits gone.
        {"VEYLMOOR_FIXED_DT", "1e-50", false, 0, 0, "", true},
        {"VEYLMOOR_FIXED_DT", "1e-40", false, 0, 0, "", true},
        {"VEYLMOOR_FIXED_DT", "1e-400", false, 0, 0, "", true},  // 0 even as a double
        {"VEYLMOOR_FIXED_DT", "1e-30", false, 1e-30f, 0, "", false},
        {"VEYLMOOR_FRAMES", "120", false, 0, 120, "", false},
        {"VEYLMOOR_FRAMES", "1.5e2", false, 0, 150, "", false},
        {"VEYLMOOR_FRAMES", "0", false, 0, 0, "", false},
        {"VEYLMOOR_FRAMES", "00", false, 0, 0, "", false},
        {"VEYLMOOR_FRAMES", "-3", false, 0, 0, "", true},
        {"VEYLMOOR_FRAMES", "0.5", false, 0, 0, "", true},
        {"VEYLMOOR_FRAMES", "2.5", false, 0, 0, "", true},
        {"VEYLMOOR_FRAMES", "1e9", false, 0, 1000000000, "", false},
        {"VEYLMOOR_FRAMES", "1e-400", false, 0, 0, "", true},
        {"VEYLMOOR_FRAMES", "12 frames", false, 0, 0, "", true},
        {"VEYLMOOR_INPUT", "/tmp/visit.txt", false, 0, 0, "/tmp/visit.txt", false},
        {"VEYLMOOR_INPUT", "0", false, 0, 0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        // This must come before setenv, since its constructor would wipe the value of the case. It
        // is destroyed at the end of each pass, so no row sees the one before.
        SwitchEnvironment environment;
        setenv(c.name, c.value, 1);
        test::LogCapture cap(0);
        const ph::RunSwitches s = ph::RunSwitches::FromEnvironment();
        EXPECT_EQ(s.headless, c.headless);
        // The table goes from true to false, so an answer remembered from the first call would
        // fail here.
        EXPECT_EQ(ph::IsHeadlessRun(), c.headless);
        EXPECT_EQ(s.fixedDelta, c.fixedDelta);
        EXPECT_EQ(s.frames, c.frames);
        EXPECT_EQ(s.inputPath, c.input);
        EXPECT_EQ(cap.count(std::string(c.name) + " ignored: '" + c.value + "'"), c.logged ? 1 : 0) << cap.joined();
        // The count above checks the wording; this total catches any additional message.
        EXPECT_EQ(cap.lines().size(), c.logged ? 1u : 0u) << cap.joined();
    }
}

}  // namespace
