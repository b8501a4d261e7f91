/*
 * Writes the fonts and pictures that the scenes load by name, then creates the resource cache over
 * them. All of it happens in the constructor, which the first call of Get runs. The two "missing"
 * names get no file, so loading them finds nothing.
 */
#include "scene/diff/Stage.h"

#include <fstream>
#include <sstream>

namespace scenediff {
namespace {

// Glyphs for 32..126 whose sizes, offsets and advances vary with the code:
// some taller than the 13.5-pixel line, some starting above it or left of the
// pen, some advancing by nothing.
void writeOddFont(const std::string& dir)
{
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\"?>\n<font>\n"
        << "  <common lineHeight=\"13.5\" pages=\"1\"/>\n"
        << "  <pages><page id=\"0\" file=\"odd_page.png\"/></pages>\n"
        << "  <chars count=\"95\">\n";
    for (int code = 32; code < 127; ++code) {
        const int i = code - 32;
        // For code 65 this gives a cell at (16, 40), 6 wide and 20 high, offset by (-2, -1), and
        // an advance of 0 because 65 is a multiple of 13.
        xml << "    <char id=\"" << code << "\" x=\"" << (i % 8) * 16 << "\" y=\"" << (i / 8) * 10
            << "\" width=\"" << 4 + code % 9 << "\" height=\"" << 6 + code % 17 << "\" xoffset=\"" << code % 5 - 2
            << "\" yoffset=\"" << code % 7 - 3 << "\" xadvance=\"" << (code % 13 == 0 ? 0 : 3 + code % 11)
            << "\" page=\"0\"/>\n";
    }
    xml << "  </chars>\n</font>\n";
    std::ofstream(dir + "odd.fnt") << xml.str();
    test::WritePng(dir + "odd_page.png", 128, 128, [](int, int) { return 0xFFFFFFFFu; });
}

}  // namespace

Stage& Stage::Get()
{
    static Stage stage;
    return stage;
}

Stage::Stage()
{
    const std::string dir = env_.dir.path();
    test::WriteMetricFont(dir, "metric.fnt");
    test::MetricFont tall;
    tall.lineHeight = 24;
    test::WriteMetricFont(dir, "tall.fnt", tall);
    writeOddFont(dir);
    env_.MakeDir("data");
    env_.MakeDir("data/fonts");
    test::WriteMetricFont(dir, "data/fonts/SystemFont.fnt");
    test::WritePng(dir + "strip.png", 100, 400, [](int x, int) { return x < 10 ? 0x00FFFFFFu : 0xFFFFFFFFu; });
    test::WritePng(dir + "cells.png", 64, 48,
                   [](int x, int y) { return (x / 8 + y / 8) % 2 ? 0xFF336699u : 0x00000000u; });
    test::WritePng(dir + "knob.png", 16, 16, [](int, int) { return 0xFFFFFFFFu; });
    // The cache is made last, so that any file it looks for is already in the folder.
    cache_.emplace();
}

}  // namespace scenediff
