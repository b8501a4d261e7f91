#pragma once
#include "app1/timers/Model.h"
#include "app1/timers/Ops.h"
#include "foundation/Pointer.h"
#include "scene/diff/Rng.h"

#include <deque>
#include <string>
#include <vector>

namespace wf {
class CompositeObject;
class Timer;
}  // namespace wf

namespace timermodel {

// Real timers in a real tree, changed step by step in step with the model, and
// compared with it after each step. Owns the tree, the test's references to
// the timers it keeps and the callbacks, which make changes of their own.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // "" or the first disagreement with the model.
    std::string Apply(const Op& op);
    // Timers not yet deleted, dead ones too, by id.
    const std::vector<int>& Targets() const { return alive_; }
    int IdLimit() const { return static_cast<int>(timers_.size()); }
    // From now on, each firing and what its callback did is written to `text`.
    void Journal(std::string* text) { journal_ = text; }
    long Firings() const { return firings_; }

    // Called by a timer's callback and its destructor.
    void Fired(int id);
    void Gone(int id);

private:
    class TrackedTimer;
    void change(const Op& op);
    Op callbackChange(int self);
    std::string compare() const;

    ph::Pointer<wf::CompositeObject> root_;
    std::vector<wf::CompositeObject*> parents_;  // held by the root
    std::vector<wf::Timer*> timers_;             // null once deleted
    std::vector<int> alive_;                     // ids of the timers not deleted
    std::vector<size_t> place_;                  // where each id is in alive_
    std::vector<ph::Pointer<wf::Timer>> kept_;
    Model model_;
    std::deque<Model::Firing> fired_;
    scenediff::Rng callbacks_{0};
    long firings_ = 0;
    std::string* journal_ = nullptr;
};

}  // namespace timermodel
