#pragma once
#include "audio/elements/TrackElement.h"

namespace wf {

// A track of the sound bank tied to the scene tree. Only this kind can be paused.
class SoundElement : public TrackElement {
public:
    explicit SoundElement(const ph::string& trackName);

    void Pause() { PauseTrack(); }
};

}  // namespace wf
