#pragma once
#include "audio/elements/TrackElement.h"

namespace wf {

// A track of the ambient bank tied to the scene tree.
class AmbientElement : public TrackElement {
public:
    explicit AmbientElement(const ph::string& trackName);
};

}  // namespace wf
