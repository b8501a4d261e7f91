#pragma once
// Back-buffer formats and the choice of a full-screen display mode. Pure functions:
// the device creation runs them over the mode list it is given.
#include <vector>

// Format codes of the formats the ranking knows.
enum hgeFormat {
    HGEFMT_UNKNOWN = 0,
    HGEFMT_A8R8G8B8 = 21,
    HGEFMT_X8R8G8B8 = 22,
    HGEFMT_R5G6B5 = 23,
    HGEFMT_X1R5G5B5 = 24,
    HGEFMT_A1R5G5B5 = 25,
};

// R5G6B5 1, X1R5G5B5 2, A1R5G5B5 3, X8R8G8B8 4, A8R8G8B8 5, anything else 0.
int FormatRank(int format);
// 32 for ranks 4 and 5, 16 otherwise.
int FormatBpp(int format);
// "UNKNOWN", "R5G6B5", ... by rank.
const char* FormatName(int format);

struct DisplayModeEntry {
    int width, height, format;
};

struct ModeChoice {
    int format = HGEFMT_UNKNOWN;  // UNKNOWN: no acceptable mode
    int width = 0, height = 0;    // the size to use (the nearest listed one when none matched)
};

// Exact pass over modes of exactly width x height, then, when none matched, the
// nearest pass. 16 bits per pixel refuse the 32-bit formats.
ModeChoice ChooseFullScreenMode(const std::vector<DisplayModeEntry>& modes, int width, int height, int bpp);
