#pragma once
#include "foundation/Pointer.h"
#include "scene/Object.h"
#include "scene/animation/AnimationTrack.h"

#include <cstdint>

namespace wf {

class Element;

// Moves, turns, scales and fades one element along key frames. Lives as a
// (normally paused) child of the element it drives and owns its seven tracks;
// the tracks' setters name the element without retaining it, and a weak watch
// on the element lets them reach it while it lives, also after the animator was
// taken out of its children.
class Animator : public Object {
public:
    enum Flags : uint32_t {
        kDelayedStart = 1,
        kLifeTimeSet = 2,
    };
    enum Mode : int32_t {
        kModeReverse = 1,
        kModeLoop = 4,
        kModePingPong = 8,
    };
    // More keys than this in one reserve are refused (a script's -1 arrives here
    // as four thousand million).
    static constexpr uint32_t kMaxReserve = 1u << 20;

    // Paused and invisible: it draws nothing and waits for Play.
    Animator();
    ~Animator() override;

    bool update(float dt) override;
    // Binds the tracks to a new element parent; a parent that is not an element
    // drops them.
    void OnParentChanged() override;

    // Ids outside 1 to 7 and times or values that are not finite are refused
    // with a log line.
    void SetKey(int32_t id, float time, float value);
    void reserve(int32_t id, uint32_t count);
    void EraseAllKeys();
    void Shift(float dt);
    void setFPS(float fps);
    void SetMode(int32_t mode) { mode_ = mode; }
    int32_t GetMode() const { return mode_; }
    void SetAnimationTime(float duration);
    void SetLifeTime(float start, float end);

    // Nothing without a parent. Sorts the tracks, applies the start (or, in
    // reverse, the end) values and un-pauses.
    void Play();
    void PlayAt(float delay);
    // Apply the first or last values, set the time there and pause.
    void SetToStart();
    void SetToFinish();
    // Applies the values at t (wrapped by loop or ping-pong, else clamped to the
    // duration); the paused state stays. A time that is not finite is refused.
    void SetTime(float t);

    float GetDuration() const { return duration_; }
    float GetTime() const { return time_; }
    float GetDelay() const { return delay_; }
    float GetFrameInterval() const { return frameInterval_; }
    bool HasLifeTime() const { return (flags_ & kLifeTimeSet) != 0; }
    float GetLifeStart() const { return lifeStart_; }
    float GetLifeEnd() const { return lifeEnd_; }
    bool IsDelayed() const { return (flags_ & kDelayedStart) != 0; }
    const AnimationTrack* GetTrack(int32_t id) const;
    // The element the setters are bound to (may be gone when not reachable).
    Element* GetBoundElement() const { return bound_; }
    // The bound element while it lives, else null.
    Element* GetDrivenElement() const;

private:
    void step(float dt);
    void applyAt(float t);
    void applyLifeTime();
    void unbind();

    uint32_t flags_ = 0;
    float duration_ = 0.0f;
    float time_ = 0.0f;
    float accumulator_ = 0.0f;
    float frameInterval_ = 0.0f;
    float delay_ = 0.0f;
    float lifeStart_ = 0.0f, lifeEnd_ = 0.0f;
    int32_t mode_ = 0;
    AnimationTrack tracks_[kLastTrace];
    Element* bound_ = nullptr;
    ph::LivenessRef boundLife_;
};

}  // namespace wf
