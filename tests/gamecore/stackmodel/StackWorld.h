#pragma once
// The engine's side of the screen stack's randomized test: a stack over a plain
// root element and a few screens whose hooks run armed actions, next to the
// model; each step is applied to both and then compared.
#include "foundation/AutoreleasePool.h"
#include "foundation/Pointer.h"
#include "gamecore/stackmodel/StackModel.h"
#include "gamecore/stackmodel/StackOps.h"
#include "game/core/ScreenStack.h"
#include "scene/Element.h"

#include <string>
#include <vector>

namespace stackmodel {

class ArmedScreen;

class StackWorld {
public:
    static constexpr int kScreens = 5;
    static constexpr float kFrameTime = 0.0625f;

    explicit StackWorld(Tally& tally);
    ~StackWorld();

    // Applies the step to the engine and the model; empty when they then agree,
    // else what differs.
    std::string Apply(const Op& op);
    // What a hook of a screen runs, on the engine's side.
    void Perform(const Action& action);
    void Note(const std::string& line) { log_.push_back(line); }

private:
    std::string compare();

    ph::AutoreleasePool pool_;
    ph::Pointer<wf::Element> root_;
    ph::Pointer<gf::ScreenStack> stack_;
    std::vector<ph::Pointer<ArmedScreen>> screens_;
    StackModel model_;
    std::vector<std::string> log_;
    int frameId_ = 0;
};

}  // namespace stackmodel
