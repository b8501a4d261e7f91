/*
 * Checks that the pixel converter turns small hand-made Y, U, V planes into the right output
 * bytes, exactly for grey and YUV and within one step for RGB. A fixture holds the planes and
 * hands out a filled-in transform, and a table of byte positions drives one loop over the modes it
 * lists. Further cases bring their own planes for a known red, for rows stored bottom-up and for
 * calls that must leave the output alone. The alpha expected in the loop comes from the luma
 * mapping that the first case pins down.
 */
#include "video/src/TheoraPixelTransform.h"

#include <gtest/gtest.h>
#include <libyuv/convert_argb.h>

#include <cstdlib>
#include <vector>

namespace {

TEST(AlphaPass, MapsMaskLumaToAlpha)
{
    // The pairs follow (luma - 16) * 255 / 219, rounded down and held to 0..255: 126 gives 128.08,
    // so 128, and 234 gives 253.84, so 253 and not 254. Luma 0 and 255 lie outside the studio
    // range and must clamp.
    const int cases[][2] = {{0, 0}, {16, 0}, {17, 1}, {126, 128}, {234, 253}, {235, 255}, {255, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(theoraAlphaFromLuma(static_cast<unsigned char>(c[0])), c[1]) << "luma " << c[0];
}

// A 4x2 picture (W = 2 for the alpha modes: colour left, mask right) in
// planes whose strides exceed their widths.
struct Planes
{
    // Only 4 of the 8 luma bytes and 2 of the 5 chroma bytes in a row are picture; the rest stay
    // 0. A converter that stepped by the width would read its second row from those zeros instead
    // of from 83.
    static const int kYStride = 8;
    static const int kCStride = 5;
    std::vector<unsigned char> y = std::vector<unsigned char>(kYStride * 2, 0);
    std::vector<unsigned char> u = std::vector<unsigned char>(kCStride * 1, 0);
    std::vector<unsigned char> v = std::vector<unsigned char>(kCStride * 1, 0);

    Planes()
    {
        // For an alpha mode the last two columns are the mask: 16 and 235 give alpha 0 and 255 in
        // the first row, 126 and 17 give 128 and 1 in the second. For an opaque mode the same
        // bytes are ordinary luma.
        const unsigned char rows[2][4] = {{81, 82, 16, 235}, {83, 84, 126, 17}};
        for (int r = 0; r < 2; ++r)
            for (int x = 0; x < 4; ++x)
                y[r * kYStride + x] = rows[r][x];
        // Colour block 0 is reddish, block 1 different.
        u[0] = 90;
        v[0] = 240;
        u[1] = 200;
        v[1] = 60;
    }

    // The result points into this object's vectors and the caller's buffer, so both must outlive
    // the conversion. The height is fixed at 2, so out needs two rows of outStride bytes.
    TheoraPixelTransform transform(unsigned char* out, int w, int outStride)
    {
        TheoraPixelTransform t;
        t.y = y.data();
        t.u = u.data();
        t.v = v.data();
        t.yStride = kYStride;
        t.uStride = kCStride;
        t.vStride = kCStride;
        t.out = out;
        t.w = w;
        t.h = 2;
        t.outStride = outStride;
        return t;
    }
};

// Where each mode puts its bytes: indices of R, G, B (or Y, U, V), the alpha
// byte or -1, the filler byte or -1.
struct ModeLayout
{
    int mode;
    int bpp;
    int c0, c1, c2;  // memory positions of R,G,B or Y,U,V or Y,Y,Y
    int alpha;
    int filler;
    enum Kind { kRgb, kGrey, kYuv } kind;
};

// No mode has both an alpha and a filler byte, and the three-byte modes have neither. The row for
// TH_ABGR reads as red at byte 3, green at 2, blue at 1, alpha at 0 and no filler.
const ModeLayout kLayouts[] = {
    {TH_RGB, 3, 0, 1, 2, -1, -1, ModeLayout::kRgb},   {TH_RGBA, 4, 0, 1, 2, 3, -1, ModeLayout::kRgb},
    {TH_RGBX, 4, 0, 1, 2, -1, 3, ModeLayout::kRgb},   {TH_ARGB, 4, 1, 2, 3, 0, -1, ModeLayout::kRgb},
    {TH_XRGB, 4, 1, 2, 3, -1, 0, ModeLayout::kRgb},   {TH_BGR, 3, 2, 1, 0, -1, -1, ModeLayout::kRgb},
    {TH_BGRA, 4, 2, 1, 0, 3, -1, ModeLayout::kRgb},   {TH_BGRX, 4, 2, 1, 0, -1, 3, ModeLayout::kRgb},
    {TH_ABGR, 4, 3, 2, 1, 0, -1, ModeLayout::kRgb},   {TH_XBGR, 4, 3, 2, 1, -1, 0, ModeLayout::kRgb},
    {TH_GREY3, 3, 0, 1, 2, -1, -1, ModeLayout::kGrey}, {TH_GREY3A, 4, 0, 1, 2, 3, -1, ModeLayout::kGrey},
    {TH_GREY3X, 4, 0, 1, 2, -1, 3, ModeLayout::kGrey}, {TH_AGREY3, 4, 1, 2, 3, 0, -1, ModeLayout::kGrey},
    {TH_XGREY3, 4, 1, 2, 3, -1, 0, ModeLayout::kGrey}, {TH_YUV, 3, 0, 1, 2, -1, -1, ModeLayout::kYuv},
    {TH_YUVA, 4, 0, 1, 2, 3, -1, ModeLayout::kYuv},   {TH_YUVX, 4, 0, 1, 2, -1, 3, ModeLayout::kYuv},
    {TH_AYUV, 4, 1, 2, 3, 0, -1, ModeLayout::kYuv},   {TH_XYUV, 4, 1, 2, 3, -1, 0, ModeLayout::kYuv},
};

TEST(PixelConversion, EveryModeWritesItsByteOrder)
{
    Planes planes;
    // Reference colours from libyuv's own B,G,R,A output for the 4 pixels.
    std::vector<unsigned char> reference(4 * 4 * 2);
    libyuv::I420ToARGB(planes.y.data(), Planes::kYStride, planes.u.data(), Planes::kCStride, planes.v.data(),
                       Planes::kCStride, reference.data(), 16, 4, 2);

    for (const ModeLayout& m : kLayouts) {
        SCOPED_TRACE("mode " + std::to_string(m.mode));
        EXPECT_EQ(theoraBytesPerPixel(m.mode), m.bpp);
        EXPECT_EQ(theoraModeHasAlpha(m.mode), m.alpha >= 0);
        const bool alpha = m.alpha >= 0;
        // Alpha modes take the left half as colour, so they meet only chroma block 0; the opaque
        // modes, 4 wide, cover block 1 too.
        const int w = alpha ? 2 : 4;
        const int outStride = w * m.bpp + 6;  // rows spaced wider than they are long
        std::vector<unsigned char> out(outStride * 2, 0xFF);
        theoraConvert(m.mode, planes.transform(out.data(), w, outStride));
        for (int r = 0; r < 2; ++r) {
            for (int x = 0; x < w; ++x) {
                const unsigned char* px = out.data() + r * outStride + x * m.bpp;
                unsigned char luma = planes.y[r * Planes::kYStride + x];
                if (m.kind == ModeLayout::kRgb) {
                    const unsigned char* ref = reference.data() + r * 16 + x * 4;  // B,G,R,A
                    EXPECT_NEAR(px[m.c0], ref[2], 1);
                    EXPECT_NEAR(px[m.c1], ref[1], 1);
                    EXPECT_NEAR(px[m.c2], ref[0], 1);
                } else if (m.kind == ModeLayout::kGrey) {
                    EXPECT_EQ(px[m.c0], luma);
                    EXPECT_EQ(px[m.c1], luma);
                    EXPECT_EQ(px[m.c2], luma);
                } else {
                    EXPECT_EQ(px[m.c0], luma);
                    // One chroma sample serves two columns, and the single chroma row serves both
                    // luma rows: x = 0 and 1 expect U 90, x = 2 and 3 expect 200.
                    EXPECT_EQ(px[m.c1], planes.u[x / 2]);
                    EXPECT_EQ(px[m.c2], planes.v[x / 2]);
                }
                if (m.filler >= 0) {
                    EXPECT_EQ(px[m.filler], 0xFF);
                }
                if (alpha) {
                    // The mask pixel lies w columns to the right of its colour pixel: for r = 1, x
                    // = 0 it is the luma 126, so alpha 128.
                    EXPECT_EQ(px[m.alpha], theoraAlphaFromLuma(planes.y[r * Planes::kYStride + x + w]));
                }
            }
            // Nothing is written past the row.
            for (int b = w * m.bpp; b < outStride; ++b)
                EXPECT_EQ(out[r * outStride + b], 0xFF);
        }
    }
}

TEST(PixelConversion, BgrxIsBlueGreenRedFiller)
{
    // A pure red pixel: Y 81, U 90, V 240 in BT.601 studio range.
    unsigned char y[2] = {81, 81}, u[1] = {90}, v[1] = {240};
    // Starts at zero, so the 0xFF expected in the filler byte has to be written by the conversion.
    unsigned char out[8] = {};
    TheoraPixelTransform t;
    t.y = y;
    t.u = u;
    t.v = v;
    t.yStride = 2;
    t.uStride = t.vStride = 1;
    t.out = out;
    t.w = 2;
    t.h = 1;
    t.outStride = 8;
    theoraConvert(TH_BGRX, t);
    // By the BT.601 formulas red comes to about 254 while green and blue fall just below 0 and
    // clamp; the bounds leave a little room for rounding.
    EXPECT_LE(out[0], 2);
    EXPECT_LE(out[1], 2);
    EXPECT_GE(out[2], 250);
    EXPECT_EQ(out[3], 0xFF);
}

TEST(PixelConversion, GreyRowCopyAndBottomUpPlanes)
{
    // A plane handed bottom-up: the pointer at the last row, a negative stride.
    unsigned char plane[3 * 4] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
    unsigned char chroma[4] = {128, 128, 128, 128};
    unsigned char out[3 * 3] = {};
    TheoraPixelTransform t;
    // Rows start at offsets 8, 4 and 0, so the last stored row comes out first. The fourth byte of
    // each stored row is padding and must not reach the packed output.
    t.y = plane + 8;
    t.yStride = -4;
    t.u = t.v = chroma;
    t.out = out;
    t.w = 3;
    t.h = 3;
    t.outStride = 3;
    theoraConvert(TH_GREY, t);
    const unsigned char expected[9] = {7, 8, 9, 4, 5, 6, 1, 2, 3};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
}

TEST(PixelConversion, UndefinedOrEmptyWritesNothing)
{
    unsigned char out[4] = {9, 9, 9, 9};
    unsigned char plane[4] = {};
    TheoraPixelTransform t;
    t.y = t.u = t.v = plane;
    t.out = out;
    t.w = 1;
    t.h = 1;
    t.outStride = 4;
    theoraConvert(TH_UNDEFINED, t);
    theoraConvert(99, t);
    // The mode is a valid one from here on, so the zero width alone has to prevent the write.
    t.w = 0;
    theoraConvert(TH_BGRX, t);
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(theoraBytesPerPixel(0), 0);
    EXPECT_EQ(theoraBytesPerPixel(22), 0);
}

}  // namespace
