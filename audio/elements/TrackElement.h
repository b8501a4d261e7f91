#pragma once
#include "audio/AudioManager.h"
#include "audio/AudioTrack.h"
#include "foundation/Pointer.h"
#include "foundation/String.h"
#include "scene/Object.h"

#include <cstdint>

namespace wf {

// A scene object that controls one named track of an audio bank and stops it
// when the object dies (with the screen that holds it, say). Owns a counted
// reference to the track, so the track outlives its removal from the bank for
// as long as the object does; the bank still owns the track's name and volume
// updates. Draws nothing and never leaves the tree by itself. Without a track
// every operation does nothing (or answers false or 0).
class TrackElement : public Object {
public:
    enum Flags : uint32_t {
        kLooping = 1,  // the last Play asked for a loop
        kStopped = 4,  // set at construction and by StopTrack, cleared by Play
    };

    ~TrackElement() override;

    void Play(bool loop);
    // The track's own stop (a one-second fade-out when the track fades). Not
    // Object::Stop, which pauses the object and leaves the sound alone.
    void StopTrack();
    bool IsPlaying() const;
    // The track's volume, 0 without a track.
    float GetVolume() const;
    // Clamped to [0, 1] by the track.
    void SetVolume(float volume);

    uint32_t GetFlags() const { return flags_; }
    const ph::string& GetTrackName() const { return trackName_; }
    AudioTrack* GetTrack() const { return track_.get(); }

protected:
    using BankLookup = AudioTrack* (AudioManager::*)(const ph::string&);

    // Looks the name up in one bank of the audio manager; an empty or unknown
    // name leaves the object without a track.
    TrackElement(const ph::string& trackName, BankLookup lookup);

    // Keeps the track's place for the next Play.
    void PauseTrack();

private:
    uint32_t flags_ = kStopped;
    float volume_ = 1.0f;  // what the track was given at construction
    ph::string trackName_;
    ph::Pointer<AudioTrack> track_;
};

}  // namespace wf
