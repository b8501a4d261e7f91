#pragma once
#include "app/widgets/MorvaleGUIElement.h"
#include "foundation/Geometry.h"
#include "foundation/String.h"
#include "render/TextLayout.h"

#include <cstdint>

namespace pr {
class Font;
}

// A text in a bitmap font of the font cache over an optional background
// colour. Owns its text and font settings (the font itself belongs to the
// cache), the places of its glyphs and its bounds: the box the text takes up
// in drawn pixels (its lines and glyph quads, the element's scale already in
// them), placed about the element's origin by the alignment. Both are laid out
// again before the next draw or hit test whenever anything they depend on
// changed (text, font, scale, tracking, spacing, angle, alignment, the
// element's scale, the font's proportion), and never otherwise: a frame draws
// the visible glyphs only.
class SimpleLabel : public MorvaleGUIElement {
public:
    enum Flags : uint32_t { kLayoutNeeded = 1 };

    // The text is also the element's name.
    explicit SimpleLabel(const ph::string& text);
    ~SimpleLabel() override;

    void render() override;
    // Lays the text out first when it is out of date.
    bool UpdateTransform(int32_t frameId) override;
    // The same, then the screen rectangle; never hit while suspended.
    bool HitTest(ph::Vector<float> point) override;

    void SetText(const ph::string& text);
    const ph::string& GetText() const { return text_; }
    // Each channel is clamped to 0..255.
    void SetTextColor(int a, int r, int g, int b);
    uint32_t GetTextColor() const { return textColor_; }
    void SetBgColor(int a, int r, int g, int b);
    uint32_t GetBgColor() const { return bgColor_; }
    // Font settings, glyphs and bounds alike, take effect at the next draw or hit test.
    void SetFont(const ph::string& name) { fontName_ = name; }
    const ph::string& GetFont() const { return fontName_; }
    void SetFontScale(float scale) { fontScale_ = scale; }
    void SetFontTracking(float tracking) { fontTracking_ = tracking; }
    void SetFontSpacing(float spacing) { fontSpacing_ = spacing; }
    void SetFontAngle(float radians) { fontAngle_ = radians; }
    // Bits 0-1 horizontal (0 left, 1 right, 2 centre), bits 2-3 vertical (0 top,
    // 4 bottom, 8 middle). The lines are aligned at the element's origin as the
    // font aligns them; the text's box has its top, bottom or middle there.
    uint32_t GetAlignment() const { return alignment_; }
    void SetAlignment(uint32_t alignment) { alignment_ = alignment; }
    // The text's box about the point it is drawn at, as last laid out.
    const ph::Rect& GetTextExtent() const { return textExtent_; }
    // The places the last layout made.
    const pr::TextLayout& GetGlyphLayout() const { return glyphs_; }

protected:
    // The bounds are drawn pixels already: only moved to the element's origin.
    ph::Rect PlaceBounds() const override;

private:
    pr::Font* font() const;
    // The larger of the two scales.
    float layoutScale() const { return scale_.x > scale_.y ? scale_.x : scale_.y; }
    // Lays the text out when the text or anything the layout depends on
    // changed since the last time, and places the new bounds on the screen.
    void refreshLayout();
    // The settings the glyphs' places depend on in this font now.
    pr::TextLayout::Settings glyphSettings(const pr::Font* font) const;
    // The element's origin on the screen: the lines are aligned at it.
    ph::Vector<float> anchor() const;

    ph::string text_;
    uint32_t textColor_ = 0xFFFFFFFF;
    uint32_t bgColor_ = 0;
    ph::string fontName_ = "SystemFont";
    float fontScale_ = 1.0f;
    float fontTracking_ = 0.0f;
    float fontSpacing_ = 1.0f;
    uint32_t alignment_ = 0;
    float fontAngle_ = 0.0f;
    uint32_t flags_ = 0;
    ph::Rect textExtent_;
    pr::TextLayout glyphs_;
    uint32_t placedVertical_ = 0;  // the vertical alignment the bounds were placed by
    float textTop_ = 0.0f;         // below the element's origin, where the text is drawn
};

// "left", "right", "center" and "top", "bottom", "center", compared exactly; any
// other string counts as left or top. Nothing changes when either is empty.
void SetTextAlignment(SimpleLabel& label, const ph::string& horizontal, const ph::string& vertical);
