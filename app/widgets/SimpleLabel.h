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
// colour; its bounds follow the measured text, placed by its alignment. Owns
// its text and font settings (the font itself belongs to the cache) and the
// places of its glyphs, laid out again only when the text or anything the
// places depend on changes (font, scale, tracking, spacing, angle, horizontal
// alignment, the element's scale): a frame draws the visible glyphs only.
class SimpleLabel : public MorvaleGUIElement {
public:
    enum Flags : uint32_t { kLayoutNeeded = 1 };

    // The text is also the element's name.
    explicit SimpleLabel(const ph::string& text);
    ~SimpleLabel() override;

    void render() override;
    // Measures the text first when SetText asked for it.
    bool UpdateTransform(int32_t frameId) override;

    void SetText(const ph::string& text);
    const ph::string& GetText() const { return text_; }
    // Each channel is clamped to 0..255.
    void SetTextColor(int a, int r, int g, int b);
    uint32_t GetTextColor() const { return textColor_; }
    void SetBgColor(int a, int r, int g, int b);
    uint32_t GetBgColor() const { return bgColor_; }
    // Font settings take effect when drawn; the bounds follow at the next SetText.
    void SetFont(const ph::string& name) { fontName_ = name; }
    const ph::string& GetFont() const { return fontName_; }
    void SetFontScale(float scale) { fontScale_ = scale; }
    void SetFontTracking(float tracking) { fontTracking_ = tracking; }
    void SetFontSpacing(float spacing) { fontSpacing_ = spacing; }
    void SetFontAngle(float radians) { fontAngle_ = radians; }
    // Bits 0-1 horizontal (0 left, 1 right, 2 centre), bits 2-3 vertical (0 top,
    // 4 bottom, 8 middle).
    uint32_t GetAlignment() const { return alignment_; }
    void SetAlignment(uint32_t alignment) { alignment_ = alignment; }
    const ph::Rect& GetTextExtent() const { return textExtent_; }
    // The places the last draw used.
    const pr::TextLayout& GetGlyphLayout() const { return glyphs_; }

private:
    pr::Font* font() const;
    // The larger of the two scales.
    float layoutScale() const { return scale_.x > scale_.y ? scale_.x : scale_.y; }
    void Layout();
    // The settings the glyphs' places depend on in this font now.
    pr::TextLayout::Settings glyphSettings(const pr::Font& font) const;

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
};

// "left", "right", "center" and "top", "bottom", "center", compared exactly; any
// other string counts as left or top. Nothing changes when either is empty.
void SetTextAlignment(SimpleLabel& label, const ph::string& horizontal, const ph::string& vertical);
