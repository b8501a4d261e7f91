/*
 * Loading turns an XML descriptor into a chain of tables: a character code gives a glyph index,
 * and the glyph gives its rectangle, metrics and page picture. Drawing and measuring walk UTF-16
 * text through that chain and skip the same glyphs, so a measured width matches how far the pen
 * travels. UTF-8 text is first decoded into scratch_, which the next decoding overwrites. The
 * printf-style calls format into one static buffer, and box layout wraps that buffer in place
 * before it can place and draw the lines.
 */
#include "render/Font.h"

#include "foundation/InputLimits.h"
#include "foundation/Log.h"
#include "foundation/PathResolve.h"
#include "foundation/StringUtils.h"
#include "render/Sprite.h"
#include "render/SystemLink.h"
#include "system/HGE.h"
#include "system/TextureService.h"
#include "system/services/res/XmlFile.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

namespace pr {

namespace {

// Shared by Print, PrintInBox and GetTextHeightInBox; not re-entrant (main thread only).
char gTextBuffer[Font::kTextBufferSize];

void FormatInto(const char* format, va_list args)
{
    if (!format) {
        gTextBuffer[0] = 0;
        return;
    }
    std::vsnprintf(gTextBuffer, sizeof(gTextBuffer), format, args);
    gTextBuffer[sizeof(gTextBuffer) - 1] = 0;
}

}  // namespace

// The system reference must be held before Load runs, which asks it for the application folder and
// logs through it.
Font::Font(const ph::string& fileName) : hge_(AcquireSystem())
{
    Load(fileName);
}

Font::~Font()
{
    // Each sprite made so far holds a reference owned by its glyph; glyphs that were never used
    // have none to give back.
    for (const Glyph& glyph : glyphs_)
        if (glyph.sprite)
            glyph.sprite->Release();
    if (hge_)
        hge_->Release();
}

void Font::Load(const ph::string& fileName)
{
    const char* app = hge_->System_GetStateString(HGE_APPPATH);
    // An empty folder gets no slash, as that would turn a relative path into one from the root.
    ph::string folder = ph::normalizePathSeparators(app ? app : "");
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    ph::string name = ph::normalizePathSeparators(fileName);
    ph::string path = folder + name;
    pugi::xml_document doc;
    std::string reason;
    const svc::XmlLoad loaded = svc::loadXmlFile(path, doc, reason);
    if (loaded != svc::XmlLoad::Loaded) {
        hge_->System_Log("Font '%s' not found.", fileName.c_str());
        if (loaded == svc::XmlLoad::Refused) {
            PH_LOG(0) << "Font " << path << " not loaded: " << reason;
        }
        // Returning here leaves codes_ empty, which is the state the drawing and measuring methods
        // test for.
        return;
    }
    // Separators are normalised first, so "data\fonts/x.fnt" keeps its whole folder.
    size_t slash = name.rfind('/');
    // Page files are named relative to the descriptor: "data/fonts/x.fnt" gives "data/fonts/", a
    // bare file name gives an empty prefix.
    ph::string dir = slash == ph::string::npos ? ph::string() : name.substr(0, slash + 1);

    pugi::xml_node font = doc.child("font");
    pugi::xml_node common = font.child("common");
    lineHeight_ = common.attribute("lineHeight").as_float();
    const int declaredPages = common.attribute("pages").as_int();
    // Clamped before the resize below, where a negative count would convert to a huge size.
    int pageCount = std::clamp(declaredPages, 0, limits::kMaxFontPages);
    if (pageCount != declaredPages) {
        PH_LOG(0) << "Font " << path << ": " << declaredPages << " pages, only 0 to " << limits::kMaxFontPages
                  << " are read";
    }
    pages_.resize(pageCount);
    LoadPages(font.child("pages"), dir, path);

    LoadGlyphs(font.child("chars"), pageCount);
}

void Font::LoadGlyphs(const pugi::xml_node& chars, int pageCount)
{
    // The first `count` elements are the glyphs, and a code shows the last of
    // them listed for it, or the first one when none is. Only those are kept:
    // whatever the descriptor lists, a font holds at most one glyph a code.
    int present = 0;
    for (pugi::xml_node c = chars.child("char"); c; c = c.next_sibling("char"))
        ++present;
    // The declared count can shorten the list but not lengthen it: 5000 declared with 95 elements
    // reads 95, and a missing attribute reads none.
    const int count = std::clamp(chars.attribute("count").as_int(), 0, present);
    // Elements with ids 32, 65, 65, 66 give lastOf[32] = 0, lastOf[65] = 2 and lastOf[66] = 3.
    // Elements 0, 2 and 3 are kept and become glyphs 0, 1 and 2, so codes_[65] ends as 1 and
    // codes_[66] as 2.
    std::vector<int32_t> lastOf(kCodeCount, -1);
    int i = 0;
    for (pugi::xml_node c = chars.child("char"); c && i < count; c = c.next_sibling("char"), ++i) {
        const int id = c.attribute("id").as_int();
        if (id >= 0 && id < kCodeCount)
            lastOf[id] = i;
    }
    std::vector<bool> kept(static_cast<size_t>(count), false);
    // Kept even if a later element replaces it for its own code, because unlisted codes fall back
    // to glyph 0.
    if (count > 0)
        kept[0] = true;
    for (int32_t entry : lastOf)
        if (entry >= 0)
            kept[static_cast<size_t>(entry)] = true;
    std::vector<int32_t> glyphOf(static_cast<size_t>(count), 0);  // an element's glyph, when kept
    i = 0;
    for (pugi::xml_node c = chars.child("char"); c && i < count; c = c.next_sibling("char"), ++i) {
        if (!kept[static_cast<size_t>(i)])
            continue;
        glyphOf[static_cast<size_t>(i)] = static_cast<int32_t>(glyphs_.size());
        Glyph glyph;
        glyph.x = static_cast<float>(c.attribute("x").as_int());
        glyph.y = static_cast<float>(c.attribute("y").as_int());
        glyph.width = static_cast<float>(c.attribute("width").as_int());
        glyph.height = static_cast<float>(c.attribute("height").as_int());
        glyph.xOffset = c.attribute("xoffset").as_float();
        glyph.yOffset = c.attribute("yoffset").as_float();
        glyph.xAdvance = c.attribute("xadvance").as_float();
        const int pageId = c.attribute("page").as_int();
        // A page outside the table becomes -1 here, so later code can index pages_ with any page
        // that is not negative.
        glyph.page = pageId >= 0 && pageId < pageCount ? pageId : -1;
        glyphs_.push_back(glyph);
    }
    glyphs_.shrink_to_fit();
    // The table is filled even when no glyph was read; GlyphSprite then rejects index 0 by its
    // range test.
    codes_.assign(kCodeCount, 0);
    for (int code = 0; code < kCodeCount; ++code)
        if (lastOf[code] >= 0)
            codes_[code] = glyphOf[static_cast<size_t>(lastOf[code])];
}

Sprite* Font::GlyphSprite(int32_t g) const
{
    if (g < 0 || g >= static_cast<int32_t>(glyphs_.size()) || glyphs_[g].page < 0)
        return nullptr;
    const Glyph& glyph = glyphs_[g];
    if (!glyph.sprite) {
        // The current colour is applied at creation because SetColor reaches only sprites that
        // already exist.
        glyph.sprite = new Sprite(pages_[glyph.page].get(), glyph.x, glyph.y, glyph.width, glyph.height);
        glyph.sprite->SetHotSpot(0, 0);
        glyph.sprite->SetColor(color_);
    }
    return glyph.sprite;
}

void Font::LoadPages(const pugi::xml_node& pages, const ph::string& dir, const ph::string& path)
{
    // A later listing of an id replaces an earlier one, so only the last is
    // loaded; a picture named by several ids is decoded once; and all of the
    // font's pictures together stay within the pixels of one picture at the
    // budget.
    const int pageCount = static_cast<int>(pages_.size());
    std::vector<ph::string> files(pageCount);
    std::vector<int> listings(pageCount, 0);
    for (pugi::xml_node page : pages.children("page")) {
        const int id = page.attribute("id").as_int();
        if (id < 0 || id >= pageCount)
            continue;
        files[id] = dir + page.attribute("file").as_string();
        ++listings[id];
    }
    for (int id = 0; id < pageCount; ++id) {
        if (listings[id] > 1) {
            PH_LOG(0) << "Font " << path << ": page " << id << " is listed " << listings[id]
                      << " times; only the last listing is loaded";
        }
    }
    // These plain pointers stay valid because a decoded picture is stored in pages_ before its
    // creation reference is released.
    std::map<ph::string, Texture*> decoded;  // by file; null for one that did not load
    int64_t pixelsLeft = limits::kMaxFontPixels;
    for (int id = 0; id < pageCount; ++id) {
        if (listings[id] == 0)
            continue;
        auto known = decoded.find(files[id]);
        if (known != decoded.end()) {
            // A null entry is reused too, so a file that failed once is not tried again for
            // another id.
            pages_[id] = known->second;
            continue;
        }
        // Each picture may use only what the earlier ones left: after a 1024 x 1024 page, 1048576
        // fewer pixels remain for the rest.
        const PixelAllowance allowance{pixelsLeft, "the " + std::to_string(pixelsLeft) + " pixels left to the pages of font " +
                                                       path + " (" + std::to_string(limits::kMaxFontPixels) +
                                                       " for all of them)"};
        DX9Texture* tex = new DX9Texture(files[id], false, &allowance);
        Texture* page = tex->GetNativeTexture() ? tex : nullptr;
        if (page) {
            pages_[id] = page;
            pixelsLeft -= int64_t(page->GetImageWidth()) * page->GetImageHeight();
        }
        decoded[files[id]] = page;
        // Drops the creation reference: a loaded page lives on through pages_, a failed one goes
        // away here.
        tex->Release();
    }
}

Sprite* Font::GetGlyph(char16_t code) const
{
    // The table has 99000 entries, more than the 65536 values of char16_t, so the code needs no
    // range check.
    return codes_.empty() ? nullptr : GlyphSprite(codes_[code]);
}

const char16_t* Font::ToUtf16(const char* bytes, size_t length)
{
    // The length lets WrapInPlace decode part of a string. The result is valid until the next call
    // on this font, which may overwrite or reallocate it.
    uint32_t units = ph::countUtf16Units(bytes, static_cast<uint32_t>(length));
    if (scratch_.size() < units + 1)
        scratch_.resize(units + 1);
    char16_t* end = ph::decodeUtf8(scratch_.data(), bytes, static_cast<uint32_t>(length));
    *end = 0;
    return scratch_.data();
}

float Font::LineAdvance(const char16_t* p) const
{
    // Callers must have checked that codes_ is not empty. Tracking is added after every counted
    // glyph, the last one included.
    float sum = 0.0f;
    for (; *p && *p != u'\n'; ++p) {
        const int g = codes_[*p];
        if (g < static_cast<int>(glyphs_.size()) && glyphs_[g].page >= 0)
            sum += glyphs_[g].xAdvance + tracking_;
    }
    return sum;
}

float Font::StartX(float x, int halign, const char16_t* line) const
{
    if (halign == ALIGN_RIGHT)
        return x - LineAdvance(line) * scale_ * proportion_;
    if (halign == ALIGN_CENTER)
        return x - std::trunc(LineAdvance(line) * scale_ * proportion_ * 0.5f);
    return x;
}

void Font::Render(float x, float y, int align, const char16_t* text)
{
    if (!text || codes_.empty())
        return;
    // Only the horizontal bits matter here; y is the top of the first line, and LayoutBox resolves
    // the vertical bits beforehand.
    const int halign = align & 3;
    const float sp = scale_ * proportion_;
    // Whole pixels per line: a line height of 23 at scale 0.7 and spacing 1 steps by 16, not 16.1.
    const float lineStep = std::trunc(scale_ * lineHeight_ * spacing_);
    const float c = std::cos(rotation_), s = std::sin(rotation_);
    const float y0 = y;
    float pen = StartX(x, halign, text);
    for (const char16_t* p = text; *p; ++p) {
        if (*p == u'\n') {
            y += lineStep;
            // Every line is aligned on its own width, so the pen is worked out afresh from x.
            pen = StartX(x, halign, p + 1);
            continue;
        }
        const int g = codes_[*p];
        Sprite* sprite = GlyphSprite(g);
        if (!sprite)
            continue;
        const Glyph& glyph = glyphs_[g];
        pen += glyph.xOffset * sp;
        float gy = y + glyph.yOffset * scale_;
        if (rotation_ == 0.0f) {
            sprite->RenderTransformed(pen, gy, 0.0f, sp, scale_);
        } else {
            // Rotated text turns as one block about the anchor (x, first line's y).
            float dx = pen - x, dy = gy - y0;
            // With a quarter turn (c = 0, s = 1), a glyph 10 to the right of the anchor lands 10
            // below it.
            sprite->RenderTransformed(x + dx * c - dy * s, y0 + dx * s + dy * c, rotation_, sp, scale_);
        }
        // The offset was already added to the pen, so it is taken off again; the net step is
        // xAdvance + tracking_, as LineAdvance counts it.
        pen += (glyph.xAdvance - glyph.xOffset + tracking_) * sp;
    }
}

void Font::Render(float x, float y, int align, const char* utf8)
{
    if (!utf8 || codes_.empty())
        return;
    Render(x, y, align, ToUtf16(utf8, std::strlen(utf8)));
}

void Font::Print(float x, float y, int align, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatInto(format, args);
    va_end(args);
    Render(x, y, align, gTextBuffer);
}

void Font::LayoutBox(float x, float y, float w, float h, int align)
{
    // Wrapping comes first because the block's height depends on the resulting number of lines.
    int lines = WrapInPlace(gTextBuffer, w);
    float hh = spacing_ * lineHeight_ * scale_ * static_cast<float>(lines);
    float tx = x, ty = y;
    if ((align & 3) == ALIGN_RIGHT)
        tx = x + w;
    else if ((align & 3) == ALIGN_CENTER)
        tx = x + std::trunc(w * 0.5f);
    // With h = 100 and hh = 40, bottom starts at y + 60 and middle at y + 30. Text taller than the
    // box gives a negative shift and starts above it.
    if ((align & 12) == ALIGN_BOTTOM)
        ty = y + (h - hh);
    else if ((align & 12) == ALIGN_MIDDLE)
        ty = y + std::trunc((h - hh) * 0.5f);
    Render(tx, ty, align, gTextBuffer);
}

void Font::PrintInBox(float x, float y, float w, float h, int align, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatInto(format, args);
    va_end(args);
    LayoutBox(x, y, w, h, align);
}

float Font::GetTextWidth(const char16_t* text, bool multiline)
{
    if (!text || codes_.empty())
        return 0.0f;
    const float sp = scale_ * proportion_;
    // Measures up to the first line feed only, where LineAdvance stops.
    if (!multiline)
        return LineAdvance(text) * sp;
    float widest = 0.0f;
    const char16_t* p = text;
    while (*p) {
        widest = std::max(widest, LineAdvance(p));
        while (*p && *p != u'\n')
            ++p;
        while (*p == u'\n' || *p == u'\r')
            ++p;
    }
    return widest * sp;
}

float Font::GetTextWidth(const char* utf8)
{
    if (!utf8 || codes_.empty())
        return 0.0f;
    return GetTextWidth(ToUtf16(utf8, std::strlen(utf8)), true);
}

// Works on a copy cut to 2047 bytes, since wrapping rewrites its text. Empty or null text still
// counts as one line.
float Font::GetTextHeightInBox(float width, const char* utf8)
{
    // Copied, not formatted: game text may hold '%'.
    size_t n = utf8 ? std::min(std::strlen(utf8), sizeof(gTextBuffer) - 1) : 0;
    if (n)
        std::memcpy(gTextBuffer, utf8, n);
    gTextBuffer[n] = 0;
    int lines = WrapInPlace(gTextBuffer, width);
    return spacing_ * lineHeight_ * scale_ * static_cast<float>(lines);
}

// Fills lines greedily without changing the text's length. With 10 units a character and width 50,
// "aa bb cc" keeps "aa bb" (exactly 50 fits), breaks before "cc" (80) and returns 2.
int Font::WrapInPlace(char* text, float width)
{
    char* lineStart = text;
    char* wordStart = text;
    int breaks = 0;
    for (;;) {
        char* wordEnd = wordStart;
        while (*wordEnd && *wordEnd != ' ' && *wordEnd != '\n')
            ++wordEnd;
        if (GetTextWidth(ToUtf16(lineStart, static_cast<size_t>(wordEnd - lineStart)), true) > width) {
            if (wordStart == lineStart) {
                // Too wide on its own: it keeps its line and the next word starts a new one.
                if (*wordEnd == ' ')
                    *wordEnd = '\n';
            } else {
                // wordStart is past lineStart only after stepping over a space, so the byte before
                // it is that space.
                wordStart[-1] = '\n';
                lineStart = wordStart;
                ++breaks;
            }
        }
        // Catches line feeds already in the text and the one written above after an overlong word,
        // which is why that branch does not count its own break.
        if (*wordEnd == '\n') {
            ++breaks;
            lineStart = wordStart = wordEnd + 1;
            continue;
        }
        if (!*wordEnd)
            break;
        wordStart = wordEnd + 1;
    }
    // A line feed at the very end counts an empty last line: "a\n" gives 2.
    return breaks + 1;
}

void Font::SetColor(uint32_t color)
{
    // Remembered for sprites that GlyphSprite makes later; the loop recolours those already made.
    color_ = color;
    for (const Glyph& glyph : glyphs_)
        if (glyph.sprite)
            glyph.sprite->SetColor(color);
}

}  // namespace pr
