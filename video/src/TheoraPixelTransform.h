// Video playback library: output pixel layouts and the record handed to a frame's converter.
#pragma once

// Pixel layout of decoded frames, by byte order in memory. X is a filler byte
// that stays 0xFF.
enum TheoraOutputMode
{
    TH_UNDEFINED = 0,
    TH_RGB = 1,
    TH_RGBA = 2,
    TH_RGBX = 3,
    TH_ARGB = 4,
    TH_XRGB = 5,
    TH_BGR = 6,
    TH_BGRA = 7,
    TH_BGRX = 8,
    TH_ABGR = 9,
    TH_XBGR = 10,
    TH_GREY = 11,
    TH_GREY3 = 12,
    TH_GREY3A = 13,
    TH_GREY3X = 14,
    TH_AGREY3 = 15,
    TH_XGREY3 = 16,
    TH_YUV = 17,
    TH_YUVA = 18,
    TH_YUVX = 19,
    TH_AYUV = 20,
    TH_XYUV = 21
};

/// Bytes per pixel of a mode; 0 for TH_UNDEFINED and unknown values.
int theoraBytesPerPixel(int mode);
/// True for the modes that carry an alpha byte read from the picture's right half.
bool theoraModeHasAlpha(int mode);

// The decoder's planes and the frame buffer they are converted into. Strides
// are signed: a decoder may hand planes bottom-up.
struct TheoraPixelTransform
{
    unsigned char* raw = nullptr;
    unsigned char* y = nullptr;
    unsigned char* u = nullptr;
    unsigned char* v = nullptr;
    unsigned char* out = nullptr;
    int w = 0;
    int h = 0;
    int rawStride = 0;
    int yStride = 0;
    int uStride = 0;
    int vStride = 0;
    // Bytes from one output row to the next.
    int outStride = 0;
};

/// Converts the transform's planes into its output in the given mode, alpha included.
void theoraConvert(int mode, const TheoraPixelTransform& t);
/// Alpha byte of a mask luma value: 0 up to 16, 255 from 235, linear between.
unsigned char theoraAlphaFromLuma(unsigned char y);
