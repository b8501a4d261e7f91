#pragma once
#include "foundation/Pointer.h"
#include "foundation/String.h"
#include "framework/Invocation.h"
#include "render/RenderContext.h"
#include "scene/animation/CompositionElement.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace wf {

// Plays its composition-element children as one timed unit: started (now or
// after a delay), paused, resumed, sped up, rewound, cycled or ended. Owns its
// end action (called with the sequence when it ends) and the name pairs of
// links still to be made between its children. Created paused; at its end it
// leaves the tree by default. As a clipper its subtree is drawn only inside
// its clip rectangle when one is enabled.
class CompositionSequence : public CompositionElement, public pr::RenderClipper {
public:
    enum SequenceFlags : uint32_t {
        kSpeedSet = 1,
        kExplicitDuration = 2,
        kCyclic = 4,
        kDelayedStart = 8,
        kDestroysOnEnd = 16,
        kPausedByPause = 32,
    };

    CompositionSequence();
    ~CompositionSequence() override;

    bool update(float dt) override;
    void renderTree(int32_t frameId) override;
    // Also on every sprite-element child (nested sequences pass it on).
    void SetBlendColor(uint32_t color) override;
    void Rewind(bool toEnd) override;
    void Rewind(float t) override;

    void Play();
    void PlayAt(float delay);
    // Suspends the sequence without touching the object's paused flag.
    void Pause() { flags_ |= kPausedByPause; }
    // Continues after Pause; otherwise starts again from 0.
    void Resume();
    void RewindChildren(bool toEnd);
    void RewindChildren(float t);

    // Durations and speeds that are not finite numbers are refused with a log line.
    void SetDuration(float duration);
    void SetZeroDuration();
    float GetDuration() const { return duration_; }
    void SetSpeed(float speed);
    float GetSpeed() const { return speed_; }
    void SetCyclic(bool on) { setFlag(kCyclic, on); }
    bool IsCyclic() const { return (flags_ & kCyclic) != 0; }
    void SetDestroysOnEnd(bool on) { setFlag(kDestroysOnEnd, on); }
    bool DestroysOnEnd() const { return (flags_ & kDestroysOnEnd) != 0; }
    bool IsPaused() const { return (flags_ & kPausedByPause) != 0; }
    bool HasExplicitDuration() const { return (flags_ & kExplicitDuration) != 0; }
    float GetCurrentTime() const { return currentTime_; }
    uint32_t GetFlags() const { return flags_; }

    // Retained; null clears.
    void SetEndAction(InvocationArg<CompositionSequence*>* action) { endAction_ = action; }
    void ClearEndAction() { endAction_.reset(); }
    InvocationArg<CompositionSequence*>* GetEndAction() const { return endAction_.get(); }

    void RegisterParentInfo(const ph::string& childName, const ph::string& parentName);
    // Links each recorded child to its recorded parent (direct children, both
    // elements); pairs that do not resolve are dropped. The list is emptied.
    void ResolveParentInformation();
    size_t GetPendingParentInfoCount() const { return parentInfo_.size(); }

private:
    void setFlag(uint32_t bit, bool on) { flags_ = on ? (flags_ | bit) : (flags_ & ~bit); }
    void clampChildDurations();
    void callEndAction();

    uint32_t flags_ = kDestroysOnEnd;
    std::vector<std::pair<ph::string, ph::string>> parentInfo_;
    float duration_ = 1.0f;
    float currentTime_ = 0.0f;
    float speed_ = 1.0f;
    float delay_ = 0.0f;
    ph::Pointer<InvocationArg<CompositionSequence*>> endAction_;
};

}  // namespace wf
