#pragma once
#include "render/ResourceCache.h"
#include "support/RenderFixtures.h"

#include <optional>
#include <string>

namespace scenediff {

// What every random scene shares, made once per process: a temporary
// application folder holding the fonts and pictures the widgets load by name,
// the recording system layer that records what a frame draws, a renderer, and
// the texture and font cache. A scene leaves the fonts' settings as it found
// them.
class Stage {
public:
    static Stage& Get();
    test::RecordingSystem& System() { return *env_.system; }

private:
    Stage();

    test::RenderEnv env_;
    std::optional<pr::ResourceCache> cache_;
};

// The names and texts the steps choose from, by index.
// Fonts: fixed metrics (glyphs 8 x 12 at (1, 2) advancing 10, lines 16), the
// same with lines 24, one whose glyphs differ in size, stick out of their
// lines above and below and advance by other amounts (some by nothing), the
// cache's own (fixed metrics), and one that is not there.
inline const char* const kFonts[] = {"metric.fnt", "tall.fnt", "odd.fnt", "SystemFont", "missing.fnt"};
constexpr int kFontCount = 5;
// Pictures: a 100 x 400 strip of four frames with clear columns at the left, a
// 64 x 48 picture clear in a checker of cells, a 16 x 16 knob, and a name that
// is no file.
inline const char* const kPictureFiles[] = {"strip.png", "cells.png", "knob.png", "missing.png"};
constexpr int kPictureCount = 4;
// Empty, short, several lines, blank lines, characters beyond ASCII and beyond
// the fonts, an invalid byte, a zero byte inside, spaces only, a carriage
// return, and a line longer than one run of glyphs.
inline const std::string kTexts[] = {
    "",
    "a",
    "Veylmoor",
    "two\nlines",
    "\n\nafter blank lines\n",
    "caf\xC3\xA9 \xE2\x82\xAC 5",
    "\xD0\xB6 not in the font",
    "bad \xFF byte",
    std::string("ends at\0 a zero byte", 20),
    "   ",
    "\r\n",
    "a long line of text that runs on and on past the first run of glyphs, and on",
};
constexpr int kTextCount = 12;
// Alignment strings: those a label knows, and others that count as left or top
// (an empty one leaves the alignment as it is).
inline const char* const kHorizontals[] = {"left", "center", "right", "middle", ""};
inline const char* const kVerticals[] = {"top", "center", "bottom", "middle", ""};
constexpr int kAlignmentCount = 5;

}  // namespace scenediff
