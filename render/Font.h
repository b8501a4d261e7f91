#pragma once
#include "foundation/Pointer.h"
#include "foundation/RefCounter.h"
#include "foundation/String.h"
#include "render/Texture.h"

#include <cstdint>
#include <vector>

class HGE;

namespace pugi {
class xml_node;
}

namespace pr {

class Sprite;

// A bitmap font read from a BMFont-layout XML descriptor: owns one sprite per
// glyph, the page textures (by reference), the code-to-glyph table and the glyph
// metrics. Draws, measures and word-wraps text. A descriptor that cannot be read
// leaves an empty font that draws nothing and measures 0.
class Font : public ph::RefCounter {
public:
    enum {
        ALIGN_LEFT = 0,
        ALIGN_RIGHT = 1,
        ALIGN_CENTER = 2,
        ALIGN_TOP = 0,
        ALIGN_BOTTOM = 4,
        ALIGN_MIDDLE = 8,
    };
    // Character codes the code table covers.
    static const int kCodeCount = 99000;
    // Length of the shared text buffer of the printf-style operations.
    static const int kTextBufferSize = 2048;

    // The descriptor at the application folder + fileName.
    explicit Font(const ph::string& fileName);
    ~Font() override;

    void Render(float x, float y, int align, const char16_t* text);
    void Render(float x, float y, int align, const char* utf8);
    // The formatted text (at most 2047 bytes) drawn as UTF-8.
    void Print(float x, float y, int align, const char* format, ...) __attribute__((format(printf, 5, 6)));
    // Word-wrapped to the box width and placed in the box; nothing is clipped.
    void PrintInBox(float x, float y, float w, float h, int align, const char* format, ...)
        __attribute__((format(printf, 7, 8)));

    float GetTextWidth(const char16_t* text, bool multiline);
    float GetTextWidth(const char* utf8);
    // Height of the text wrapped to the width. The text is taken literally: a '%'
    // in it is an ordinary character.
    float GetTextHeightInBox(float width, const char* utf8);

    void SetColor(uint32_t color);
    uint32_t GetColor() const { return color_; }
    void SetScale(float scale) { scale_ = scale; }
    float GetScale() const { return scale_; }
    void SetProportion(float proportion) { proportion_ = proportion; }
    float GetProportion() const { return proportion_; }
    void SetRotation(float rotation) { rotation_ = rotation; }
    float GetRotation() const { return rotation_; }
    void SetTracking(float tracking) { tracking_ = tracking; }
    float GetTracking() const { return tracking_; }
    void SetSpacing(float spacing) { spacing_ = spacing; }
    float GetSpacing() const { return spacing_; }
    float GetLineHeight() const { return lineHeight_; }

    int GetGlyphCount() const { return static_cast<int>(glyphs_.size()); }
    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    bool IsEmpty() const { return codes_.empty(); }
    // The glyph's sprite for a code, or null.
    Sprite* GetGlyph(char16_t code) const;

    // A character as Render places it: its sprite (null for one that Render
    // skips without advancing) and its offsets and advance in unscaled pixels.
    struct GlyphMetrics {
        Sprite* sprite = nullptr;
        float xOffset = 0.0f, yOffset = 0.0f, xAdvance = 0.0f;
    };
    GlyphMetrics GetGlyphMetrics(char16_t code) const
    {
        GlyphMetrics m;
        if (codes_.empty())
            return m;
        const int32_t g = codes_[code];
        if (g < 0 || g >= static_cast<int32_t>(glyphs_.size()) || !glyphs_[g])
            return m;
        m.sprite = glyphs_[g];
        m.xOffset = xOffsets_[g];
        m.yOffset = yOffsets_[g];
        m.xAdvance = xAdvances_[g];
        return m;
    }

    // Wraps the zero-terminated UTF-8 text in place to the width (spaces become
    // line feeds) and returns its number of lines.
    int WrapInPlace(char* text, float width);

private:
    void Load(const ph::string& fileName);
    // The page pictures the "page" elements name, into pages_ (already sized).
    void LoadPages(const pugi::xml_node& pages, const ph::string& dir, const ph::string& path);
    const char16_t* ToUtf16(const char* bytes, size_t length);
    // Unscaled sum of advances from p up to the next line feed or the end.
    float LineAdvance(const char16_t* p) const;
    float StartX(float x, int halign, const char16_t* line) const;
    void LayoutBox(float x, float y, float w, float h, int align);

    std::vector<ph::Pointer<Texture>> pages_;
    std::vector<Sprite*> glyphs_;
    std::vector<int32_t> codes_;
    std::vector<float> xOffsets_, yOffsets_, xAdvances_;
    float lineHeight_ = 0.0f;
    float scale_ = 1.0f;
    float proportion_ = 1.0f;
    float rotation_ = 0.0f;
    float tracking_ = 0.0f;
    float spacing_ = 1.0f;
    uint32_t color_ = 0xFFFFFFFF;
    std::vector<char16_t> scratch_;  // UTF-16 of the text being drawn; keeps its capacity
    HGE* hge_;
};

}  // namespace pr
