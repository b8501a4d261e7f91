#pragma once
// What the screen stack promises, written as plainly as it reads: a stack of
// entries over a root's child list, screens with their flags and hook counts,
// fades counted in frames. The randomized test runs the engine and this model
// side by side and compares them after every step.
#include "gamecore/stackmodel/StackOps.h"

#include <deque>
#include <string>
#include <vector>

namespace stackmodel {

struct ScreenState {
    bool loaded = false;
    bool entered = false;
    bool paused = false;
    bool dead = false;
    bool linked = false;  // its link names the stack
    int z = 0;
    bool fading = false;  // a fade-out runs: its timer counts the screen's frames
    int fadeFrames = 0;
    std::deque<Action> armed[kHooks];
};

// How often the model saw the cases that matter, over a run.
struct Tally {
    long frames = 0, pushes = 0, pushedWhileStanding = 0, pushedWhileFading = 0, pushedWhileStopped = 0,
         pushedAfterDestroyed = 0, destroyedByFade = 0, refusedLoads = 0, clears = 0;
    long fromHook[kHooks] = {};
    size_t deepest = 0;
};

class StackModel {
public:
    // Frames last 1/16 s: a fade of 1/4 s ends in the fourth frame of its screen.
    static constexpr int kFadeFrames = 4;

    StackModel(int screens, Tally& tally);

    void Perform(const Action& action);
    void Arm(int screen, Hook hook, const Action& action) { screens_[screen].armed[int(hook)].push_back(action); }
    // An update of the root's children, then a drawing of them.
    void Frame();

    struct Entry {
        int screen;
        bool stopsBelow;  // its push stopped the entry below
    };
    const std::vector<Entry>& Entries() const { return entries_; }
    const ScreenState& Screen(int screen) const { return screens_[screen]; }
    // The root's children in their order (empty slots left out).
    std::vector<int> RootChildren() const;
    // Every hook call and drawing since the last TakeLog, as "a onUpdate", "b draw".
    std::vector<std::string> TakeLog();

private:
    // Runs the hook's next armed action; false when it was FailLoad.
    bool runHook(int screen, Hook hook);
    void push(int screen, bool pausePrevious);
    void pop(int screen);
    void clear();
    void fadeOut(int screen);
    bool stands(int screen) const;
    void eraseEntry(size_t index);
    void addToRoot(int screen);
    void removeFromRoot(int screen);
    void updateScreen(int screen);
    void note(int screen, const char* what);

    std::vector<ScreenState> screens_;
    std::vector<Entry> entries_;
    std::vector<int> root_;  // -1: a child removed during an update pass
    bool clearing_ = false;
    Tally& tally_;
    std::vector<std::string> log_;
};

}  // namespace stackmodel
