#pragma once
// The steps of the screen stack's randomized test: what a test or a screen's
// hook does to the stack, and when frames run.
#include <string>
#include <vector>

namespace stackmodel {

// What is done to the stack or to one screen. FailLoad, armed on a Load hook,
// makes that Load answer false; done directly it does nothing.
enum class Act { Push, PushPause, Pop, PopScreen, Unload, Clear, Enter, Leave, FadeOut, FadeIn, StopAll, ResumeAll, FailLoad };

// The hooks of a screen that can run an armed action.
enum class Hook { Load, Enter, Leave, Update };
constexpr int kHooks = 4;

struct Action {
    Act act = Act::Push;
    int screen = 0;
};

struct Op {
    enum Kind { Do, Arm, Frame } kind = Frame;
    Action action;
    int armedScreen = 0;  // Arm: whose hook runs the action, once, the next time it runs
    Hook hook = Hook::Update;
};

// One line per step, for reading a failing sequence.
std::string Describe(const std::vector<Op>& ops);
const char* HookName(Hook hook);

}  // namespace stackmodel
