/*
 * Ranks back-buffer formats and uses that rank to choose a full-screen mode from a list. The
 * choice first looks for the exact size and falls back to the nearest one only when that size is
 * not listed at all.
 */
#include "system/DisplayModes.h"

int FormatRank(int format)
{
    switch (format) {
    case HGEFMT_R5G6B5: return 1;
    case HGEFMT_X1R5G5B5: return 2;
    case HGEFMT_A1R5G5B5: return 3;
    case HGEFMT_X8R8G8B8: return 4;
    case HGEFMT_A8R8G8B8: return 5;
    default: return 0;
    }
}

int FormatBpp(int format) { return FormatRank(format) >= 4 ? 32 : 16; }

const char* FormatName(int format)
{
    // Indexed by rank, so the order must follow FormatRank().
    static const char* names[] = {"UNKNOWN", "R5G6B5", "X1R5G5B5", "A1R5G5B5", "X8R8G8B8", "A8R8G8B8"};
    return names[FormatRank(format)];
}

ModeChoice ChooseFullScreenMode(const std::vector<DisplayModeEntry>& modes, int width, int height, int bpp)
{
    ModeChoice choice;
    choice.width = width;
    choice.height = height;
    bool matched = false;
    for (const DisplayModeEntry& m : modes) {
        if (m.width != width || m.height != height)
            continue;
        // Set before the format test: a size listed only in refused formats still counts as
        // matched and returns HGEFMT_UNKNOWN without trying the nearest pass.
        matched = true;
        if (bpp == 16 && FormatRank(m.format) > 3)
            continue;
        if (FormatRank(m.format) > FormatRank(choice.format))
            choice.format = m.format;
    }
    if (matched)
        return choice;

    // Nearest pass: the candidate starts at 320 x 320 and moves to every mode that is
    // not farther from the wish than it is.
    int cw = 320, ch = 320;
    bool replaced = false;
    for (const DisplayModeEntry& m : modes) {
        float dcx = static_cast<float>(cw - width), dcy = static_cast<float>(ch - height);
        float dmx = static_cast<float>(m.width - width), dmy = static_cast<float>(m.height - height);
        // Squared distances suffice for comparing. For a wish of 1000 x 700, 800 x 600 scores
        // 40000 + 10000 = 50000 and 1024 x 768 scores 576 + 4624 = 5200, so the latter wins.
        float candidate = dcx * dcx + dcy * dcy;
        float mode = dmx * dmx + dmy * dmy;
        if (replaced && mode > candidate && candidate != 0.0f)
            continue;
        replaced = true;
        cw = m.width;
        ch = m.height;
        if (bpp == 16 && FormatRank(m.format) > 3)
            continue;
        if (FormatRank(m.format) >= FormatRank(choice.format))
            choice.format = m.format;
    }
    // An empty list leaves the wished size alone rather than the 320 x 320 start.
    if (replaced) {
        choice.width = cw;
        choice.height = ch;
    }
    return choice;
}
