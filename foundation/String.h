#pragma once
#include <string>

namespace ph {

// The engine's narrow byte string. No character set is implied; functions that
// read UTF-8 say so.
using string = std::string;

}  // namespace ph
