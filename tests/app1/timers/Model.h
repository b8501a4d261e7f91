#pragma once
#include "app1/timers/Ops.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace timermodel {

// What timers must do, counted exactly in whole time units, written from the
// rules of the update pass and of a timer rather than from their code: a parent
// walks the entries it had when its pass began, skipping emptied and paused
// ones; a timer fires in the update whose steps reach its time; a re-arm in its
// callback is its next count; a finished timer leaves whatever parent holds it.
class Model {
public:
    struct Timer {
        int parent = -1;
        bool dead = false, paused = false, cyclic = false, kept = false, gone = false;
        bool waiting = false;  // given no time that is a number: never fires
        int64_t interval = 0, remaining = 0;
        bool firing = false, rearmed = false;
        int fires = 0;
    };
    // A firing the engine made, with what its callback did.
    struct Firing {
        int timer;
        std::vector<Op> actions;
    };

    Model();

    // A change other than a frame; "" or what went wrong.
    std::string Apply(const Op& op);
    // One frame of `dt` units; the engine's firings of that frame are taken in
    // order, each where the model expects one. "" or the first disagreement.
    std::string Frame(int64_t dt, std::deque<Firing>& firings);
    // The end of an autorelease pool: timers neither kept nor in a parent go.
    void EndOfPool();

    const std::vector<Timer>& Timers() const { return timers_; }
    // Timers not gone, and those gone at the last end of a pool: the ones a
    // comparison must look at (the others were found gone before).
    const std::vector<int>& Watched() const { return watched_; }
    const std::vector<int>& List(int parent) const { return lists_[parent]; }  // -1: an emptied entry
    bool ParentPaused(int parent) const { return parentPaused_[parent]; }
    // Whole units of a time the test made, or -1 when it is not a whole number of them.
    static int64_t Units(float seconds);

private:
    std::string updateTimer(int id, int64_t dt, std::deque<Firing>& firings, bool* alive);
    void insert(int id, int parent);
    void remove(int id);
    void compact(int parent);

    std::vector<Timer> timers_;
    std::vector<int> watched_;
    std::vector<std::vector<int>> lists_;
    std::vector<bool> emptied_;  // a list holds an emptied entry: compacted after its pass
    std::vector<bool> parentPaused_;
};

}  // namespace timermodel
