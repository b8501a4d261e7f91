/*
 * Puts engine timers and the model through the same steps and compares them after each. A step
 * runs in its own autorelease pool, and the model's EndOfPool follows once that pool has closed.
 * During a frame the engine calls Fired, which draws random changes, makes them on the engine at
 * once and records them; the model replays the recorded firings when the frame is over. Timers
 * report their deletion through Gone, which keeps the id tables right.
 */
#include "app1/timers/World.h"

#include "app1/timers/Generator.h"
#include "foundation/AutoreleasePool.h"
#include "framework/app/Timer.h"
#include "scene/CompositeObject.h"

#include <cmath>
#include <limits>
#include <sstream>

namespace timermodel {

// A timer that tells the world when it fires and when it is deleted.
class World::TrackedTimer : public wf::Timer {
public:
    class Echo : public wf::InvocationArg<wf::Timer*> {
    public:
        explicit Echo(World* world) : world_(world) {}
        // The cast holds because change hands an Echo only to a TrackedTimer.
        void Invoke(wf::Timer* timer) override { world_->Fired(static_cast<TrackedTimer*>(timer)->id_); }

    private:
        World* world_;
    };

    TrackedTimer(World* world, int id, float seconds, Echo* echo) : wf::Timer(seconds, echo), world_(world), id_(id)
    {
    }
    ~TrackedTimer() override { world_->Gone(id_); }

private:
    World* world_;
    int id_;
};

World::World()
{
    root_ = new wf::CompositeObject;
    // The pointer holds its own reference, so the one from new is given back. The same goes for
    // each parent once the root has it.
    root_->Release();
    for (int p = 0; p < kParents; ++p) {
        auto* parent = new wf::CompositeObject;
        root_->Add(parent);
        parent->Release();
        parents_.push_back(parent);
    }
}

// Left alone, members are destroyed in reverse order of declaration: timers_, alive_ and place_
// would go before root_, whose timers still call Gone.
World::~World()
{
    // While the list of timers is still there for their destructors.
    kept_.clear();
    root_.reset();
}

// Fills the hole with the last id, so the cost does not grow with the number of timers. Deleting 1
// from {0, 1, 2, 3} gives {0, 3, 2} with place_[3] = 1. The order of Targets() therefore depends
// on past deletions.
void World::Gone(int id)
{
    timers_[id] = nullptr;
    const int last = alive_.back();
    alive_[place_[id]] = last;
    place_[last] = place_[id];
    alive_.pop_back();
}

void World::change(const Op& op)
{
    // A new timer has no entry yet, and a parent's pause carries no timer id.
    wf::Timer* t = op.what == Do::Make || op.what == Do::PauseParent ? nullptr : timers_[op.timer];
    switch (op.what) {
    case Do::Make: {
        auto* echo = new TrackedTimer::Echo(this);
        t = new TrackedTimer(this, op.timer, op.seconds, echo);
        echo->Release();
        // The three tables indexed by id grow together here, and ids are never reused, so an entry
        // stays valid as an index after its timer is deleted.
        timers_.push_back(t);
        // Read before the push, the size is the index the new id is about to get.
        place_.push_back(alive_.size());
        alive_.push_back(op.timer);
        kept_.emplace_back(nullptr);
        ph::Autorelease(t);  // as a script's factory leaves it
        t->SetCyclic(op.flag);
        if (op.parent >= 0)
            t->AttachTo(parents_[op.parent]);
        if (op.keep)
            kept_[op.timer] = t;
        break;
    }
    case Do::SetTime: t->SetTimeToFire(op.seconds); break;
    case Do::SetCyclic: t->SetCyclic(op.flag); break;
    case Do::Attach: t->AttachTo(parents_[op.parent]); break;
    case Do::Detach: t->Detach(); break;
    case Do::Kill: t->Destroy(); break;
    case Do::Pause: t->SetPaused(op.flag); break;
    case Do::PauseParent: parents_[op.parent]->SetPaused(op.flag); break;
    case Do::Keep:
        // Letting go passes the reference to the pool instead of dropping it, so the timer lives
        // on at least until the pool ends, even when its own callback lets go of it.
        if (op.flag)
            kept_[op.timer] = t;
        else if (kept_[op.timer])
            ph::Autorelease(kept_[op.timer].detach());  // as a script's variable lets go
        break;
    case Do::Frame: break;
    }
}

void World::Fired(int id)
{
    ++firings_;
    Model::Firing firing{id, {}};
    const int actions = callbacks_.Chance(50) ? 0 : callbacks_.Between(1, 3);
    for (int i = 0; i < actions; ++i) {
        // The targets and the next id are read anew for each action, because the one before may
        // have made a timer.
        const Op op = RandomChange(callbacks_, Targets(), id, IdLimit());
        change(op);
        firing.actions.push_back(op);
    }
    if (journal_) {
        *journal_ += "    timer " + std::to_string(id) + " fires";
        for (const Op& op : firing.actions)
            *journal_ += "; " + Describe(op);
        *journal_ += "\n";
    }
    fired_.push_back(std::move(firing));
}

std::string World::Apply(const Op& op)
{
    // The inner block closes the pool before the comparison, so timers that nothing holds are
    // already deleted when compare looks for them.
    if (op.what != Do::Frame) {
        {
            ph::AutoreleasePool pool;
            change(op);
        }
        std::string mismatch = model_.Apply(op);
        if (!mismatch.empty())
            return mismatch;
        model_.EndOfPool();
        return compare();
    }
    for (int frame = 0; frame < op.count; ++frame) {
        fired_.clear();
        // Each frame has its own seed, so three frames from seed 100 draw the same numbers as
        // single frames with seeds 100, 101 and 102. A long step can thus be split without
        // changing its callbacks.
        callbacks_ = scenediff::Rng(op.seed + static_cast<uint64_t>(frame));
        {
            ph::AutoreleasePool pool;
            root_->update(op.seconds);
        }
        std::string mismatch = model_.Frame(Model::Units(op.seconds), fired_);
        if (mismatch.empty()) {
            model_.EndOfPool();
            mismatch = compare();
        }
        if (!mismatch.empty())
            return "frame " + std::to_string(frame + 1) + " of " + std::to_string(op.count) + ": " + mismatch;
    }
    return {};
}

namespace {

float engineSeconds(int64_t units, bool waiting)
{
    // A waiting timer is expected to show infinity both as its time to fire and as its interval.
    return waiting ? std::numeric_limits<float>::infinity()
                   : static_cast<float>(static_cast<double>(units) / kUnitsPerSecond);
}

}  // namespace

std::string World::compare() const
{
    std::ostringstream out;
    out.precision(9);
    const std::vector<Model::Timer>& expected = model_.Timers();
    if (expected.size() != timers_.size()) {
        out << "the engine has " << timers_.size() << " timers made, the model " << expected.size();
        return out.str();
    }
    auto parentOf = [&](const wf::Object* parent) {
        for (int p = 0; p < kParents; ++p)
            if (parent == parents_[p])
                return p;
        // A parent outside the test's own gives -2, which no model timer has, so it always shows
        // up as a difference.
        return parent ? -2 : -1;
    };
    for (int id : model_.Watched()) {
        const Model::Timer& m = expected[id];
        const wf::Timer* t = timers_[id];
        // A null pointer must go with gone, and a live one with not gone.
        if (!t != m.gone) {
            out << "timer " << id << (m.gone ? " is still alive" : " was deleted") << " where the model has it "
                << (m.gone ? "gone" : "alive");
            return out.str();
        }
        if (!t)
            continue;
        const float remaining = engineSeconds(m.remaining, m.waiting);
        const float interval = engineSeconds(m.interval, m.waiting);
        if (parentOf(t->Parent()) != m.parent)
            out << "timer " << id << ": in parent " << parentOf(t->Parent()) << " where the model has " << m.parent;
        else if (t->IsDead() != m.dead || t->IsPaused() != m.paused || t->IsCyclic() != m.cyclic)
            out << "timer " << id << ": dead, paused, cyclic " << t->IsDead() << t->IsPaused() << t->IsCyclic()
                << " where the model has " << m.dead << m.paused << m.cyclic;
        else if (t->GetTimeToFire() != remaining || t->GetInterval() != interval)
            out << "timer " << id << ": time to fire " << t->GetTimeToFire() << " of " << t->GetInterval()
                << " where the model has " << remaining << " of " << interval;
        if (!out.str().empty())
            return out.str();
    }
    for (int p = 0; p < kParents; ++p) {
        const std::vector<int>& list = model_.List(p);
        const wf::CompositeObject* parent = parents_[p];
        bool same = parent->GetChildCount() == list.size() && parent->IsPaused() == model_.ParentPaused(p);
        // The counts are compared first, so GetChildAt is not asked for an index past the end. An
        // emptied entry of the model must be a null child at the same place.
        for (size_t i = 0; same && i < list.size(); ++i) {
            const wf::Object* child = parent->GetChildAt(i);
            same = list[i] < 0 ? child == nullptr : child == timers_[list[i]];
        }
        if (!same) {
            out << "parent " << p << " holds";
            for (size_t i = 0; i < parent->GetChildCount(); ++i) {
                const wf::Object* child = parent->GetChildAt(i);
                int id = -1;
                // An empty entry, or a child that is not one of the timers, is printed as -1.
                for (int j = 0; j < IdLimit() && child; ++j)
                    if (timers_[j] == child)
                        id = j;
                out << " " << id;
            }
            out << (parent->IsPaused() ? " (paused)" : "") << " where the model has";
            for (int id : list)
                out << " " << id;
            out << (model_.ParentPaused(p) ? " (paused)" : "");
            return out.str();
        }
    }
    return {};
}

}  // namespace timermodel
