/*
 * Ties a scene element to a track that a bank already holds. Each subclass passes its bank's
 * getter, and the lookup happens once, in the constructor, so the track has to be added first.
 * With an empty or unknown name the element stays silent and its volume reads 0.
 */
#include "audio/elements/TrackElement.h"

#include "audio/elements/AmbientElement.h"
#include "audio/elements/SoundElement.h"
#include "audio/elements/VoiceElement.h"

namespace wf {

TrackElement::TrackElement(const ph::string& trackName, BankLookup lookup) : trackName_(trackName)
{
    if (trackName_.empty())
        return;
    track_ = (AudioManager::Instance()->*lookup)(trackName_);
    // The track is shared, so a new element overrides the volume set by an earlier holder.
    if (track_)
        track_->SetVolume(volume_);
}

TrackElement::~TrackElement()
{
    // Stops the track for every other holder too: it belongs to the bank.
    if (track_)
        track_->Stop();
}

void TrackElement::Play(bool loop)
{
    if (!track_)
        return;
    track_->SetRepeat(loop);
    track_->Play();
    // The looping flag follows the latest call, and starting again clears the mark left by
    // StopTrack.
    flags_ = loop ? (flags_ | kLooping) : (flags_ & ~kLooping);
    flags_ &= ~kStopped;
}

void TrackElement::StopTrack()
{
    if (!track_)
        return;
    track_->Stop();
    flags_ |= kStopped;
}

void TrackElement::PauseTrack()
{
    if (track_)
        track_->Pause();
}

bool TrackElement::IsPlaying() const { return track_ && track_->IsPlaying(); }

float TrackElement::GetVolume() const { return track_ ? track_->GetVolume() : 0.0f; }

void TrackElement::SetVolume(float volume)
{
    if (track_)
        track_->SetVolume(volume);
}

SoundElement::SoundElement(const ph::string& trackName) : TrackElement(trackName, &AudioManager::GetSound) {}

VoiceElement::VoiceElement(const ph::string& trackName) : TrackElement(trackName, &AudioManager::GetVoice) {}

AmbientElement::AmbientElement(const ph::string& trackName)
    : TrackElement(trackName, &AudioManager::GetAmbient)
{
}

}  // namespace wf
