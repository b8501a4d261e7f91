/*
 * Predicts in whole units what timers should do and names the first point where the engine
 * differs. Apply makes one change to the timer records and the per-parent lists. Frame walks those
 * lists, counts time down and takes the engine's firings from a queue, putting each callback's
 * changes through Apply at the moment that firing is expected. A removal leaves -1 in the list, so
 * a walk in progress keeps its indexes; compact drops such entries after the pass. EndOfPool then
 * decides which timers are gone.
 */
#include "app1/timers/Model.h"

#include <algorithm>
#include <cmath>

namespace timermodel {

Model::Model() : lists_(kParents), emptied_(kParents, false), parentPaused_(kParents, false) {}

int64_t Model::Units(float seconds)
{
    const double units = static_cast<double>(seconds) * kUnitsPerSecond;
    // Scaling by a power of two is exact in a double, so 0.0625 s gives 1048576 while half a unit
    // gives 0.5 and is refused. The limit lies below 2^53, which keeps the cast in range.
    if (!std::isfinite(units) || units != std::floor(units) || std::fabs(units) > 9e15)
        return -1;
    return static_cast<int64_t>(units);
}

std::string Model::Apply(const Op& op)
{
    if (op.what == Do::Make) {
        // An id is an index into timers_, so a new timer must take the next one.
        if (op.timer != static_cast<int>(timers_.size()))
            return "the engine made timer " + std::to_string(op.timer) + " where the model makes timer " +
                   std::to_string(timers_.size());
        timers_.emplace_back();
        watched_.push_back(op.timer);
    } else if (op.what != Do::PauseParent && op.what != Do::Frame) {
        if (op.timer < 0 || op.timer >= static_cast<int>(timers_.size()) || timers_[op.timer].gone)
            return "a step acts on timer " + std::to_string(op.timer) + ", which the model has no more";
    }
    // Taken after emplace_back, which may move the records; nothing below adds another.
    Timer* t = op.what == Do::PauseParent ? nullptr : &timers_[op.timer];
    switch (op.what) {
    case Do::Make:
    case Do::SetTime: {
        // No number: refused (a new timer waits); a negative time counts as 0.
        if (!std::isfinite(op.seconds)) {
            if (op.what == Do::Make)
                t->waiting = true;
        } else {
            // Negative times never reach Units, so -1 from it can only mean a refusal.
            const int64_t units = op.seconds < 0 ? 0 : Units(op.seconds);
            if (units < 0)
                return "the test made a time that is not a whole number of units";
            t->interval = t->remaining = units;
            t->waiting = false;
            // Only a time set inside the timer's own callback counts as a re-arm.
            t->rearmed = t->firing;
        }
        if (op.what == Do::Make) {
            t->cyclic = op.flag;
            t->kept = op.keep;
            if (op.parent >= 0)
                insert(op.timer, op.parent);
        }
        break;
    }
    case Do::SetCyclic: t->cyclic = op.flag; break;
    case Do::Attach: insert(op.timer, op.parent); break;
    case Do::Detach: remove(op.timer); break;
    case Do::Kill:
        t->dead = true;
        remove(op.timer);
        break;
    case Do::Pause: t->paused = op.flag; break;
    case Do::PauseParent: parentPaused_[op.parent] = op.flag; break;
    case Do::Keep: t->kept = op.flag; break;
    case Do::Frame: return "a frame is not a change";
    }
    return {};
}

void Model::insert(int id, int parent)
{
    // Attaching to the same parent again keeps the timer's place in the list.
    if (timers_[id].parent == parent)
        return;
    remove(id);
    lists_[parent].push_back(id);
    timers_[id].parent = parent;
}

void Model::remove(int id)
{
    const int parent = timers_[id].parent;
    if (parent < 0)
        return;
    // The search always finds the id, because a timer's parent and its list entry change together.
    std::vector<int>& list = lists_[parent];
    *std::find(list.begin(), list.end(), id) = -1;
    emptied_[parent] = true;
    timers_[id].parent = -1;
}

void Model::compact(int parent)
{
    // Dead timers go with the emptied entries, and only with them.
    if (!emptied_[parent])
        return;
    emptied_[parent] = false;
    std::vector<int>& list = lists_[parent];
    std::vector<int> kept;
    for (int id : list) {
        if (id < 0)
            continue;
        if (timers_[id].dead) {
            // Without a parent, EndOfPool can let the dead timer go.
            timers_[id].parent = -1;
            continue;
        }
        kept.push_back(id);
    }
    list = kept;
}

std::string Model::updateTimer(int id, int64_t dt, std::deque<Firing>& firings, bool* alive)
{
    *alive = !timers_[id].dead;
    if (timers_[id].waiting)
        return {};
    timers_[id].remaining -= dt;
    if (timers_[id].remaining > 0)
        return {};
    if (firings.empty() || firings.front().timer != id)
        return "timer " + std::to_string(id) + " is due and should fire now, but the engine " +
               (firings.empty() ? std::string("fired nothing more")
                                : "fired timer " + std::to_string(firings.front().timer));
    const Firing firing = std::move(firings.front());
    firings.pop_front();
    timers_[id].firing = true;
    timers_[id].rearmed = false;
    for (const Op& action : firing.actions) {
        std::string mismatch = Apply(action);
        if (!mismatch.empty())
            return "in the callback of timer " + std::to_string(id) + ": " + mismatch;
    }
    Timer& t = timers_[id];  // the callback may have made timers
    t.firing = false;
    ++t.fires;
    if (t.rearmed)
        *alive = !t.dead;
    else if (!t.cyclic)
        *alive = false;
    else {
        // The overshoot carries over: interval 10 and a step of 12 leave -2, then 8. A step of 25
        // leaves -5, so the timer fires once now and again next frame.
        t.remaining += t.interval;
        *alive = !t.dead;
    }
    return {};
}

std::string Model::Frame(int64_t dt, std::deque<Firing>& firings)
{
    for (int p = 0; p < kParents; ++p) {
        if (parentPaused_[p])
            continue;
        if (lists_[p].empty()) {
            emptied_[p] = false;
            continue;
        }
        // Entries appended during the pass wait for the next frame.
        const size_t n = lists_[p].size();
        // Walked by index, since a callback may append to this list and move its storage.
        for (size_t i = 0; i < n && i < lists_[p].size(); ++i) {
            const int id = lists_[p][i];
            if (id < 0)
                continue;
            if (timers_[id].dead) {
                remove(id);
                continue;
            }
            if (timers_[id].paused)
                continue;
            bool alive = true;
            std::string mismatch = updateTimer(id, dt, firings, &alive);
            if (!mismatch.empty())
                return mismatch;
            if (!alive)
                remove(id);  // from whichever parent holds it now
        }
        compact(p);
    }
    if (!firings.empty())
        return "the engine fired timer " + std::to_string(firings.front().timer) + ", which is not due";
    return {};
}

void Model::EndOfPool()
{
    std::vector<int> watched;
    for (int id : watched_) {
        Timer& t = timers_[id];
        if (t.gone)
            continue;
        if (!t.kept && t.parent < 0)
            t.gone = true;
        // A timer marked gone just now stays for one more comparison, which checks that the engine
        // deleted it; the next call drops it.
        watched.push_back(id);
    }
    watched_ = watched;
}

}  // namespace timermodel
