// Font descriptors whose pages would cost far more than the pictures they
// are: pages that together hold sixteen pictures at the budget, and one page
// listed thousands of times. Each font loads in a child process of its own
// (RunApart.h) so its heap and time are its own.
#include "HostilePictures.h"
#include "RunApart.h"

#include "foundation/InputLimits.h"
#include "render/Font.h"
#include "render/Sprite.h"
#include "support/AllocationMeter.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace test;

namespace {

// A font descriptor naming `pages` (id, file) and one glyph on page 0.
std::string FontDescriptor(const std::vector<std::pair<int, std::string>>& pages)
{
    std::string xml = "<font><common lineHeight=\"16\" pages=\"16\"/><pages>";
    for (const auto& page : pages)
        xml += "<page id=\"" + std::to_string(page.first) + "\" file=\"" + page.second + "\"/>";
    xml += "</pages><chars count=\"1\"><char id=\"65\" x=\"0\" y=\"0\" width=\"8\" height=\"12\" xoffset=\"0\" "
           "yoffset=\"0\" xadvance=\"9\" page=\"0\"/></chars></font>";
    return xml;
}

// What loading the font did, from the child: loaded when page 0 did.
ApartRun LoadFont(const std::string& name)
{
    return RunApart(
        [&] {
            pr::Font* font = new pr::Font(name);
            const pr::Sprite* glyph = font->GetGlyph(u'A');
            const bool loaded = glyph && glyph->GetTexture();
            font->Release();
            return std::string(loaded ? "loaded" : "");
        },
        60);
}

// The hostile font costs at most 64 MiB and 1 s more than the same font
// with its one real page.
void ExpectNoDearerThan(const ApartRun& hostile, const ApartRun& valid)
{
    ASSERT_EQ(valid.ended, "");
    EXPECT_EQ(valid.result, "loaded");
    if (!AllocationMeter::Available())
        return;
    EXPECT_LE(hostile.peakHeap, valid.peakHeap + (size_t(64) << 20));
    EXPECT_LE(hostile.seconds, valid.seconds + 1.0);
}

TEST(HostileFont, PagesShareOnePictureBudget)
{
    // Sixteen pages of 4096 x 4096, each a 2 KB PNG: one page's pixels are
    // all a font's pages may have together.
    RenderEnv env;
    env.MakeDir("fonts");
    const std::string page = PngOfZerosAs(4096, 4096, 1, 0);
    std::vector<std::pair<int, std::string>> pages;
    for (int id = 0; id < limits::kMaxFontPages; ++id) {
        pages.emplace_back(id, "p" + std::to_string(id) + ".png");
        env.dir.write("fonts/p" + std::to_string(id) + ".png", page);
    }
    env.dir.write("fonts/big.fnt", FontDescriptor(pages));
    env.dir.write("fonts/one.fnt", FontDescriptor({pages[0]}));
    const ApartRun report = LoadFont("fonts/big.fnt");
    ASSERT_EQ(report.ended, "");
    EXPECT_EQ(report.result, "loaded");
    for (int id = 1; id < limits::kMaxFontPages; ++id)
        EXPECT_TRUE(report.Logged("Picture fonts/p" + std::to_string(id) +
                                ".png not loaded: 4096 x 4096 pixels exceed the 0 pixels left to the pages of font " +
                                env.Path("fonts/big.fnt") + " (16777216 for all of them)"))
            << report.LogText();
    ExpectNoDearerThan(report, LoadFont("fonts/one.fnt"));
}

TEST(HostileFont, APageListedThousandsOfTimesIsDecodedOnce)
{
    RenderEnv env;
    env.MakeDir("fonts");
    env.dir.write("fonts/page.png", PngOfZerosAs(1024, 1024, 8, 6));
    env.dir.write("fonts/many.fnt", FontDescriptor(std::vector<std::pair<int, std::string>>(3000, {0, "page.png"})));
    env.dir.write("fonts/once.fnt", FontDescriptor({{0, "page.png"}}));
    const ApartRun report = LoadFont("fonts/many.fnt");
    ASSERT_EQ(report.ended, "");
    EXPECT_EQ(report.result, "loaded");
    EXPECT_TRUE(report.Logged("Font " + env.Path("fonts/many.fnt") +
                            ": page 0 is listed 3000 times; only the last listing is loaded"))
        << report.LogText();
    ExpectNoDearerThan(report, LoadFont("fonts/once.fnt"));
}

// A descriptor at the size limit made of the smallest "char" elements: what
// parsing it holds stays within the text's own bounds (the file and its XML
// tree, 4 + 32 MiB), because a glyph is a few numbers until it is drawn and a
// font keeps one glyph a code. A sprite for each of 262,000 glyphs cost 92 MB
// more and 2.5 s.
TEST(HostileFont, GlyphsCostWhatTheirTextCosts)
{
    RenderEnv env;
    env.MakeDir("fonts");
    env.dir.write("fonts/page.png", PngOfZerosAs(64, 64, 8, 6));
    const std::string head =
        "<font><common lineHeight=\"16\" pages=\"1\"/><pages><page id=\"0\" file=\"page.png\"/></pages>"
        "<chars count=\"300000\">";
    const std::string tail = "</chars></font>";
    const struct {
        const char* name;
        std::function<std::string(int)> element;  // the i-th "char"
        int glyphs;                               // the font keeps
    } cases[] = {
        {"same.fnt", [](int) { return std::string("<char page=\"0\"/>"); }, 2},
        {"codes.fnt",
         [](int i) { return "<char id=\"" + std::to_string(i % pr::Font::kCodeCount) + "\" page=\"0\"/>"; },
         pr::Font::kCodeCount + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string xml = head;
        for (int i = 0;; ++i) {
            const std::string element = c.element(i);
            if (xml.size() + element.size() + tail.size() > limits::kMaxTextFileBytes)
                break;
            xml += element;
        }
        env.dir.write(std::string("fonts/") + c.name, xml + tail);
        const ApartRun report = RunApart(
            [&] {
                pr::Font* font = new pr::Font(std::string("fonts/") + c.name);
                const pr::Sprite* glyph = font->GetGlyph(u'A');
                const std::string result = glyph && glyph->GetTexture() ? std::to_string(font->GetGlyphCount()) : "";
                font->Release();
                return result;
            },
            60);
        ASSERT_EQ(report.ended, "");
        EXPECT_EQ(report.result, std::to_string(c.glyphs)) << report.LogText();
        std::printf("%s, %zu bytes: %s glyphs kept, peak heap %.1f MiB, %.2f s of processor\n", c.name,
                    xml.size() + tail.size(), report.result.c_str(), double(report.peakHeap) / double(1 << 20),
                    report.cpuSeconds);
        if (AllocationMeter::Available()) {
            EXPECT_LE(report.peakHeap, limits::kMaxTextFileBytes + limits::kMaxXmlTreeBytes) << (report.peakHeap >> 10)
                                                                                              << " KiB";
            EXPECT_LE(report.cpuSeconds, 1.0);
        }
    }
}

}  // namespace
