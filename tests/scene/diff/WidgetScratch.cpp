// The game's widgets and the engine's controls from scratch: a label laid out
// from its settings by the documented rules and the font's own drawing, the
// other widgets' and controls' rectangles, and their hit tests.
#include "app/widgets/SimpleButton.h"
#include "app/widgets/SimpleLabel.h"
#include "app/widgets/SimplePanel.h"
#include "foundation/StringUtils.h"
#include "render/Font.h"
#include "render/ResourceCache.h"
#include "render/Sprite.h"
#include "render/SystemLink.h"
#include "scene/diff/Scratch.h"
#include "scene/diff/World.h"
#include "scene/gui/Button.h"
#include "scene/gui/GUIControl.h"
#include "support/RecordingSystem.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

namespace scenediff {

using ph::Vector;

namespace {

// Starts inside out, so the first point added sets all four sides. Its sides mean nothing until
// then, and each user adds at least one point before reading them.
struct Box {
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    void Add(float x, float y)
    {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
};

// The lines' box of the text at (0, 0), before turning: across each line's
// start (where the font aligns it) and every place its pen reaches after a
// glyph, and from the first line's top to the last line's bottom.
Box lineBox(pr::Font& font, int halign, const std::string& text)
{
    Box box;
    box.Add(0, 0);
    // Proportion stretches only the horizontal advances; the line heights below use the scale
    // alone.
    const float sp = font.GetScale() * font.GetProportion();
    size_t begin = 0;
    int lines = 0;
    for (;;) {
        // A text ending in a newline has one more, empty line: "a\n" counts as two.
        const size_t end = std::min(text.find('\n', begin), text.size());
        const std::string line = text.substr(begin, end - begin);
        std::u16string units(ph::countUtf16Units(line.data(), static_cast<uint32_t>(line.size())), u'\0');
        if (!units.empty())
            ph::decodeUtf8(&units[0], line.data(), static_cast<uint32_t>(line.size()));
        // The font aligns a line by its own width, below zero too.
        const float width = font.GetTextWidth(units.c_str(), false);
        // The centre offset is truncated to whole pixels: a width of 25 starts the pen at -12,
        // while right alignment starts it at -25.
        float pen = halign == pr::Font::ALIGN_RIGHT ? -width
                    : halign == pr::Font::ALIGN_CENTER ? -std::trunc(width * 0.5f)
                                                       : 0.0f;
        box.Add(pen, 0);
        for (char16_t c : units) {
            const pr::Font::GlyphMetrics m = font.GetGlyphMetrics(c);
            // A character without a glyph leaves the pen where it is, tracking included.
            if (!m.sprite)
                continue;
            // Tracking is added before scaling: an advance of 10 with tracking 2 at 1.5 moves the
            // pen by 18. Each stop goes into the box because negative tracking can move the pen
            // back, so the last stop need not be the farthest.
            pen += (m.xAdvance + font.GetTracking()) * sp;
            box.Add(pen, 0);
        }
        ++lines;
        if (end >= text.size())
            break;
        begin = end + 1;
    }
    // The line step is truncated but the line height is not. Three lines of 13.5 at scale and
    // spacing 1 start at 0, 13 and 26, and the last ends at 39.5.
    const float step = std::trunc(font.GetScale() * font.GetLineHeight() * font.GetSpacing());
    const float lastTop = static_cast<float>(lines - 1) * step;
    const float height = font.GetLineHeight() * font.GetScale();
    for (float y : {height, lastTop, lastTop + height})
        box.Add(0, y);
    return box;
}

}  // namespace

uint32_t withOpacity(uint32_t color, float opacity)
{
    float alpha = static_cast<float>(color >> 24) * opacity;
    // NaN and negative values fail the comparison and become 0, and the cap keeps the cast within
    // a byte. Alpha 255 at opacity 0.5 gives 127.5, stored as 127.
    alpha = alpha > 0.0f ? std::min(alpha, 255.0f) : 0.0f;
    return (static_cast<uint32_t>(alpha) << 24) | (color & 0x00FFFFFFu);
}

std::vector<hgeQuad> drawnApart(const std::function<void()>& draw)
{
    HGE* hge = pr::AcquireSystem();
    auto* system = static_cast<test::RecordingSystem*>(hge);
    // The frame's quads are set aside and put back after the draw, so the extra drawing leaves no
    // trace in the record. The cast needs the recording system to be the one in use.
    std::vector<hgeQuad> frame = std::move(system->quads);
    system->quads.clear();
    draw();
    std::vector<hgeQuad> drawn = std::move(system->quads);
    system->quads = std::move(frame);
    hge->Release();
    return drawn;
}

const LabelFrame& Reference::label(const SimpleLabel* l)
{
    const auto found = labels_.find(l);
    // Kept by label pointer, so the font draws a label once however many points are tested against
    // it.
    return found != labels_.end() ? found->second : labels_[l] = layOut(l);
}

LabelFrame Reference::layOut(const SimpleLabel* l)
{
    LabelFrame f;
    const LabelModel* model = world_.LabelModelOf(l);
    const Global& g = global(l);
    if (!model)
        return f;
    f.defined = g.defined;  // the glyphs are the same wherever it goes
    const float o = opacity(l);
    f.textColor = withOpacity(model->textColor, o);
    f.bgColor = withOpacity(model->bgColor, o);

    // The font's settings for the label: its own times the larger of the
    // element's scales (the y one when equal).
    pr::Font& font = *pr::ResourceCache::Instance()->GetFont(model->font);
    const float sx = l->GetScaleX(), sy = l->GetScaleY();
    const float m = sx > sy ? sx : sy;
    // The low two bits of the alignment hold the horizontal choice and the next two the vertical
    // one, read further down.
    const int halign = static_cast<int>(model->alignment & 3u);
    const std::string text = model->text.substr(0, model->text.find('\0'));  // a C string to the font

    Box box;
    // With nothing to draw the box is a single point, which gives a background of no size at the
    // label's origin.
    if (text.empty() || font.IsEmpty()) {
        box.Add(0, 0);
    } else {
        // The font object comes from the shared cache and may serve other labels, so its settings
        // are saved here and put back once the glyphs are captured.
        const float scale = font.GetScale(), tracking = font.GetTracking(), spacing = font.GetSpacing();
        const float rotation = font.GetRotation();
        const uint32_t color = font.GetColor();
        font.SetScale(model->scale * m);
        font.SetTracking(model->tracking * m);
        font.SetSpacing(model->spacing * m);
        font.SetRotation(model->angle);
        font.SetColor(f.textColor);
        // Measured only after the settings above are in place, since lineBox reads scale, tracking
        // and spacing from the font.
        const Box lines = lineBox(font, halign, text);
        // The text turns as one block about the point it is drawn at.
        const float c = std::cos(model->angle), s = std::sin(model->angle);
        // All four corners are needed once the text turns. A box of 40 x 16 turned by a quarter
        // spans -16 to 0 across and 0 to 40 down.
        for (float x : {lines.minX, lines.maxX})
            for (float y : {lines.minY, lines.maxY})
                box.Add(x * c - y * s, x * s + y * c);
        f.glyphs = drawnApart([&] { font.Render(0.0f, 0.0f, halign, text.c_str()); });
        // Glyphs can stick out of their lines, so the drawn vertices widen the box. They come back
        // already turned and must not be turned again.
        for (const hgeQuad& q : f.glyphs)
            for (const hgeVertex& v : q.v)
                box.Add(v.x, v.y);
        font.SetScale(scale);
        font.SetTracking(tracking);
        font.SetSpacing(spacing);
        font.SetRotation(rotation);
        font.SetColor(color);
    }

    // The box's top, bottom or middle at the element's origin.
    const uint32_t vertical = model->alignment & 12u;
    // For a box from -3 to 29 the shift is 3 for top, -29 for bottom and -13 for middle.
    const float top = vertical == pr::Font::ALIGN_BOTTOM   ? -box.maxY
                      : vertical == pr::Font::ALIGN_MIDDLE ? -(box.minY + box.maxY) * 0.5f
                                                           : -box.minY;
    const Vector<float> origin = g.value.applyToPoint(Vector<float>(0, 0));
    // Only the origin goes through the global transform. A parent's turn or scale therefore moves
    // the label but does not turn or resize its text.
    f.screen = ph::Rect(origin.x + box.minX, origin.y + top + box.minY, box.maxX - box.minX, box.maxY - box.minY);
    // The glyphs were drawn at (0, 0) because the vertical shift depends on their own extent; here
    // they get the same move as the background.
    for (hgeQuad& q : f.glyphs) {
        for (hgeVertex& v : q.v) {
            v.x += origin.x;
            v.y += origin.y + top;
        }
    }
    // Roundings grow with the largest coordinate involved, so the tolerance follows the farthest
    // side of the box as well as the position.
    const float extent = std::max({std::fabs(box.minX), std::fabs(box.maxX), std::fabs(box.minY), std::fabs(box.maxY)});
    f.tolerance = 8 * kRounding * (g.size.tx + g.size.ty + extent + std::fabs(top)) + 1e-3f;
    return f;
}

ph::Rect Reference::placedBounds(const wf::GUIElement* e, float* tolerance)
{
    const Global& g = global(e);
    const ph::Rect b = e->GetBounds();
    const Vector<float> origin = g.value.applyToPoint(b.origin);
    // The scales of parents do not count here: a width of 100 at its own scale 2 under a parent
    // scaled by 3 is 200.
    const float w = b.width() * e->GetScaleX(), h = b.height() * e->GetScaleY();
    const float reach = std::fabs(b.minX()) + std::fabs(b.minY());
    *tolerance = 4 * kRounding * (g.size.tx + g.size.ty + (g.size.a + g.size.b + g.size.c + g.size.d) * reach +
                                  std::fabs(w) + std::fabs(h)) +
                 1e-3f;
    return ph::Rect(origin.x, origin.y, w, h);
}

ph::Rect Reference::placedRect(const wf::Element* e, float* tolerance)
{
    // The element must be a GUIControl, since the result of the cast is used directly; widgetHit
    // makes sure of that before calling.
    const auto* control = dynamic_cast<const wf::GUIControl*>(e);
    const Global& g = global(e);
    const ph::Rect r = control->GetRect();
    const Vector<float> origin = g.value.applyToPoint(r.origin);
    const float reach = std::fabs(r.minX()) + std::fabs(r.minY());
    *tolerance =
        4 * kRounding * (g.size.tx + g.size.ty + (g.size.a + g.size.b + g.size.c + g.size.d) * reach) + 1e-3f;
    return ph::Rect(origin, r.size);
}

Answer Reference::widgetHit(const wf::Element* e, Vector<float> point)
{
    if (!dynamic_cast<const wf::GUIElement*>(e) && !dynamic_cast<const wf::GUIControl*>(e))
        return Answer::No;  // a plain element or composite
    const Global& g = global(e);
    float tolerance = 0;
    if (const auto* l = dynamic_cast<const SimpleLabel*>(e)) {
        // A suspended label is never hit, so this comes before any layout is made.
        if (l->IsSuspended())
            return Answer::No;
        const LabelFrame& f = label(l);
        return f.defined ? inside(f.screen, point, 4 * f.tolerance) : Answer::Unsure;
    }
    if (const auto* panel = dynamic_cast<const SimplePanel*>(e)) {
        const ph::Rect placed = placedBounds(panel, &tolerance);
        const Answer answer = inside(placed, point, 4 * tolerance);
        // Without a background picture the panel's rectangle alone decides; with one, the alpha
        // under the point must agree too.
        if (answer == Answer::No || !panel->GetBgTexture())
            return answer;
        return both(answer, alphaAt(*panel->GetBgTexture(), toLocal(g, point, 4 * tolerance)));
    }
    if (const auto* button = dynamic_cast<const SimpleButton*>(e)) {
        const ph::Rect placed = placedBounds(button, &tolerance);
        const Answer answer = inside(placed, point, 4 * tolerance);
        if (answer == Answer::No || button->GetHitTestBoundsOnly())
            return answer;
        // Unlike a panel, a button without a picture is not hit, unless it tests its bounds only,
        // which was settled just above.
        if (!button->GetTexture())
            return Answer::No;
        return both(answer, alphaAt(*button->GetTexture(), toLocal(g, point, 4 * tolerance)));
    }
    // An engine button has no rectangle test: the point is taken into local space and the
    // picture's alpha decides alone. This stands before the general control case, which would
    // otherwise answer by rectangle for a button that is also a control.
    if (const auto* button = dynamic_cast<const wf::Button*>(e)) {
        if (!button->GetTexture())
            return Answer::No;
        const float margin = 4 * kRounding * (g.size.tx + g.size.ty) + 1e-4f;
        return alphaAt(*button->GetTexture(), toLocal(g, point, margin));
    }
    if (dynamic_cast<const wf::GUIControl*>(e)) {
        const ph::Rect placed = placedRect(e, &tolerance);
        return inside(placed, point, 4 * tolerance);
    }
    return Answer::No;
}

}  // namespace scenediff
