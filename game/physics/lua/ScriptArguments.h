#pragma once
// For the physics bindings: a number a script hands over that the checks of
// game/physics/PhysicsLimits.h refuse becomes a Lua error in the calling script.
#include "game/physics/PhysicsLimits.h"

#include <stdexcept>
#include <string>

namespace gf {
namespace physics {

// Raises "<call>: <reason>" (luabind turns the exception into the script's
// error) when the reason is not empty.
inline void Refuse(const char* call, const std::string& reason)
{
    if (!reason.empty())
        throw std::runtime_error(std::string(call) + ": " + reason);
}

}  // namespace physics
}  // namespace gf
