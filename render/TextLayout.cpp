/*
 * Places a UTF-8 text once and redraws it, skipping what lies outside the visible area. Build
 * decodes the text, works out the line starts unless it is left-aligned, then walks the characters
 * in runs, saving the pen before each run and the box of its glyphs; runs are gathered into
 * blocks. Draw tests blocks, then runs, and restarts the same walk from a saved pen, so measuring
 * and drawing place glyphs alike. Places are relative to the anchor, which lets one layout serve
 * many positions until the next Build.
 */
#include "render/TextLayout.h"

#include "foundation/StringUtils.h"
#include "render/Sprite.h"
#include "render/SystemLink.h"
#include "system/HGE.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace pr {

namespace {

// Characters per run and runs per block: a run's box is tight enough to skip
// most of a long line off screen, a block's lets a draw skip thousands of
// characters with one test, and the boxes cost about a byte per character.
constexpr uint32_t kRunLength = 32;
constexpr size_t kRunsPerBlock = 64;

bool sameSetting(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

bool TextLayout::Settings::operator==(const Settings& o) const
{
    return sameSetting(scale, o.scale) && sameSetting(proportion, o.proportion) &&
           sameSetting(rotation, o.rotation) && sameSetting(tracking, o.tracking) &&
           sameSetting(spacing, o.spacing) && halign == o.halign;
}

// Glyph boxes start reversed, minimum at FLT_MAX and maximum at -FLT_MAX, so the first one added
// replaces both. A NaN coordinate in o compares false and leaves the old bound.
void TextLayout::Box::Add(const Box& o)
{
    minX = std::min(minX, o.minX);
    minY = std::min(minY, o.minY);
    maxX = std::max(maxX, o.maxX);
    maxY = std::max(maxY, o.maxY);
}

bool TextLayout::Box::Meets(const Box& o) const
{
    return minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY;
}

void TextLayout::Clear()
{
    font_.reset();
    // Swapping with an empty temporary gives up the buffer, which clear() would normally keep.
    std::u16string().swap(text_);
    std::vector<float>().swap(lineStarts_);
    std::vector<Run>().swap(runs_);
    std::vector<Block>().swap(blocks_);
    extent_ = {0.0f, 0.0f, 0.0f, 0.0f};
    glyphCount_ = 0;
}

ph::Rect TextLayout::GetExtent() const
{
    return ph::Rect(extent_.minX, extent_.minY, extent_.maxX - extent_.minX, extent_.maxY - extent_.minY);
}

template <class Place>
void TextLayout::walk(uint32_t begin, uint32_t end, Pen& pen, Place place) const
{
    const Font& font = *font_;
    const float scale = settings_.scale, tracking = settings_.tracking;
    for (uint32_t i = begin; i < end; ++i) {
        const char16_t c = text_[i];
        if (c == u'\n') {
            pen.y += lineStep_;
            ++pen.line;
            // Build makes one start per newline plus one for the last line, so the line number
            // stays inside the list.
            pen.x = lineStarts_.empty() ? 0.0f : lineStarts_[pen.line];
            continue;
        }
        const Font::GlyphMetrics m = font.GetGlyphMetrics(c);
        if (!m.sprite)
            continue;
        // The offset shifts the glyph but not the total advance: with offset 2, advance 10,
        // tracking 1 and sp_ 1, the glyph stands at 2 and the pen ends at 2 + 9 = 11.
        pen.x += m.xOffset * sp_;
        place(m, pen.x, pen.y + m.yOffset * scale);
        pen.x += (m.xAdvance - m.xOffset + tracking) * sp_;
    }
}

void TextLayout::rotate(float x, float y, float* rx, float* ry) const
{
    if (settings_.rotation == 0.0f) {
        *rx = x;
        *ry = y;
        return;
    }
    // Rotated text turns as one block about the anchor.
    *rx = x * cos_ - y * sin_;
    *ry = x * sin_ + y * cos_;
}

TextLayout::Box TextLayout::quadBox(const Font::GlyphMetrics& glyph, float x, float y) const
{
    // The corners Sprite::RenderTransformed computes.
    float hotX = 0.0f, hotY = 0.0f;
    glyph.sprite->GetHotSpot(&hotX, &hotY);
    const float hs = sp_;
    const float vs = settings_.scale == 0.0f ? hs : settings_.scale;
    const float tx[2] = {-hotX * hs, (glyph.sprite->GetWidth() - hotX) * hs};
    const float ty[2] = {-hotY * vs, (glyph.sprite->GetHeight() - hotY) * vs};
    const float c = settings_.rotation == 0.0f ? 1.0f : cos_;
    const float s = settings_.rotation == 0.0f ? 0.0f : sin_;
    Box box = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    // A turn or a negative scale can make any corner the outermost, so all four are added, each as
    // a box without size.
    for (float cx : tx) {
        for (float cy : ty) {
            const Box corner = {x + cx * c - cy * s, y + cx * s + cy * c, x + cx * c - cy * s, y + cx * s + cy * c};
            box.Add(corner);
        }
    }
    return box;
}

void TextLayout::Build(Font* font, const std::string& utf8, const Settings& settings)
{
    ++builds_;
    Clear();
    // Recorded before the early return, so IsLaidOutIn also answers true for a text that came out
    // empty.
    font_ = font;
    settings_ = settings;
    // Render takes a C string: a zero byte ends the text. Its lengths are
    // 32-bit too.
    const size_t length = std::min(utf8.find('\0'), utf8.size());
    if (!font || font->IsEmpty() || length == 0)
        return;
    const uint32_t bytes = static_cast<uint32_t>(std::min<size_t>(length, UINT32_MAX));
    text_.resize(ph::countUtf16Units(utf8.data(), bytes));
    ph::decodeUtf8(&text_[0], utf8.data(), bytes);
    const uint32_t n = static_cast<uint32_t>(text_.size());

    const float scale = settings.scale, proportion = settings.proportion;
    sp_ = scale * proportion;
    // Whole units per line: scale 1.5, line height 15 and spacing 1 give 22.5, cut to 22.
    lineStep_ = std::trunc(scale * font->GetLineHeight() * settings.spacing);
    cos_ = std::cos(settings.rotation);
    sin_ = std::sin(settings.rotation);

    // Where each line starts, as Font::Render aligns it at x = 0; left-aligned
    // lines all start at 0 and keep no list.
    if (settings.halign == Font::ALIGN_RIGHT || settings.halign == Font::ALIGN_CENTER) {
        float advance = 0.0f;
        auto endLine = [&] {
            const float width = advance * scale * proportion;
            lineStarts_.push_back(settings.halign == Font::ALIGN_RIGHT ? 0.0f - width
                                                                        : 0.0f - std::trunc(width * 0.5f));
            advance = 0.0f;
        };
        for (char16_t c : text_) {
            if (c == u'\n') {
                endLine();
                continue;
            }
            const Font::GlyphMetrics m = font->GetGlyphMetrics(c);
            if (m.sprite)
                advance += m.xAdvance + settings.tracking;
        }
        endLine();
    }

    // The lines' box before turning: across every line's start and every place
    // the pen reaches after a glyph.
    Box lines = {0.0f, 0.0f, 0.0f, 0.0f};
    for (float start : lineStarts_)
        lines.Add({start, 0.0f, start, 0.0f});
    runs_.reserve((n + kRunLength - 1) / kRunLength);
    Pen pen;
    pen.x = lineStarts_.empty() ? 0.0f : lineStarts_[0];
    for (uint32_t begin = 0; begin < n; begin += kRunLength) {
        Run run;
        run.begin = begin;
        // The pen is saved before its run is walked; drawRun can then begin there without walking
        // the text in front of it.
        run.pen = pen;
        run.box = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
        walk(begin, std::min(n, begin + kRunLength), pen, [&](const Font::GlyphMetrics& m, float x, float y) {
            float rx = 0.0f, ry = 0.0f;
            rotate(x, y, &rx, &ry);
            run.box.Add(quadBox(m, rx, ry));
            const float end = x + (m.xAdvance - m.xOffset + settings.tracking) * sp_;
            lines.minX = std::min(lines.minX, end);
            lines.maxX = std::max(lines.maxX, end);
            ++glyphCount_;
        });
        runs_.push_back(run);
    }
    // Down from the first line's top to the last one's bottom; the walk left
    // the pen at the last line's top.
    const float lineHeight = font->GetLineHeight() * scale;
    // Tops and bottoms both go in, because a negative scale puts the bottom above the top.
    for (float y : {lineHeight, pen.y, pen.y + lineHeight})
        lines.Add({0.0f, y, 0.0f, y});
    extent_ = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    // The upright line box is turned by its corners; the glyph boxes were turned when made and
    // join through the blocks below.
    const float xs[2] = {lines.minX, lines.maxX}, ys[2] = {lines.minY, lines.maxY};
    for (float cx : xs) {
        for (float cy : ys) {
            float rx = 0.0f, ry = 0.0f;
            rotate(cx, cy, &rx, &ry);
            extent_.Add({rx, ry, rx, ry});
        }
    }
    // A block spans up to 64 * 32 = 2048 characters; 150 runs make blocks starting at 0, 64 and
    // 128, the last with 22 runs.
    blocks_.reserve((runs_.size() + kRunsPerBlock - 1) / kRunsPerBlock);
    for (size_t first = 0; first < runs_.size(); first += kRunsPerBlock) {
        Block block;
        block.firstRun = static_cast<uint32_t>(first);
        block.box = runs_[first].box;
        for (size_t r = first + 1; r < std::min(runs_.size(), first + kRunsPerBlock); ++r)
            block.box.Add(runs_[r].box);
        blocks_.push_back(block);
        extent_.Add(block.box);
    }
}

void TextLayout::drawRun(size_t run, float x, float y) const
{
    const uint32_t end = run + 1 < runs_.size() ? runs_[run + 1].begin : static_cast<uint32_t>(text_.size());
    // A copy: walk moves the pen, and the saved one has to serve the next draw.
    Pen pen = runs_[run].pen;
    const float rotation = settings_.rotation, scale = settings_.scale;
    walk(runs_[run].begin, end, pen, [&](const Font::GlyphMetrics& m, float gx, float gy) {
        float rx = 0.0f, ry = 0.0f;
        rotate(gx, gy, &rx, &ry);
        m.sprite->RenderTransformed(x + rx, y + ry, rotation, sp_, scale);
    });
}

void TextLayout::Draw(float x, float y, const ph::Rect& visible) const
{
    // A pixel of margin: the anchor is added after the boxes were made.
    const Box seen = {visible.minX() - x - 1.0f, visible.minY() - y - 1.0f, visible.maxX() - x + 1.0f,
                      visible.maxY() - y + 1.0f};
    // The visible area was moved into the layout's coordinates once, so boxes compare as stored:
    // 0..800 drawn at x = 300 becomes -301..501 with the margin.
    for (size_t b = 0; b < blocks_.size(); ++b) {
        if (!blocks_[b].box.Meets(seen))
            continue;
        const size_t last = std::min(runs_.size(), static_cast<size_t>(blocks_[b].firstRun) + kRunsPerBlock);
        for (size_t r = blocks_[b].firstRun; r < last; ++r) {
            if (runs_[r].box.Meets(seen))
                drawRun(r, x, y);
        }
    }
}

ph::Rect VisibleScreenArea()
{
    HGE* hge = AcquireSystem();
    const int w = hge ? hge->System_GetStateInt(HGE_SCREENWIDTH) : 0;
    const int h = hge ? hge->System_GetStateInt(HGE_SCREENHEIGHT) : 0;
    if (hge)
        hge->Release();
    // Half of -FLT_MAX plus a width of FLT_MAX ends at FLT_MAX / 2, so both edges stay finite; a
    // span from -FLT_MAX to FLT_MAX would overflow as a width.
    if (w <= 0 || h <= 0)
        return ph::Rect(-FLT_MAX / 2, -FLT_MAX / 2, FLT_MAX, FLT_MAX);
    return ph::Rect(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
}

}  // namespace pr
