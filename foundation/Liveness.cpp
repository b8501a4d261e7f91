/*
 * Frees a liveness cell once its last holder, source or watcher, releases it.
 */
#include "foundation/Liveness.h"

namespace ph {

void LivenessCell::release()
{
    if (--refs_ == 0)
        delete this;
}

}  // namespace ph
