/*
 * Turns audio files into tracks on one output device and drives them frame by frame. A device has
 * to be open before tracks can be added; each bank track is then found by name, while movie tracks
 * sit in a list apart. What is heard is the track's volume times its bank's, scaled by a running
 * fade. Play and Stop only start a fade, and Update runs it down, so a track that is no longer
 * updated never finishes one.
 */
#include "audio/AudioManagerImpl.h"
#include "foundation/FileSystem.h"
#include "foundation/Log.h"
#include "foundation/PathResolve.h"

namespace wf {

namespace {

// One fade, in and out, lasts this long whatever the frame rate.
constexpr float kFadeSeconds = 1.0f;

}  // namespace

float ClampVolume(float volume)
{
    // Any comparison with NaN is false, so the negated test catches it; volume <= 0.0f would let
    // it through.
    if (!(volume > 0.0f))  // NaN too
        return 0.0f;
    return volume > 1.0f ? 1.0f : volume;
}

// Only stores the value; a playing stream takes it over at the next Update.
void AudioTrack::SetVolume(float volume) { volume_ = ClampVolume(volume); }

// ---------------------------------------------------------------------------

AudioTrackImpl::AudioTrackImpl(const ph::string& name, snd::OutputStreamPtr stream, int sampleRate,
                               AudioManager* manager, BankVolumeGetter bankVolume)
    : AudioTrack(name), stream_(std::move(stream)), sampleRate_(sampleRate), manager_(manager),
      bankVolume_(bankVolume)
{
}

AudioTrackImpl::~AudioTrackImpl()
{
    // A fading track is cut here: the stream goes with the track.
    Stop();
}

void AudioTrackImpl::SetRepeat(bool repeat)
{
    stream_->setRepeat(repeat);
    repeat_ = repeat;
}

void AudioTrackImpl::Play()
{
    // A fade-in starts silent, so nothing is heard at full volume before the first Update.
    if (fade_) {
        fadeInLeft_ = kFadeSeconds;
        fadeOutLeft_ = -1.0f;
        SetStreamVolume(0.0f);
    } else {
        // A fade left running from an earlier Play or Stop would otherwise take
        // this start back down, or stop it.
        fadeInLeft_ = -1.0f;
        fadeOutLeft_ = -1.0f;
        // Set here rather than left to Update, so the first moments already have the right level:
        // volume 0.5 in a bank at 0.8 starts at 0.4.
        SetStreamVolume(volume_ * BankVolume());
    }
    // Stop switches repeating off on the stream but leaves repeat_ alone, so it is passed on again
    // at each start.
    stream_->setRepeat(repeat_);
    stream_->play();
    if (paused_) {
        paused_ = false;
        stream_->setPosition(savedPosition_);
    }
}

bool AudioTrackImpl::IsPlaying() { return stream_->isPlaying(); }

void AudioTrackImpl::Pause()
{
    // A second call must not overwrite the saved position.
    if (paused_)
        return;
    savedPosition_ = stream_->getPosition();
    stream_->stop();
    paused_ = true;
}

void AudioTrackImpl::Stop()
{
    if (!stream_->isPlaying())
        return;
    // The stream plays on and IsPlaying stays true until Update has run the countdown out. The
    // fade-in is cancelled because Update looks at it first and would never reach the fade-out.
    if (fade_) {
        paused_ = false;
        fadeOutLeft_ = kFadeSeconds;
        fadeInLeft_ = -1.0f;
        return;
    }
    stream_->setRepeat(false);
    stream_->stop();
    stream_->reset();
    paused_ = false;
    fadeInLeft_ = -1.0f;
    fadeOutLeft_ = -1.0f;
}

void AudioTrackImpl::Update(float dt, float bankVolume)
{
    // Fades stand still while a track is paused or suspended.
    if (!stream_->isPlaying())
        return;
    if (!(dt > 0.0f))  // NaN and negative steps advance nothing
        dt = 0.0f;
    const float full = volume_ * bankVolume;
    // The seconds left serve directly as the volume factor, which works only because a fade lasts
    // exactly one second. With full at 0.8 and 0.25 s gone, 0.75 is left: a fade-in gives 0.25 *
    // 0.8 = 0.2, a fade-out 0.75 * 0.8 = 0.6.
    if (fadeInLeft_ > 0.0f) {
        fadeInLeft_ -= dt;
        SetStreamVolume(fadeInLeft_ <= 0.0f ? full : (1.0f - fadeInLeft_) * full);
    } else if (fadeOutLeft_ > 0.0f) {
        fadeOutLeft_ -= dt;
        if (fadeOutLeft_ <= 0.0f) {
            stream_->setRepeat(false);
            stream_->stop();
            stream_->reset();
        } else {
            SetStreamVolume(fadeOutLeft_ * full);
        }
    } else {
        SetStreamVolume(full);
    }
}

float AudioTrackImpl::GetPosition()
{
    // Divided as double, so a large frame count is not rounded before the division; 66150 frames
    // at 44100 Hz give 1.5.
    return static_cast<float>(static_cast<double>(stream_->getPosition()) / sampleRate_);
}

void AudioTrackImpl::Suspend()
{
    // Only a playing track gets the mark, so Resume leaves alone those that were silent or paused
    // already. The stream is not reset and keeps its place.
    if (!stream_->isPlaying())
        return;
    stream_->stop();
    suspended_ = true;
}

void AudioTrackImpl::Resume()
{
    if (!suspended_)
        return;
    stream_->play();
    suspended_ = false;
}

void AudioTrackImpl::SetStreamVolume(float volume)
{
    volume = ClampVolume(volume);
    if (volume == lastStreamVolume_)
        return;
    stream_->setVolume(volume);
    // Remembers what the stream reports, not what was asked for, and the next call compares
    // against that.
    lastStreamVolume_ = stream_->getVolume();
}

// ---------------------------------------------------------------------------

void AudioManager::PlayMusic(const ph::string& name, bool fade)
{
    AudioTrack* next = GetMusic(name);
    if (!next)
        return;
    if (currentMusic_) {
        // The flag decides whether the Stop below fades or cuts. When the same track is chosen
        // again, the later Play cancels the fade-out that Stop began.
        if (currentMusic_->IsPlaying())
            currentMusic_->SetFadeInOut(fade);
        currentMusic_->Stop();
    }
    next->SetFadeInOut(fade);
    next->Play();
    currentMusic_ = next;
}

AudioManager* AudioManager::Instance()
{
    static AudioManagerImpl instance;
    return &instance;
}

AudioManagerImpl::~AudioManagerImpl()
{
    Shutdown();
    RemoveAll();
    // This pointer is a base class member, so without the reset the last music track could outlive
    // the members of this class.
    currentMusic_.reset();
}

bool AudioManagerImpl::Init()
{
    // A second call keeps the open device; after a failure or Shutdown it tries again.
    if (device_)
        return true;
    return InitWithDevice(snd::OpenDevice(nullptr, "global=false"));
}

bool AudioManagerImpl::InitWithDevice(snd::DevicePtr device)
{
    device_ = std::move(device);
    if (!device_) {
        PH_LOG(0) << "Audio device initialization failed.";
        if (noDeviceHandler_)
            noDeviceHandler_("WARNING", "NO_SOUND_CARD");
        return false;
    }
    PH_LOG(2) << "Audio device initialization successful.";
    return true;
}

void AudioManagerImpl::Shutdown()
{
    if (!device_)
        return;
    // Tracks still held elsewhere stay valid and go quiet.
    device_->close();
    device_.reset();
}

void AudioManagerImpl::Update(float dt)
{
    const struct {
        Bank& bank;
        float volume;
    } banks[] = {{sounds_, soundVolume_}, {music_, musicVolume_}, {voices_, voiceVolume_},
                 {ambients_, ambientVolume_}};
    for (const auto& entry : banks)
        for (auto& track : entry.bank)
            track.second->Update(dt, entry.volume);
    UpdateMovieTracks(dt);
}

void AudioManagerImpl::UpdateMovieTracks(float dt)
{
    // Compacts the list in place: kept is the next free slot. If the second of three entries was
    // let go, the third moves into slot 1, kept ends at 2 and the resize cuts the tail.
    size_t kept = 0;
    for (size_t i = 0; i < movieTracks_.size(); ++i) {
        MovieTrack& entry = movieTracks_[i];
        if (entry.track->GetCount() == 1)
            continue;  // its movie let it go
        if (!entry.updated && !entry.stalled && entry.track->IsPlaying()) {
            entry.track->Pause();
            entry.stalled = true;
        }
        entry.updated = false;
        entry.track->Update(dt, musicVolume_);
        if (kept != i)
            movieTracks_[kept] = std::move(entry);
        ++kept;
    }
    movieTracks_.resize(kept);
}

AudioTrackImpl* AudioManagerImpl::AddTrack(Bank& bank, const ph::string& name, const ph::string& path,
                                           AudioTrackImpl::BankVolumeGetter bankVolume, bool streamed,
                                           VoicePriority priority)
{
    // A name already in the bank wins: the new path is not opened.
    if (AudioTrackImpl* existing = FindTrack(bank, name))
        return existing;
    ph::Pointer<AudioTrackImpl> track = OpenTrack(name, path, bankVolume, streamed, priority);
    if (!track)
        return nullptr;
    // The slot is made only after the file has opened, so a failure leaves no null entry for
    // Update to trip over.
    ph::Pointer<AudioTrackImpl>& slot = bank[name];
    slot = track;
    return slot.get();
}

ph::Pointer<AudioTrackImpl> AudioManagerImpl::OpenTrack(const ph::string& name, const ph::string& path,
                                                        AudioTrackImpl::BankVolumeGetter bankVolume, bool streamed,
                                                        VoicePriority priority)
{
    if (!device_ || !device_->isOpen())
        return nullptr;
    // Scripts name files the Windows way; an unresolved name still reaches the
    // decoder so that the failure is logged under it.
    const ph::string full = ph::FileSystem::instance()->fullPath(path, false);
    ph::string file = ph::resolveExistingPath(full);
    if (file.empty())
        file = full;
    snd::SampleSourcePtr source = snd::OpenSampleSource(file);
    if (!source)
        return nullptr;
    snd::OutputStreamPtr stream = device_->openSound(source, streamed);
    if (!stream) {
        PH_LOG(0) << "Audio: cannot play \"" << file << "\"";
        return nullptr;
    }
    stream->setPriority(priority);
    // The object starts with one reference and the pointer adds another. Unless the first is
    // released, a movie track would never fall to the count of 1 at which UpdateMovieTracks drops
    // it.
    ph::Pointer<AudioTrackImpl> track(
        new AudioTrackImpl(name, std::move(stream), source->getSampleRate(), this, bankVolume));
    track->Release();  // the pointer now holds the only reference
    return track;
}

AudioTrackImpl* AudioManagerImpl::FindTrack(Bank& bank, const ph::string& name)
{
    auto found = bank.find(name);
    return found == bank.end() ? nullptr : found->second.get();
}

AudioTrack* AudioManagerImpl::addSound(const ph::string& name, const ph::string& path)
{
    return AddTrack(sounds_, name, path, &AudioManager::GetSoundVolume, false, kEffects);
}
AudioTrack* AudioManagerImpl::GetSound(const ph::string& name) { return FindTrack(sounds_, name); }
// Gives 1 if the name was there, otherwise 0. A track held elsewhere lives on but gets no more
// updates from the bank.
int AudioManagerImpl::RemoveSound(const ph::string& name) { return static_cast<int>(sounds_.erase(name)); }

AudioTrack* AudioManagerImpl::addMusic(const ph::string& name, const ph::string& path)
{
    AudioTrackImpl* track = AddTrack(music_, name, path, &AudioManager::GetMusicVolume, true, kMusic);
    if (track)
        track->SetRepeat(true);
    return track;
}
AudioTrack* AudioManagerImpl::GetMusic(const ph::string& name) { return FindTrack(music_, name); }
int AudioManagerImpl::RemoveMusic(const ph::string& name) { return static_cast<int>(music_.erase(name)); }

AudioTrack* AudioManagerImpl::addVoice(const ph::string& name, const ph::string& path)
{
    return AddTrack(voices_, name, path, &AudioManager::GetVoiceVolume, false, kVoices);
}
AudioTrack* AudioManagerImpl::GetVoice(const ph::string& name) { return FindTrack(voices_, name); }
int AudioManagerImpl::RemoveVoice(const ph::string& name) { return static_cast<int>(voices_.erase(name)); }

AudioTrack* AudioManagerImpl::addAmbient(const ph::string& name, const ph::string& path)
{
    return AddTrack(ambients_, name, path, &AudioManager::GetAmbientVolume, false, kAmbient);
}
AudioTrack* AudioManagerImpl::GetAmbient(const ph::string& name) { return FindTrack(ambients_, name); }
int AudioManagerImpl::RemoveAmbient(const ph::string& name) { return static_cast<int>(ambients_.erase(name)); }

AudioTrack* AudioManagerImpl::addMovieTrack(const ph::string& path)
{
    ph::Pointer<AudioTrackImpl> track = OpenTrack(path, path, &AudioManager::GetMusicVolume, true, kMusic);
    if (!track)
        return nullptr;
    MovieTrack entry;
    entry.track = track;
    // Once this function returns, the list holds the only reference, so the caller has to retain
    // the track before the next Update or it is dropped.
    movieTracks_.push_back(std::move(entry));
    return track.get();
}

void AudioManagerImpl::MovieUpdated(AudioTrack* track)
{
    // A null or unknown track matches no entry and is ignored.
    for (MovieTrack& entry : movieTracks_) {
        if (entry.track.get() != track)
            continue;
        entry.updated = true;
        if (entry.stalled) {
            entry.stalled = false;
            entry.track->Play();  // on from where the pause left it
        }
        return;
    }
}

void AudioManagerImpl::RemoveAll()
{
    // The current music is not released here; currentMusic_ keeps its own reference.
    sounds_.clear();
    music_.clear();
    voices_.clear();
    ambients_.clear();
    movieTracks_.clear();
}

void AudioManagerImpl::PauseAll()
{
    for (Bank* bank : {&music_, &sounds_, &voices_, &ambients_})
        for (auto& track : *bank)
            track.second->Suspend();
    for (MovieTrack& entry : movieTracks_)
        entry.track->Suspend();
}

void AudioManagerImpl::ResumeAll()
{
    for (Bank* bank : {&music_, &sounds_, &voices_, &ambients_})
        for (auto& track : *bank)
            track.second->Resume();
    for (MovieTrack& entry : movieTracks_)
        entry.track->Resume();
}

}  // namespace wf
