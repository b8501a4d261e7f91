#pragma once
#include "foundation/Pointer.h"
#include "framework/Invocation.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wf {

// The track selector of an animator; scripts pass the number.
enum AnimationTraceID : int32_t {
    kTraceX = 1,
    kTraceY = 2,
    kTraceAngle = 3,
    kTraceOpacity = 4,
    kTraceScale = 5,
    kTraceScaleX = 6,
    kTraceScaleY = 7,
};

static const int32_t kFirstTrace = kTraceX;
static const int32_t kLastTrace = kTraceScaleY;

struct AnimationKey {
    float time;
    float value;
};

// One animated value: owns its keys (kept in the order added until sorted) and a
// reference to the callback that receives the value. Evaluation walks a cursor
// from the last evaluated key, so steadily moving time costs one comparison.
class AnimationTrack {
public:
    static constexpr uint32_t kUnsorted = 1;

    void AddKey(float time, float value);
    void Reserve(size_t count) { keys_.reserve(count); }
    // Keys, bounds and cursor go; the unsorted bit and the setter stay.
    void EraseKeys();
    void Shift(float dt);
    // By time; keys at one time keep the order they were added in.
    void Sort();

    bool HasKeys() const { return !keys_.empty(); }
    bool IsUnsorted() const { return (flags_ & kUnsorted) != 0; }
    float GetMinTime() const { return minTime_; }
    float GetMaxTime() const { return maxTime_; }
    uint32_t GetKeyCount() const { return static_cast<uint32_t>(keys_.size()); }
    uint32_t GetCursor() const { return cursor_; }
    const std::vector<AnimationKey>& GetKeys() const { return keys_; }

    void SetCursorToStart() { cursor_ = 0; }
    void SetCursorToEnd() { cursor_ = keys_.empty() ? 0 : static_cast<uint32_t>(keys_.size() - 1); }

    // The value at time t, linearly interpolated; times outside the keys take
    // the first or last key. False when the track has no keys. Never reads
    // outside the keys, sorted or not.
    bool Evaluate(float t, float* value);

    void SetSetter(InvocationArg<float>* setter) { setter_ = setter; }
    InvocationArg<float>* GetSetter() const { return setter_.get(); }

private:
    uint32_t flags_ = 0;
    float minTime_ = 3.4028235e38f;
    float maxTime_ = 0.0f;
    uint32_t cursor_ = 0;
    std::vector<AnimationKey> keys_;
    ph::Pointer<InvocationArg<float>> setter_;
};

}  // namespace wf
