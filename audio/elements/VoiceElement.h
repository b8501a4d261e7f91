#pragma once
#include "audio/elements/TrackElement.h"

namespace wf {

// A track of the voice bank tied to the scene tree.
class VoiceElement : public TrackElement {
public:
    explicit VoiceElement(const ph::string& trackName);
};

}  // namespace wf
