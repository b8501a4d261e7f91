/*
 * Fills the panel's screen rectangle with a colour, or with a picture once one is set, in which
 * case the colour tints the picture. Both are faded by the global opacity, and nothing is drawn
 * when that is below 0.01.
 */
#include "app/widgets/SimplePanel.h"

#include "app/widgets/WidgetDrawing.h"
#include "render/Sprite.h"

SimplePanel::SimplePanel(const ph::string& name) { SetName(name); }

SimplePanel::~SimplePanel() = default;

void SimplePanel::SetBgColor(int a, int r, int g, int b) { SetColor(widgets::ComposeColor(a, r, g, b)); }

void SimplePanel::SetColor(uint32_t color)
{
    color_ = color;
    flags_ |= kSolid;
}

void SimplePanel::SetBgTexture(const ph::string& textureName)
{
    texture_ = new pr::Animation(textureName);
    texture_->Release();  // the pointer holds it now
    float x = 0, y = 0, w = 0, h = 0;
    texture_->GetTextureRect(&x, &y, &w, &h);
    // Each side is filled in separately, and a size already set is kept: bounds of 200 by 0 with a
    // 64 by 32 picture become 200 by 32.
    if (bounds_.width() == 0.0f)
        SetBounds(bounds_.origin.x, bounds_.origin.y, w, bounds_.height());
    if (bounds_.height() == 0.0f)
        SetBounds(bounds_.origin.x, bounds_.origin.y, bounds_.width(), h);
    flags_ |= kTextured;
}

void SimplePanel::render()
{
    const float opacity = GetGlobalOpacity();
    if (opacity < 0.01f)
        return;
    uint32_t color = color_;
    if (!(flags_ & kSolid) && texture_)
        color = texture_->GetColor();
    color = widgets::WithOpacity(color, opacity);
    // The picture takes the place of the plain fill, even though the solid flag is still set.
    if ((flags_ & kTextured) && texture_)
        widgets::DrawStretched(*texture_, screenRect_, color);
    else
        pr::RenderRect(screenRect_, color);
}

bool SimplePanel::HitTest(ph::Vector<float> point)
{
    if (!screenRect_.contains(point))
        return false;
    return !texture_ || widgets::HitsPicture(*texture_, globalTransform_, point);
}
