#pragma once
#include "audio/AudioTrack.h"
#include "foundation/Pointer.h"
#include "foundation/String.h"
#include <functional>

namespace wf {

// The game's one audio manager: the output device and four banks of named
// tracks (sound, music, voice, ambient), each bank with a volume in [0, 1].
// Main thread only. Lookups return plain pointers that do not retain.
class AudioManager {
public:
    // The process-wide manager, built on first use.
    static AudioManager* Instance();

    virtual ~AudioManager() = default;

    // Opens the default output. Logs the outcome; without a device the manager
    // stays silent and the no-device handler (if any) is told.
    virtual bool Init() = 0;
    virtual void Shutdown() = 0;
    // Fades and volumes: every track of every bank, bank by bank, in name order.
    virtual void Update(float dt) = 0;

    virtual AudioTrack* addSound(const ph::string& name, const ph::string& path) = 0;
    virtual AudioTrack* GetSound(const ph::string& name) = 0;
    virtual int RemoveSound(const ph::string& name) = 0;
    // Music is streamed and repeats.
    virtual AudioTrack* addMusic(const ph::string& name, const ph::string& path) = 0;
    virtual AudioTrack* GetMusic(const ph::string& name) = 0;
    virtual int RemoveMusic(const ph::string& name) = 0;
    virtual AudioTrack* addVoice(const ph::string& name, const ph::string& path) = 0;
    virtual AudioTrack* GetVoice(const ph::string& name) = 0;
    virtual int RemoveVoice(const ph::string& name) = 0;
    virtual AudioTrack* addAmbient(const ph::string& name, const ph::string& path) = 0;
    virtual AudioTrack* GetAmbient(const ph::string& name) = 0;
    virtual int RemoveAmbient(const ph::string& name) = 0;
    // A movie's sound track: the file streamed in a track of its own, never
    // shared with a bank entry or another movie, played at the music volume,
    // updated, paused and resumed with the music. The manager keeps it while
    // its holder does. Null without a device or a playable file.
    virtual AudioTrack* addMovieTrack(const ph::string& path) = 0;
    // The movie of the track was updated this frame. A movie track whose movie
    // was not updated between two Updates (its screen or a parent was stopped,
    // so its picture stands still) is paused with it, and plays on from there
    // once the movie is updated again.
    virtual void MovieUpdated(AudioTrack* track) = 0;
    virtual void RemoveAll() = 0;
    // Window focus: stops every playing track, keeping its place, and starts
    // exactly those again.
    virtual void PauseAll() = 0;
    virtual void ResumeAll() = 0;

    // Switches the current music to the music track of that name, fading the old
    // one out and the new one in over a second when asked. Unknown names do nothing.
    void PlayMusic(const ph::string& name, bool fade);
    AudioTrack* GetCurrentMusic() const { return currentMusic_.get(); }

    // Bank volumes, clamped to [0, 1] (NaN counts as 0).
    float GetSoundVolume() const { return soundVolume_; }
    float GetMusicVolume() const { return musicVolume_; }
    float GetVoiceVolume() const { return voiceVolume_; }
    float GetAmbientVolume() const { return ambientVolume_; }
    void SetSoundVolume(float volume) { soundVolume_ = ClampVolume(volume); }
    void SetMusicVolume(float volume) { musicVolume_ = ClampVolume(volume); }
    void SetVoiceVolume(float volume) { voiceVolume_ = ClampVolume(volume); }
    void SetAmbientVolume(float volume) { ambientVolume_ = ClampVolume(volume); }

    // Told when Init finds no device, with the localization keys of the warning's
    // caption and text ("WARNING", "NO_SOUND_CARD"). The application shows them
    // without blocking; with no handler only the log line is written.
    using NoDeviceHandler = std::function<void(const ph::string& captionKey, const ph::string& textKey)>;
    void SetNoDeviceHandler(NoDeviceHandler handler) { noDeviceHandler_ = std::move(handler); }

protected:
    float soundVolume_ = 1.0f;
    float musicVolume_ = 1.0f;
    float voiceVolume_ = 1.0f;
    float ambientVolume_ = 1.0f;
    ph::Pointer<AudioTrack> currentMusic_;
    NoDeviceHandler noDeviceHandler_;
};

}  // namespace wf
