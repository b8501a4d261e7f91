#pragma once
// Drawing and hit-test helpers shared by the game's widgets.
#include "foundation/Geometry.h"

#include <cstdint>

namespace pr {
class Animation;
}

namespace widgets {

// ((a * 256 + r) * 256 + g) * 256 + b with each channel clamped to 0..255, so a
// value out of range cannot spill into the next channel.
uint32_t ComposeColor(int a, int r, int g, int b);
// The colour with its alpha multiplied by the opacity, truncated.
uint32_t WithOpacity(uint32_t color, float opacity);
// The picture's current frame over the axis-aligned screen rectangle, all four
// corners in the colour.
void DrawStretched(const pr::Animation& picture, const ph::Rect& rect, uint32_t color);
// The picture's alpha at a screen point taken back through the widget's global
// transform (the picture's top-left at the widget's local origin).
bool HitsPicture(const pr::Animation& picture, const ph::AffineTransform& global, ph::Vector<float> point);

}  // namespace widgets
