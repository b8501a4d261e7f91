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

Font::Font(const ph::string& fileName) : hge_(AcquireSystem())
{
    Load(fileName);
}

Font::~Font()
{
    for (Sprite* s : glyphs_)
        if (s)
            s->Release();
    if (hge_)
        hge_->Release();
}

void Font::Load(const ph::string& fileName)
{
    const char* app = hge_->System_GetStateString(HGE_APPPATH);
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
        return;
    }
    // Separators are normalised first, so "data\fonts/x.fnt" keeps its whole folder.
    size_t slash = name.rfind('/');
    ph::string dir = slash == ph::string::npos ? ph::string() : name.substr(0, slash + 1);

    pugi::xml_node font = doc.child("font");
    pugi::xml_node common = font.child("common");
    lineHeight_ = common.attribute("lineHeight").as_float();
    const int declaredPages = common.attribute("pages").as_int();
    int pageCount = std::clamp(declaredPages, 0, limits::kMaxFontPages);
    if (pageCount != declaredPages) {
        PH_LOG(0) << "Font " << path << ": " << declaredPages << " pages, only 0 to " << limits::kMaxFontPages
                  << " are read";
    }
    pages_.resize(pageCount);
    LoadPages(font.child("pages"), dir, path);

    pugi::xml_node chars = font.child("chars");
    int present = 0;
    for (pugi::xml_node c = chars.child("char"); c; c = c.next_sibling("char"))
        ++present;
    // A count beyond the elements present adds only empty glyphs: never allocate for it.
    int count = std::clamp(chars.attribute("count").as_int(), 0, present);
    glyphs_.assign(count, nullptr);
    codes_.assign(kCodeCount, 0);
    xOffsets_.assign(count, 0.0f);
    yOffsets_.assign(count, 0.0f);
    xAdvances_.assign(count, 0.0f);

    int i = 0;
    for (pugi::xml_node c = chars.child("char"); c && i < count; c = c.next_sibling("char"), ++i) {
        xOffsets_[i] = c.attribute("xoffset").as_float();
        yOffsets_[i] = c.attribute("yoffset").as_float();
        xAdvances_[i] = c.attribute("xadvance").as_float();
        int id = c.attribute("id").as_int();
        if (id >= 0 && id < kCodeCount)
            codes_[id] = i;
        int pageId = c.attribute("page").as_int();
        if (pageId >= 0 && pageId < pageCount) {
            Sprite* s = new Sprite(pages_[pageId].get(), static_cast<float>(c.attribute("x").as_int()),
                                   static_cast<float>(c.attribute("y").as_int()),
                                   static_cast<float>(c.attribute("width").as_int()),
                                   static_cast<float>(c.attribute("height").as_int()));
            s->SetHotSpot(0, 0);
            glyphs_[i] = s;
        }
    }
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
    std::map<ph::string, Texture*> decoded;  // by file; null for one that did not load
    int64_t pixelsLeft = limits::kMaxFontPixels;
    for (int id = 0; id < pageCount; ++id) {
        if (listings[id] == 0)
            continue;
        auto known = decoded.find(files[id]);
        if (known != decoded.end()) {
            pages_[id] = known->second;
            continue;
        }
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
        tex->Release();
    }
}

Sprite* Font::GetGlyph(char16_t code) const
{
    if (codes_.empty())
        return nullptr;
    int g = codes_[code];
    return g < static_cast<int>(glyphs_.size()) ? glyphs_[g] : nullptr;
}

const char16_t* Font::ToUtf16(const char* bytes, size_t length)
{
    uint32_t units = ph::countUtf16Units(bytes, static_cast<uint32_t>(length));
    if (scratch_.size() < units + 1)
        scratch_.resize(units + 1);
    char16_t* end = ph::decodeUtf8(scratch_.data(), bytes, static_cast<uint32_t>(length));
    *end = 0;
    return scratch_.data();
}

float Font::LineAdvance(const char16_t* p) const
{
    float sum = 0.0f;
    for (; *p && *p != u'\n'; ++p) {
        int g = codes_[*p];
        if (g < static_cast<int>(glyphs_.size()) && glyphs_[g])
            sum += xAdvances_[g] + tracking_;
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
    const int halign = align & 3;
    const float sp = scale_ * proportion_;
    const float lineStep = std::trunc(scale_ * lineHeight_ * spacing_);
    const float c = std::cos(rotation_), s = std::sin(rotation_);
    const float y0 = y;
    float pen = StartX(x, halign, text);
    for (const char16_t* p = text; *p; ++p) {
        if (*p == u'\n') {
            y += lineStep;
            pen = StartX(x, halign, p + 1);
            continue;
        }
        int g = codes_[*p];
        if (g >= static_cast<int>(glyphs_.size()) || !glyphs_[g])
            continue;
        pen += xOffsets_[g] * sp;
        float gy = y + yOffsets_[g] * scale_;
        if (rotation_ == 0.0f) {
            glyphs_[g]->RenderTransformed(pen, gy, 0.0f, sp, scale_);
        } else {
            // Rotated text turns as one block about the anchor (x, first line's y).
            float dx = pen - x, dy = gy - y0;
            glyphs_[g]->RenderTransformed(x + dx * c - dy * s, y0 + dx * s + dy * c, rotation_, sp, scale_);
        }
        pen += (xAdvances_[g] - xOffsets_[g] + tracking_) * sp;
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
    int lines = WrapInPlace(gTextBuffer, w);
    float hh = spacing_ * lineHeight_ * scale_ * static_cast<float>(lines);
    float tx = x, ty = y;
    if ((align & 3) == ALIGN_RIGHT)
        tx = x + w;
    else if ((align & 3) == ALIGN_CENTER)
        tx = x + std::trunc(w * 0.5f);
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
                wordStart[-1] = '\n';
                lineStart = wordStart;
                ++breaks;
            }
        }
        if (*wordEnd == '\n') {
            ++breaks;
            lineStart = wordStart = wordEnd + 1;
            continue;
        }
        if (!*wordEnd)
            break;
        wordStart = wordEnd + 1;
    }
    return breaks + 1;
}

void Font::SetColor(uint32_t color)
{
    color_ = color;
    for (Sprite* s : glyphs_)
        if (s)
            s->SetColor(color);
}

}  // namespace pr
