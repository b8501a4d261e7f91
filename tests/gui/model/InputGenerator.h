#pragma once
// Random input for the model test, one frame at a time: moves, clicks, drags,
// right clicks and the wheel, mostly on and around the top screen's controls;
// keys (letters, digits, separators, Backspace, Enter, Escape, Shift, the
// screens' key equivalents, the console key), held and repeated keys, keys
// of other layouts and characters typed with no key. What it makes is applied
// to the model as it goes, so each record fits the state it meets (a release
// follows a press, Enter stays away from the console's prompt, which would run
// a command).
#include "model/InputModel.h"

#include <cstdint>
#include <map>
#include <vector>

namespace inputmodel {

class Generator {
public:
    explicit Generator(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}

    // The records of one frame, applied to `model`. The last frame of a run
    // lets go of every key and button.
    std::vector<Input> Frame(Model& model, bool last);

private:
    uint64_t Next();
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    void Emit(Model& model, const Input& in);
    void MoveTo(Model& model, int x, int y);
    void PickPoint(const Model& model, int* x, int* y);
    void AddKey(Model& model);
    void Mouse(Model& model);

    uint64_t state_;
    std::vector<Input> frame_;
    bool leftHeld_ = false, rightHeld_ = false;
    std::map<int, Input> heldKeys_;  // by key, the key-down that holds it
};

}  // namespace inputmodel
