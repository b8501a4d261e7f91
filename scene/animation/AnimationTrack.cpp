#include "scene/animation/AnimationTrack.h"

#include <algorithm>

namespace wf {
namespace {

// Between two keys of distinct times, t between them. In double: the
// difference of two far-apart floats overflows a float. The value is kept
// between the keys' values, which rounding could otherwise step past (a key's
// own value lost beside a much larger one).
float interpolate(const AnimationKey& k0, const AnimationKey& k1, float t)
{
    const double f = (static_cast<double>(t) - k0.time) / (static_cast<double>(k1.time) - k0.time);
    const double v = k0.value + f * (static_cast<double>(k1.value) - k0.value);
    return static_cast<float>(std::clamp(v, static_cast<double>(std::min(k0.value, k1.value)),
                                         static_cast<double>(std::max(k0.value, k1.value))));
}

}  // namespace

void AnimationTrack::AddKey(float time, float value)
{
    // The bounds come from the keys themselves: a track whose keys all lie
    // before 0 must not claim a last key at 0.
    if (keys_.empty()) {
        minTime_ = time;
        maxTime_ = time;
    } else {
        if (time > maxTime_)
            maxTime_ = time;
        if (time < minTime_)
            minTime_ = time;
    }
    keys_.push_back(AnimationKey{time, value});
    flags_ |= kUnsorted;
}

void AnimationTrack::EraseKeys()
{
    keys_.clear();
    minTime_ = 3.4028235e38f;
    maxTime_ = 0.0f;
    cursor_ = 0;
}

void AnimationTrack::Shift(float dt)
{
    if (keys_.empty())
        return;
    for (AnimationKey& key : keys_)
        key.time += dt;
    minTime_ += dt;
    maxTime_ += dt;
}

void AnimationTrack::Sort()
{
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const AnimationKey& a, const AnimationKey& b) { return a.time < b.time; });
    flags_ &= ~kUnsorted;
}

bool AnimationTrack::Evaluate(float t, float* value)
{
    const uint32_t n = static_cast<uint32_t>(keys_.size());
    if (n == 0)
        return false;
    if (t >= maxTime_) {
        cursor_ = n - 1;
        *value = keys_[cursor_].value;
        return true;
    }
    if (t <= minTime_) {
        cursor_ = 0;
        *value = keys_[0].value;
        return true;
    }
    if (cursor_ >= n)
        cursor_ = n - 1;
    while (cursor_ > 0 && keys_[cursor_].time > t)
        --cursor_;
    while (cursor_ + 1 < n && keys_[cursor_ + 1].time < t)
        ++cursor_;
    if (cursor_ + 1 >= n) {
        // Only keys added since the last sort get here.
        *value = keys_[cursor_].value;
        return true;
    }
    const AnimationKey& k0 = keys_[cursor_];
    const AnimationKey& k1 = keys_[cursor_ + 1];
    if (k0.time == k1.time)
        *value = k1.value;  // two keys at one time are a jump
    else
        *value = interpolate(k0, k1, t);
    return true;
}

}  // namespace wf
