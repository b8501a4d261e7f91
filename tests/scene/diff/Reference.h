#pragma once
#include <cstdint>
#include <string>

namespace scenediff {

class World;

// After a frame, every value the scene keeps against the same value computed
// from scratch, from each element's own properties and its chain by the
// documented rules: the global opacity of every live element (it is computed
// when asked); the global transform of every element the frame drew or reached
// as a transform parent, a sprite's corners, local and screen bounds, a
// panel's and game button's screen rectangle and an engine button's corners;
// the quads the frame drew, in order: a label's background over its hit area,
// which is the box of all it drew, and both where its layout from scratch
// puts them; and at a few points (about some up-to-date elements' areas,
// chosen by `seed`) each up-to-date element's hit test and the search from the
// root. Returns what differs first, empty when nothing does.
std::string CheckFrame(World& world, uint32_t seed);

// Between frames: one element's global opacity.
std::string CheckOpacity(World& world, int id);

// What the checks compared since the process began, to show that a run looked
// at something: kept transforms, sprites' corners and bounds, drawn quads,
// labels laid out, panels' and game buttons' rectangles, controls drawn again,
// hit tests (and how many hit) and searches (and how many found an element),
// and the answers left out as too close to an edge to call.
struct CheckCounts {
    long opacities = 0, transforms = 0, sprites = 0, quads = 0;
    long labels = 0, widgets = 0, controls = 0;
    long hitTests = 0, hits = 0, searches = 0, found = 0, unsure = 0;
};
CheckCounts& Counts();

}  // namespace scenediff
