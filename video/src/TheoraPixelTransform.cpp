// Video playback library: the converters from Y, Cb, Cr planes to the output modes.
#include "video/src/TheoraPixelTransform.h"

#include <libyuv/convert_argb.h>

#include <cstring>

namespace {

// Turns a decoder's Y, Cb and Cr planes into one packed output buffer. theoraConvert picks the
// converter by mode: libyuv for the RGB orders, the loops here for grey and packed YUV. In an
// alpha mode a second pass then writes the alpha byte from the mask in the picture's right half;
// it has to come last, because libyuv fills that byte itself. The kModes table holds pixel size
// and alpha position, and its order must match the enum's numbers.
typedef int (*YuvToPacked)(const uint8_t*, int, const uint8_t*, int, const uint8_t*, int, uint8_t*, int, int, int);

void libyuvConvert(YuvToPacked fn, const TheoraPixelTransform& t)
{
    fn(t.y, t.yStride, t.u, t.uStride, t.v, t.vStride, t.out, t.outStride, t.w, t.h);
}

// libyuv names its four-byte formats from the high byte of a little-endian word down, so they read
// backwards against memory: I420ToABGR writes R, G, B, A.
void toRGB(const TheoraPixelTransform& t) { libyuvConvert(libyuv::I420ToRAW, t); }
void toRGBX(const TheoraPixelTransform& t) { libyuvConvert(libyuv::I420ToABGR, t); }
void toXRGB(const TheoraPixelTransform& t) { libyuvConvert(libyuv::I420ToBGRA, t); }
void toBGR(const TheoraPixelTransform& t) { libyuvConvert(libyuv::I420ToRGB24, t); }
void toBGRX(const TheoraPixelTransform& t) { libyuvConvert(libyuv::I420ToARGB, t); }
void toXBGR(const TheoraPixelTransform& t) { libyuvConvert(libyuv::I420ToRGBA, t); }

void toGreyRows(const TheoraPixelTransform& t)
{
    for (int row = 0; row < t.h; ++row)
        std::memcpy(t.out + static_cast<ptrdiff_t>(row) * t.outStride,
                    t.y + static_cast<ptrdiff_t>(row) * t.yStride, static_cast<size_t>(t.w));
}

// Three copies of the luma per pixel, starting `offset` bytes into each pixel.
void toGrey3(const TheoraPixelTransform& t, int bpp, int offset)
{
    for (int row = 0; row < t.h; ++row) {
        const unsigned char* src = t.y + static_cast<ptrdiff_t>(row) * t.yStride;
        // With 4 bytes per pixel the byte outside the three copies is not written, so a filler
        // keeps what the buffer held.
        unsigned char* dst = t.out + static_cast<ptrdiff_t>(row) * t.outStride + offset;
        for (int x = 0; x < t.w; ++x, dst += bpp)
            dst[0] = dst[1] = dst[2] = src[x];
    }
}

// Each pixel's own Y followed by the U and V of its 2x2 block.
void toYuv(const TheoraPixelTransform& t, int bpp, int offset)
{
    for (int row = 0; row < t.h; ++row) {
        const unsigned char* ys = t.y + static_cast<ptrdiff_t>(row) * t.yStride;
        // Chroma has half the rows and columns: pixel (5, 3) takes sample (2, 1). An odd width of
        // 5 reads three samples, so chroma planes must round up.
        const unsigned char* us = t.u + static_cast<ptrdiff_t>(row / 2) * t.uStride;
        const unsigned char* vs = t.v + static_cast<ptrdiff_t>(row / 2) * t.vStride;
        unsigned char* dst = t.out + static_cast<ptrdiff_t>(row) * t.outStride + offset;
        for (int x = 0; x < t.w; ++x, dst += bpp) {
            dst[0] = ys[x];
            dst[1] = us[x / 2];
            dst[2] = vs[x / 2];
        }
    }
}

void alphaPass(const TheoraPixelTransform& t, int alphaByte)
{
    for (int row = 0; row < t.h; ++row) {
        // The mask starts w pixels into the luma row, so each row must hold at least 2 * w luma
        // bytes.
        const unsigned char* mask = t.y + static_cast<ptrdiff_t>(row) * t.yStride + t.w;
        unsigned char* dst = t.out + static_cast<ptrdiff_t>(row) * t.outStride + alphaByte;
        for (int x = 0; x < t.w; ++x, dst += 4)
            *dst = theoraAlphaFromLuma(mask[x]);
    }
}

struct ModeInfo
{
    int bytesPerPixel;
    int alphaByte;  // -1 without alpha
};

// Indexed by TheoraOutputMode: entry 13, TH_GREY3A, has 4 bytes with alpha at byte 3.
const ModeInfo kModes[22] = {
    {0, -1}, {3, -1}, {4, 3}, {4, -1}, {4, 0},  {4, -1}, {3, -1}, {4, 3}, {4, -1}, {4, 0},  {4, -1},
    {1, -1}, {3, -1}, {4, 3}, {4, -1}, {4, 0},  {4, -1}, {3, -1}, {4, 3}, {4, -1}, {4, 0},  {4, -1},
};

}  // namespace

int theoraBytesPerPixel(int mode)
{
    return mode >= 0 && mode < 22 ? kModes[mode].bytesPerPixel : 0;
}

bool theoraModeHasAlpha(int mode)
{
    return mode >= 0 && mode < 22 && kModes[mode].alphaByte >= 0;
}

unsigned char theoraAlphaFromLuma(unsigned char y)
{
    if (y <= 16)
        return 0;
    if (y >= 235)
        return 255;
    // Stretches the 219 steps from 16 to 235 over 0 to 255, rounding down: 126 gives 110 * 255 /
    // 219 = 128.
    return static_cast<unsigned char>((y - 16) * 255 / 219);
}

void theoraConvert(int mode, const TheoraPixelTransform& t)
{
    if (t.w <= 0 || t.h <= 0)
        return;
    switch (mode) {
    case TH_RGB: toRGB(t); break;
    case TH_RGBA: case TH_RGBX: toRGBX(t); break;
    case TH_ARGB: case TH_XRGB: toXRGB(t); break;
    case TH_BGR: toBGR(t); break;
    case TH_BGRA: case TH_BGRX: toBGRX(t); break;
    case TH_ABGR: case TH_XBGR: toXBGR(t); break;
    case TH_GREY: toGreyRows(t); break;
    case TH_GREY3: toGrey3(t, 3, 0); break;
    case TH_GREY3A: case TH_GREY3X: toGrey3(t, 4, 0); break;
    case TH_AGREY3: case TH_XGREY3: toGrey3(t, 4, 1); break;
    case TH_YUV: toYuv(t, 3, 0); break;
    case TH_YUVA: case TH_YUVX: toYuv(t, 4, 0); break;
    case TH_AYUV: case TH_XYUV: toYuv(t, 4, 1); break;
    default: return;
    }
    if (theoraModeHasAlpha(mode))
        alphaPass(t, kModes[mode].alphaByte);
}
