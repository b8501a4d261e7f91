/*
 * Holds the one shared generator, built with seed 1 on first use.
 */
#include "foundation/Random.h"

namespace ph {

Random& crtRandom()
{
    static Random instance(1);
    return instance;
}

}  // namespace ph
