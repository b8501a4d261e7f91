#pragma once
#include "foundation/Geometry.h"
#include "foundation/Pointer.h"
#include "render/Font.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pr {

// A text placed once in a font, to be drawn many times: where Font::Render
// would put each glyph, relative to the point it is given, with the font's
// settings of the moment the text was laid out. The glyphs are kept in runs of
// consecutive characters, each with the box its quads cover, and the runs in
// blocks with their boxes, so a draw walks only what meets the visible area: it
// costs what the visible glyphs cost, however long the text. Owns a UTF-16 copy
// of the text and a reference to the font.
class TextLayout {
public:
    // What the places depend on besides the text and the font.
    struct Settings {
        float scale = 1.0f, proportion = 1.0f, rotation = 0.0f, tracking = 0.0f, spacing = 1.0f;
        int halign = Font::ALIGN_LEFT;
        // Equal values, NaN equal to NaN: a setting that is NaN must not look
        // changed on every frame.
        bool operator==(const Settings& o) const;
        bool operator!=(const Settings& o) const { return !(*this == o); }
    };

    TextLayout() = default;
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // Lays the UTF-8 text out as Font::Render would draw it at (0, 0) with the
    // settings (invalid bytes dropped and the text ending at a zero byte, as
    // Render does).
    void Build(Font* font, const std::string& utf8, const Settings& settings);
    // Forgets the text and lets the font go.
    void Clear();
    bool IsLaidOutIn(const Font* font, const Settings& settings) const
    {
        return font_.get() == font && settings_ == settings;
    }

    // Draws the glyphs whose quads meet `visible` (the coordinates drawn in),
    // placed as Font::Render (x, y, ...) would place them, in the colour of the
    // font's glyph sprites.
    void Draw(float x, float y, const ph::Rect& visible) const;

    Font* GetFont() const { return font_.get(); }
    const Settings& GetSettings() const { return settings_; }
    // The box the text takes up about the point it is drawn at: its lines
    // (across every line's start and every place its pen reaches, down from
    // the first line's top to the last one's top plus a line height), turned
    // with the text, and every glyph's quad. Empty, at that point, for an
    // empty text or font.
    ph::Rect GetExtent() const;
    // Characters that draw a glyph.
    size_t GetGlyphCount() const { return glyphCount_; }
    // How many times Build has run.
    uint64_t GetBuildCount() const { return builds_; }

private:
    struct Box {
        float minX, minY, maxX, maxY;
        void Add(const Box& other);
        bool Meets(const Box& other) const;
    };
    // Where the walk through the text stands before a character.
    struct Pen {
        float x = 0.0f, y = 0.0f;
        uint32_t line = 0;
    };
    struct Run {
        uint32_t begin;  // index of its first character; it ends where the next run begins
        Pen pen;
        Box box;
    };
    struct Block {
        uint32_t firstRun;
        Box box;
    };

    // Calls place(metrics, x, y) with each glyph of the characters [begin, end)
    // and its place before rotation, advancing the pen as Font::Render does.
    template <class Place>
    void walk(uint32_t begin, uint32_t end, Pen& pen, Place place) const;
    // The glyph's quad around the origin as RenderTransformed draws it at (x, y).
    Box quadBox(const Font::GlyphMetrics& glyph, float x, float y) const;
    // The point the glyph is drawn at, relative to the anchor, rotation applied.
    void rotate(float x, float y, float* rx, float* ry) const;
    void drawRun(size_t run, float x, float y) const;

    ph::Pointer<Font> font_;
    Settings settings_;
    std::u16string text_;
    std::vector<float> lineStarts_;  // the pen's x at the start of each line
    std::vector<Run> runs_;
    std::vector<Block> blocks_;
    Box extent_ = {0.0f, 0.0f, 0.0f, 0.0f};
    float sp_ = 1.0f;        // scale x proportion
    float lineStep_ = 0.0f;  // from one line's y to the next
    float cos_ = 1.0f, sin_ = 0.0f;
    size_t glyphCount_ = 0;
    uint64_t builds_ = 0;
};

// The area frames are drawn in (the screen, in design coordinates); everything
// when the system layer has no screen size.
ph::Rect VisibleScreenArea();

}  // namespace pr
