#pragma once
#include "scene/diff/Ops.h"
#include "scene/diff/Rng.h"

#include <cstdint>
#include <vector>

namespace scenediff {

class World;

// Random steps for a scene of about 1 to 60 nodes (the number drawn from the
// seed): plain, sprite and composite elements made under random parents or
// none, every change the scene offers on the nodes alive now, the script's
// references and pool, and frames whose number moves by 0, 1, many or exactly
// a turn of its 1..1000 count.
class Generator {
public:
    explicit Generator(uint64_t seed);

    Op Next(const World& world);

private:
    Op make(const World& world);
    Op frame();
    float coordinate();
    float angle();
    float scale();
    float opacity();
    // A random id from `ids`, -1 when it is empty.
    int pick(const std::vector<int>& ids);

    Rng rng_;
    int size_;
    int nextId_ = 1;
    std::vector<int> live_, elements_, sprites_, composites_, parented_, targets_;
};

}  // namespace scenediff
