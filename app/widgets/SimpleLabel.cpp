/*
 * Draws a text whose glyph places are kept between frames. Setters only store values; the
 * transform update, hit test and draw each call refreshLayout() first, which compares the current
 * font and settings with those of the last layout and rebuilds only on a difference. Bounds,
 * screen rectangle and drawing height all come from that one layout, so the box that is hit
 * matches the text that is drawn.
 */
#include "app/widgets/SimpleLabel.h"

#include "app/widgets/WidgetDrawing.h"
#include "render/Font.h"
#include "render/ResourceCache.h"
#include "render/Sprite.h"

SimpleLabel::SimpleLabel(const ph::string& text)
{
    SetName(text);
    SetText(text);
    SetTransformDirty();
}

SimpleLabel::~SimpleLabel() = default;

pr::Font* SimpleLabel::font() const
{
    pr::ResourceCache* cache = pr::ResourceCache::Instance();
    // Null without a cache, so callers have to cope with a missing font.
    return cache ? cache->GetFont(fontName_) : nullptr;
}

void SimpleLabel::SetText(const ph::string& text)
{
    text_ = text;
    font();  // loads it now rather than in the middle of a frame
    flags_ |= kLayoutNeeded;
    glyphs_.Clear();  // laid out again before the next use
}

void SimpleLabel::SetTextColor(int a, int r, int g, int b) { textColor_ = widgets::ComposeColor(a, r, g, b); }

void SimpleLabel::SetBgColor(int a, int r, int g, int b) { bgColor_ = widgets::ComposeColor(a, r, g, b); }

pr::TextLayout::Settings SimpleLabel::glyphSettings(const pr::Font* font) const
{
    // The element's scale goes into the layout itself. With an element scale of (2, 1.5) and a
    // font scale of 0.5, the glyphs are laid out at 1.0, and a tracking of 3 becomes 6.
    const float m = layoutScale();
    pr::TextLayout::Settings settings;
    settings.scale = fontScale_ * m;
    settings.proportion = font ? font->GetProportion() : 1.0f;
    settings.rotation = fontAngle_;
    settings.tracking = fontTracking_ * m;
    settings.spacing = fontSpacing_ * m;
    settings.halign = static_cast<int>(alignment_ & 3u);
    return settings;
}

void SimpleLabel::refreshLayout()
{
    // Laid out in the font's own settings for this label, as a draw through
    // the font would take them: another widget may have changed its proportion.
    pr::Font* f = font();
    const pr::TextLayout::Settings settings = glyphSettings(f);
    // Vertical alignment is not among the glyph settings: changing it alone moves the box and
    // keeps the glyphs. Horizontal alignment is, so changing that lays the text out again.
    const uint32_t vertical = alignment_ & 12u;
    const bool glyphsStale = (flags_ & kLayoutNeeded) || !glyphs_.IsLaidOutIn(f, settings);
    if (!glyphsStale && vertical == placedVertical_)
        return;
    if (glyphsStale) {
        glyphs_.Build(f, text_, settings);
        flags_ &= ~uint32_t(kLayoutNeeded);
        textExtent_ = glyphs_.GetExtent();
    }
    placedVertical_ = vertical;
    // For an extent from -4 to 16, top gives 4 (box 0 to 20), bottom gives -16 (box -20 to 0) and
    // middle gives -6 (box -10 to 10).
    float top = -textExtent_.minY();
    if (vertical == pr::Font::ALIGN_BOTTOM)
        top = -textExtent_.maxY();
    else if (vertical == pr::Font::ALIGN_MIDDLE)
        top = -(textExtent_.minY() + textExtent_.maxY()) * 0.5f;
    textTop_ = top;
    // The transform stays as it is: only the rectangle moves, at once.
    bounds_ = ph::Rect(textExtent_.minX(), textExtent_.minY() + top, textExtent_.width(), textExtent_.height());
    screenRect_ = PlaceBounds();
}

ph::Vector<float> SimpleLabel::anchor() const
{
    return globalTransform_.applyToPoint(ph::Vector<float>(0.0f, 0.0f));
}

ph::Rect SimpleLabel::PlaceBounds() const
{
    const ph::Vector<float> origin = anchor();
    // Only the origin goes through the transform. Sending the whole box through it would apply the
    // element's scale a second time.
    return ph::Rect(origin.x + bounds_.minX(), origin.y + bounds_.minY(), bounds_.width(), bounds_.height());
}

bool SimpleLabel::UpdateTransform(int32_t frameId)
{
    // Goes first, so that the base class works with the bounds of the current text.
    refreshLayout();
    return MorvaleGUIElement::UpdateTransform(frameId);
}

bool SimpleLabel::HitTest(ph::Vector<float> point)
{
    if (IsSuspended())
        return false;
    refreshLayout();
    return MorvaleGUIElement::HitTest(point);
}

void SimpleLabel::render()
{
    refreshLayout();
    const float opacity = GetGlobalOpacity();
    pr::RenderRect(screenRect_, widgets::WithOpacity(bgColor_, opacity));
    pr::Font* f = glyphs_.GetFont();
    // Without a font only the background is drawn.
    if (!f)
        return;
    // The font is shared through the cache, so its colour is put back after the draw for its other
    // users.
    const uint32_t color = f->GetColor();
    f->SetColor(widgets::WithOpacity(textColor_, opacity));
    const ph::Vector<float> origin = anchor();
    glyphs_.Draw(origin.x, origin.y + textTop_, pr::VisibleScreenArea());
    f->SetColor(color);
}

void SetTextAlignment(SimpleLabel& label, const ph::string& horizontal, const ph::string& vertical)
{
    if (horizontal.empty() || vertical.empty())
        return;
    uint32_t h = pr::Font::ALIGN_LEFT;
    if (horizontal == "center")
        h = pr::Font::ALIGN_CENTER;
    else if (horizontal == "right")
        h = pr::Font::ALIGN_RIGHT;
    uint32_t v = pr::Font::ALIGN_TOP;
    if (vertical == "center")
        v = pr::Font::ALIGN_MIDDLE;
    else if (vertical == "bottom")
        v = pr::Font::ALIGN_BOTTOM;
    // The two parts use separate bits: "center" with "bottom" gives 2 | 4 = 6.
    label.SetAlignment(v | h);
}
