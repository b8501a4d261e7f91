#pragma once
#include "foundation/RefCounter.h"
#include "foundation/String.h"

namespace wf {

// A named sound in one of the audio manager's banks. Owns its own settings:
// volume, repeat and whether starting and stopping fade over one second.
class AudioTrack : public ph::RefCounter {
public:
    explicit AudioTrack(const ph::string& name) : name_(name) {}
    ~AudioTrack() override = default;

    // Kept in [0, 1]; NaN counts as 0.
    virtual void SetVolume(float volume);
    virtual void SetRepeat(bool repeat) { repeat_ = repeat; }
    virtual void SetFadeInOut(bool fade) { fade_ = fade; }
    virtual void Play() = 0;
    virtual bool IsPlaying() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    // Called every frame by the manager with its bank's volume.
    virtual void Update(float dt, float bankVolume) = 0;
    // Seconds from the start of the sound.
    virtual float GetPosition() = 0;

    const ph::string& GetName() const { return name_; }
    float GetVolume() const { return volume_; }
    bool GetRepeat() const { return repeat_; }
    bool GetFadeInOut() const { return fade_; }

protected:
    ph::string name_;
    float volume_ = 1.0f;
    bool repeat_ = false;
    bool fade_ = false;
};

// [0, 1] with NaN as 0: every volume that reaches the output goes through it.
float ClampVolume(float volume);

}  // namespace wf
