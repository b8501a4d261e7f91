#pragma once
#include "audio/AudioManager.h"
#include "platform/audio/AudioDevice.h"
#include <cstdint>
#include <map>
#include <vector>

namespace wf {

class AudioManagerImpl;

// A track over one output stream of the device layer. Owns its share of the
// stream and the fade state; the bank volume comes from its manager.
class AudioTrackImpl : public AudioTrack {
public:
    using BankVolumeGetter = float (AudioManager::*)() const;

    AudioTrackImpl(const ph::string& name, snd::OutputStreamPtr stream, int sampleRate,
                   AudioManager* manager, BankVolumeGetter bankVolume);
    ~AudioTrackImpl() override;

    void SetRepeat(bool repeat) override;
    void Play() override;
    bool IsPlaying() override;
    void Pause() override;
    void Stop() override;
    void Update(float dt, float bankVolume) override;
    float GetPosition() override;

    // The manager's pause and resume of everything.
    void Suspend();
    void Resume();
    bool IsSuspended() const { return suspended_; }
    bool IsPaused() const { return paused_; }

private:
    // Passes a volume to the stream only when it changed.
    void SetStreamVolume(float volume);
    float BankVolume() const { return (manager_->*bankVolume_)(); }

    snd::OutputStreamPtr stream_;
    int sampleRate_;
    float lastStreamVolume_ = 1.0f;
    float fadeInLeft_ = -1.0f;
    float fadeOutLeft_ = -1.0f;
    AudioManager* manager_;
    BankVolumeGetter bankVolume_;
    bool suspended_ = false;
    bool paused_ = false;
    int64_t savedPosition_ = 0;
};

// The manager over the device layer. Owns the device and the four banks; a bank
// holds the only engine-side reference that keeps a track alive.
class AudioManagerImpl : public AudioManager {
public:
    AudioManagerImpl() = default;
    ~AudioManagerImpl() override;
    AudioManagerImpl(const AudioManagerImpl&) = delete;
    AudioManagerImpl& operator=(const AudioManagerImpl&) = delete;

    bool Init() override;
    // Init over a device the caller opened (a loopback device in tests); null
    // takes the no-device path.
    bool InitWithDevice(snd::DevicePtr device);
    void Shutdown() override;
    void Update(float dt) override;

    AudioTrack* addSound(const ph::string& name, const ph::string& path) override;
    AudioTrack* GetSound(const ph::string& name) override;
    int RemoveSound(const ph::string& name) override;
    AudioTrack* addMusic(const ph::string& name, const ph::string& path) override;
    AudioTrack* GetMusic(const ph::string& name) override;
    int RemoveMusic(const ph::string& name) override;
    AudioTrack* addVoice(const ph::string& name, const ph::string& path) override;
    AudioTrack* GetVoice(const ph::string& name) override;
    int RemoveVoice(const ph::string& name) override;
    AudioTrack* addAmbient(const ph::string& name, const ph::string& path) override;
    AudioTrack* GetAmbient(const ph::string& name) override;
    int RemoveAmbient(const ph::string& name) override;
    AudioTrack* addMovieTrack(const ph::string& path) override;
    void MovieUpdated(AudioTrack* track) override;
    void RemoveAll() override;
    void PauseAll() override;
    void ResumeAll() override;

    bool HasDevice() const { return device_ != nullptr; }
    const snd::DevicePtr& GetDevice() const { return device_; }

private:
    using Bank = std::map<ph::string, ph::Pointer<AudioTrackImpl>>;

    // A movie's track and whether its movie was updated since the last Update.
    struct MovieTrack {
        ph::Pointer<AudioTrackImpl> track;
        bool updated = true;
        bool stalled = false;  // paused here because its picture stood still
    };

    // Which tracks keep their voices when every voice of the output plays:
    // music and movie tracks first, then voices, ambient loops, effects.
    enum VoicePriority { kEffects = 0, kAmbient = 1, kVoices = 2, kMusic = 3 };

    AudioTrackImpl* AddTrack(Bank& bank, const ph::string& name, const ph::string& path,
                             AudioTrackImpl::BankVolumeGetter bankVolume, bool streamed, VoicePriority priority);
    // A new track over the file, held by the returned pointer alone; null
    // (with a log line) when there is no device or the file does not play.
    ph::Pointer<AudioTrackImpl> OpenTrack(const ph::string& name, const ph::string& path,
                                          AudioTrackImpl::BankVolumeGetter bankVolume, bool streamed,
                                          VoicePriority priority);
    void UpdateMovieTracks(float dt);
    static AudioTrackImpl* FindTrack(Bank& bank, const ph::string& name);

    snd::DevicePtr device_;
    Bank sounds_;
    Bank music_;
    Bank voices_;
    Bank ambients_;
    std::vector<MovieTrack> movieTracks_;
};

}  // namespace wf
