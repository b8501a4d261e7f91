#pragma once
#include "scene/diff/Ops.h"
#include "scene/diff/Rng.h"

#include <cstdint>
#include <vector>

namespace scenediff {

class World;

// Random steps for a scene of about 1 to 60 nodes (the number drawn from the
// seed): plain, sprite and composite elements, labels, panels, buttons and the
// engine's controls made under random parents or none, every change the scene
// and the widgets offer on the nodes alive now, the script's references and
// pool, and frames whose number moves by 0, 1, many or exactly a turn of its
// 1..1000 count.
class Generator {
public:
    explicit Generator(uint64_t seed);

    Op Next(const World& world);

private:
    Op make(const World& world);
    Op frame();
    // A change that only the game's widgets or the engine's controls take.
    Op widgetStep(Do what);
    float coordinate();
    float angle();
    float scale();
    float opacity();
    float fontSetting(int which);
    // A size: nothing, a few pixels, a few hundred, now and then below zero.
    float extent();
    // A random id from `ids`, -1 when it is empty.
    int pick(const std::vector<int>& ids);

    Rng rng_;
    int size_;
    int nextId_ = 1;
    std::vector<int> live_, elements_, sprites_, composites_, parented_, targets_;
    std::vector<int> labels_, widgets_, controls_, texts_, pictured_, boxed_, valued_, buttons_;
};

}  // namespace scenediff
