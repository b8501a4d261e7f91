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

// A bitmap font read from a BMFont-layout XML descriptor: owns the glyphs (each
// its rectangle, page and metrics, and its sprite once it is first used), the
// page textures (by reference) and the code-to-glyph table. Draws, measures and
// word-wraps text. A descriptor that cannot be read leaves an empty font that
// draws nothing and measures 0.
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

    // Glyphs a code can reach: the first of the descriptor (the one every code
    // it does not list shows) and the last listed for each code.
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
        m.sprite = GlyphSprite(g);
        if (!m.sprite)
            return m;
        m.xOffset = glyphs_[g].xOffset;
        m.yOffset = glyphs_[g].yOffset;
        m.xAdvance = glyphs_[g].xAdvance;
        return m;
    }

    // Wraps the zero-terminated UTF-8 text in place to the width (spaces become
    // line feeds) and returns its number of lines.
    int WrapInPlace(char* text, float width);

private:
    void Load(const ph::string& fileName);
    // The page pictures the "page" elements name, into pages_ (already sized).
    void LoadPages(const pugi::xml_node& pages, const ph::string& dir, const ph::string& path);
    // The "char" elements, into glyphs_ and codes_.
    void LoadGlyphs(const pugi::xml_node& chars, int pageCount);
    const char16_t* ToUtf16(const char* bytes, size_t length);
    // Unscaled sum of advances from p up to the next line feed or the end.
    float LineAdvance(const char16_t* p) const;
    float StartX(float x, int halign, const char16_t* line) const;
    void LayoutBox(float x, float y, float w, float h, int align);
    // The glyph's sprite, made when first asked for; null for a glyph on no
    // page (drawn as nothing, without advancing) or no glyph.
    Sprite* GlyphSprite(int32_t g) const;

    // A sprite takes some 270 bytes, and most of a large font's glyphs are
    // never drawn: a glyph is its numbers until it is first used.
    struct Glyph {
        float x = 0, y = 0, width = 0, height = 0;
        float xOffset = 0, yOffset = 0, xAdvance = 0;
        int32_t page = -1;          // -1: on no page
        mutable Sprite* sprite = nullptr;
    };

    std::vector<ph::Pointer<Texture>> pages_;
    std::vector<Glyph> glyphs_;
    std::vector<int32_t> codes_;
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
