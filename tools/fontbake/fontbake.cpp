// fontbake: renders a TrueType font into a BMFont-layout XML descriptor and one
// page PNG (white glyphs, alpha = coverage), the form the engine's fonts read.
//
//   fontbake --font DejaVuSans.ttf --size 16 --name SystemFont --out build/bin/data/fonts
//
// Characters: 32..126, Latin-1 (160..255), Latin Extended-A (U+0100..U+017F) and
// U+20AC, the space first so that characters a font lacks draw as blanks.
#include <stb_image_write.h>
#include <stb_truetype.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A run of consecutive code points, `count` of them from `first` on: {32, 95} covers 32 to 126.
struct Range {
    int first;
    int count;
};
// This order is also the order of the packed glyphs and of the char elements in the XML, since
// main walks it with a running offset both times; the counts add up to 320.
const Range kRanges[] = {{32, 95}, {160, 96}, {0x100, 128}, {0x20AC, 1}};

// Appends the file to `out` in pieces of up to 64 KiB. An empty file fails like a missing one, so
// main never hands stb_truetype an empty buffer.
bool ReadFile(const std::string& path, std::vector<unsigned char>& out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return !out.empty();
}

int Usage()
{
    std::fprintf(stderr, "usage: fontbake --font file.ttf --size pixels --name Name --out folder\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string fontPath, name, outDir;
    float size = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i];
        if (key == "--font")
            fontPath = argv[i + 1];
        else if (key == "--size")
            size = static_cast<float>(std::atof(argv[i + 1]));
        else if (key == "--name")
            name = argv[i + 1];
        else if (key == "--out")
            outDir = argv[i + 1];
        else
            return Usage();
    }
    // The size test is a negated range so that a NaN from atof is refused too; text that is no
    // number gives 0 and fails it as well.
    if (fontPath.empty() || name.empty() || outDir.empty() || !(size >= 4 && size <= 256))
        return Usage();

    std::vector<unsigned char> ttf;
    if (!ReadFile(fontPath, ttf)) {
        std::fprintf(stderr, "fontbake: cannot read %s\n", fontPath.c_str());
        return 1;
    }
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        std::fprintf(stderr, "fontbake: %s is not a TrueType font\n", fontPath.c_str());
        return 1;
    }

    const int rangeCount = sizeof kRanges / sizeof kRanges[0];
    int total = 0;
    for (const Range& r : kRanges)
        total += r.count;
    std::vector<stbtt_packedchar> packed(total);

    // The smallest square page, from 256 up, that holds every glyph. Padding 2 keeps
    // linear filtering from bleeding between neighbours.
    int side = 256;
    std::vector<unsigned char> coverage;
    // Glyphs already packed cannot move to a larger page, so each try packs all ranges again at
    // twice the side: 256, 512, up to 4096.
    for (;; side *= 2) {
        if (side > 4096) {
            std::fprintf(stderr, "fontbake: glyphs do not fit a 4096 page\n");
            return 1;
        }
        // assign also clears, so a failed try leaves no glyphs behind in the larger page.
        coverage.assign(static_cast<size_t>(side) * side, 0);
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, coverage.data(), side, side, 0, 2, nullptr))
            return 1;
        bool ok = true;
        int offset = 0;
        for (int i = 0; i < rangeCount && ok; ++i) {
            // A positive size is the height from ascent to descent in pixels, the measure
            // stbtt_ScaleForPixelHeight uses below, so glyphs and line metrics agree.
            ok = stbtt_PackFontRange(&pc, ttf.data(), 0, size, kRanges[i].first, kRanges[i].count,
                                     packed.data() + offset) != 0;
            offset += kRanges[i].count;
        }
        // Reached after a failed try as well, since it frees what stbtt_PackBegin allocated.
        stbtt_PackEnd(&pc);
        if (ok)
            break;
    }

    std::vector<unsigned char> rgba(static_cast<size_t>(side) * side * 4);
    for (size_t i = 0; i < coverage.size(); ++i) {
        // White even where coverage is 0: filtering at a glyph's edge then blends alpha alone,
        // with no dark rim.
        rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
        rgba[i * 4 + 3] = coverage[i];
    }
    const std::string pageName = name + "_0.png";
    const std::string pagePath = outDir + "/" + pageName;
    if (!stbi_write_png(pagePath.c_str(), side, side, 4, rgba.data(), side * 4)) {
        std::fprintf(stderr, "fontbake: cannot write %s\n", pagePath.c_str());
        return 1;
    }

    float scale = stbtt_ScaleForPixelHeight(&info, size);
    int ascent, descent, lineGap;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    // A descent below the baseline is negative, so subtracting it adds its depth: 1900, -480 and
    // no gap at size 16 give 2380 * 16 / 2380 = 16.
    const long lineHeight = std::lround((ascent - descent + lineGap) * scale);
    // Kept unrounded so that each yoffset is rounded once: base 12.8 and yoff -11 give 1.8,
    // written as 2.
    const float base = ascent * scale;

    const std::string fntPath = outDir + "/" + name + ".fnt";
    FILE* out = std::fopen(fntPath.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "fontbake: cannot write %s\n", fntPath.c_str());
        return 1;
    }
    std::fprintf(out, "<?xml version=\"1.0\"?>\n<font>\n");
    std::fprintf(out, "  <info size=\"%d\"/>\n", static_cast<int>(size));
    std::fprintf(out, "  <common lineHeight=\"%ld\" base=\"%ld\" scaleW=\"%d\" scaleH=\"%d\" pages=\"1\"/>\n",
                 lineHeight, std::lround(base), side, side);
    std::fprintf(out, "  <pages>\n    <page id=\"0\" file=\"%s\"/>\n  </pages>\n", pageName.c_str());
    std::fprintf(out, "  <chars count=\"%d\">\n", total);
    int offset = 0;
    for (const Range& r : kRanges) {
        for (int i = 0; i < r.count; ++i) {
            const stbtt_packedchar& c = packed[offset + i];
            // BMFont offsets are measured from the top of the line.
            std::fprintf(out,
                         "    <char id=\"%d\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" xoffset=\"%ld\" "
                         "yoffset=\"%ld\" xadvance=\"%ld\" page=\"0\"/>\n",
                         r.first + i, c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0, std::lround(c.xoff),
                         std::lround(c.yoff + base), std::lround(c.xadvance));
        }
        offset += r.count;
    }
    std::fprintf(out, "  </chars>\n</font>\n");
    // Buffered text may reach the disk only here, so a failed write can first show in the result
    // of fclose.
    bool ok = std::fclose(out) == 0;
    return ok ? 0 : 1;
}
