/*
 * Shared helpers for the widgets: they pack and fade colours with alpha in the top byte, stretch a
 * picture over a rectangle, and test a screen point against a picture's alpha.
 */
#include "app/widgets/WidgetDrawing.h"

#include "render/Sprite.h"
#include "render/SystemLink.h"
#include "system/HGE.h"

#include <algorithm>

namespace widgets {

uint32_t ComposeColor(int a, int r, int g, int b)
{
    // Clamping keeps a channel from spilling into its neighbour's bits: 300 becomes 255, and -5
    // becomes 0.
    auto channel = [](int v) { return static_cast<uint32_t>(std::min(255, std::max(0, v))); };
    return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

uint32_t WithOpacity(uint32_t color, float opacity)
{
    // Only alpha is scaled: 0x80FF0000 at opacity 0.5 goes from 128 to 64, giving 0x40FF0000.
    float alpha = static_cast<float>(color >> 24) * opacity;
    alpha = alpha > 0.0f ? (alpha < 255.0f ? alpha : 255.0f) : 0.0f;  // NaN counts as 0
    return (static_cast<uint32_t>(alpha) << 24) | (color & 0x00FFFFFF);
}

void DrawStretched(const pr::Animation& picture, const ph::Rect& rect, uint32_t color)
{
    // A copy, so the picture keeps its own corners and colours; the texture coordinates carry over
    // unchanged.
    hgeQuad quad = picture.GetQuad();
    const float xs[4] = {rect.minX(), rect.maxX(), rect.maxX(), rect.minX()};
    const float ys[4] = {rect.minY(), rect.minY(), rect.maxY(), rect.maxY()};
    for (int i = 0; i < 4; ++i) {
        quad.v[i].x = xs[i];
        quad.v[i].y = ys[i];
        quad.v[i].col = color;
    }
    if (HGE* hge = pr::AcquireSystem()) {
        hge->Gfx_RenderQuad(&quad);
        // Gives back the reference taken by the acquire above.
        hge->Release();
    }
}

bool HitsPicture(const pr::Animation& picture, const ph::AffineTransform& global, ph::Vector<float> point)
{
    ph::AffineTransform inverse;
    if (!inverse.invert(global))
        return false;  // a flattened widget has no inside
    const ph::Vector<float> local = inverse.applyToPoint(point);
    return picture.TestAlpha(local.x, local.y);
}

}  // namespace widgets
