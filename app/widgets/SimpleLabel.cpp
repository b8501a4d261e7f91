#include "app/widgets/SimpleLabel.h"

#include "app/widgets/WidgetDrawing.h"
#include "render/Font.h"
#include "render/ResourceCache.h"
#include "render/Sprite.h"

#include <algorithm>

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
    return cache ? cache->GetFont(fontName_) : nullptr;
}

void SimpleLabel::SetText(const ph::string& text)
{
    text_ = text;
    font();  // loads it now rather than in the middle of a frame
    flags_ |= kLayoutNeeded;
    glyphs_.Clear();  // laid out again at the next draw
}

void SimpleLabel::SetTextColor(int a, int r, int g, int b) { textColor_ = widgets::ComposeColor(a, r, g, b); }

void SimpleLabel::SetBgColor(int a, int r, int g, int b) { bgColor_ = widgets::ComposeColor(a, r, g, b); }

void SimpleLabel::Layout()
{
    const float m = layoutScale();
    textExtent_ = ph::Rect();
    pr::Font* f = font();
    if (f && !text_.empty()) {
        const float scale = f->GetScale(), tracking = f->GetTracking(), spacing = f->GetSpacing();
        f->SetScale(fontScale_ * m);
        f->SetTracking(fontTracking_ * m);
        f->SetSpacing(fontSpacing_ * m);
        const float lines = static_cast<float>(std::count(text_.begin(), text_.end(), '\n') + 1);
        textExtent_ = ph::Rect(0.0f, 0.0f, f->GetTextWidth(text_.c_str()), lines * f->GetLineHeight() * f->GetScale());
        f->SetScale(scale);
        f->SetTracking(tracking);
        f->SetSpacing(spacing);
    }
    flags_ &= ~uint32_t(kLayoutNeeded);

    ph::Rect bounds = textExtent_;
    const uint32_t horizontal = alignment_ & 3u, vertical = alignment_ & 12u;
    if (horizontal == pr::Font::ALIGN_CENTER)
        bounds.origin.x -= bounds.width() * 0.5f;
    else if (horizontal == pr::Font::ALIGN_RIGHT)
        bounds.origin.x -= bounds.width();
    if (vertical == pr::Font::ALIGN_MIDDLE)
        bounds.origin.y -= bounds.height() * 0.5f;
    else if (vertical == pr::Font::ALIGN_BOTTOM)
        bounds.origin.y -= bounds.height();
    SetBounds(bounds.origin.x, bounds.origin.y, bounds.width(), bounds.height());
}

bool SimpleLabel::UpdateTransform(int32_t frameId)
{
    if (flags_ & kLayoutNeeded)
        Layout();
    return MorvaleGUIElement::UpdateTransform(frameId);
}

pr::TextLayout::Settings SimpleLabel::glyphSettings(const pr::Font& font) const
{
    const float m = layoutScale();
    pr::TextLayout::Settings settings;
    settings.scale = fontScale_ * m;
    settings.proportion = font.GetProportion();
    settings.rotation = fontAngle_;
    settings.tracking = fontTracking_ * m;
    settings.spacing = fontSpacing_ * m;
    settings.halign = static_cast<int>(alignment_ & 3u);
    return settings;
}

void SimpleLabel::render()
{
    pr::Font* f = font();
    const float opacity = GetGlobalOpacity();
    const uint32_t text = widgets::WithOpacity(textColor_, opacity);
    const uint32_t background = widgets::WithOpacity(bgColor_, opacity);
    pr::RenderRect(screenRect_, background);
    if (!f) {
        glyphs_.Clear();  // lets the font go
        return;
    }

    // Laid out in the font's own settings for this label, as a draw through
    // the font would take them.
    const pr::TextLayout::Settings settings = glyphSettings(*f);
    if (!glyphs_.IsLaidOutIn(f, settings))
        glyphs_.Build(f, text_, settings);

    const float m = layoutScale();
    const int horizontal = settings.halign;
    const float x = horizontal == pr::Font::ALIGN_LEFT ? screenRect_.origin.x
                                                        : screenRect_.origin.x - bounds_.origin.x * m;
    const uint32_t color = f->GetColor();
    f->SetColor(text);
    glyphs_.Draw(x, screenRect_.origin.y, pr::VisibleScreenArea());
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
    label.SetAlignment(v | h);
}
