// Key codes from SDL's numbers, and the letterbox that maps window pixels to the screen.
#include "platform/display/Display.h"

#include <gtest/gtest.h>

TEST(SdlVirtualKeys, ScriptsSeeWindowsCodes)
{
    // SDL scan codes and key codes are stable numbers; a keypad key code carries bit 30.
    const int kp = 1 << 30;
    struct Case {
        int scancode, keycode, vk;
    };
    // For letters the key code decides and for the digit row the scan code: {20, 'a'} gives 65,
    // while {30, '&'} gives 49 although '&' is no digit. Left and right Shift, Ctrl and Alt share
    // one code per pair. The last two rows are scan codes without a mapping, which give 0.
    const Case cases[] = {
        {4, 'a', 65}, {29, 'z', 90}, {20, 'a', 65} /* AZERTY: the Q place types a */,
        {30, '1', 49}, {39, '0', 48}, {30, '&', 49} /* AZERTY digit row */,
        {40, '\r', 13}, {41, 27, 27}, {42, 8, 8}, {43, 9, 9}, {44, ' ', 32},
        {45, '-', 189}, {46, '=', 187}, {47, '[', 219}, {48, ']', 221}, {49, '\\', 220},
        {51, ';', 186}, {52, '\'', 222}, {53, '`', 192}, {54, ',', 188}, {55, '.', 190}, {56, '/', 191},
        {57, 0, 20}, {58, 0, 112}, {69, 0, 123}, {104, 0, 124}, {115, 0, 135},
        {70, 0, 44}, {71, 0, 145}, {72, 0, 19}, {73, 0, 45}, {74, 0, 36}, {75, 0, 33}, {76, 0, 46},
        {77, 0, 35}, {78, 0, 34}, {79, 0, 39}, {80, 0, 37}, {81, 0, 40}, {82, 0, 38}, {83, 0, 144},
        {84, kp | 84, 111}, {85, kp | 85, 106}, {86, kp | 86, 109}, {87, kp | 87, 107}, {88, kp | 88, 13},
        {89, kp | 89, 97}, {97, kp | 97, 105}, {98, kp | 98, 96}, {99, kp | 99, 110},
        {224, 0, 17}, {225, 0, 16}, {226, 0, 18}, {227, 0, 91}, {228, 0, 17}, {229, 0, 16}, {230, 0, 18},
        {231, 0, 92}, {101, 0, 93}, {100, 0, 226},
        {0, 0, 0}, {300, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.vk, SdlVirtualKey(c.scancode, c.keycode)) << "scancode " << c.scancode;
}

TEST(LetterboxTest, FitsCentredAndMapsBothWays)
{
    struct Case {
        int dw, dh, bw, bh;
        int x, y, w, h;
    };
    // The smaller ratio sets the scale. For 1024x768 it is 1024/1280 = 0.8, so the height is 576
    // and each bar (768 - 576) / 2 = 96. For 2000x1000 it is 1000/720, where the width 1777.8 is
    // cut to 1777 and the bar 111.5 to 111.
    for (Case c : {Case{1280, 720, 1280, 720, 0, 0, 1280, 720}, {1920, 1080, 1280, 720, 0, 0, 1920, 1080},
                   {1024, 768, 1280, 720, 0, 96, 1024, 576}, {2000, 1000, 1280, 720, 111, 0, 1777, 1000},
                   {0, 0, 1280, 720, 0, 0, 0, 0}}) {
        Letterbox lb = Letterbox::Fit(c.dw, c.dh, c.bw, c.bh);
        EXPECT_EQ(c.x, lb.x);
        EXPECT_EQ(c.y, lb.y);
        EXPECT_EQ(c.w, lb.w);
        EXPECT_EQ(c.h, lb.h);
    }
    Letterbox lb = Letterbox::Fit(1024, 768, 1280, 720);
    float bx, by, wx, wy;
    // Taking off the 96-pixel bar and dividing by 0.8 gives 512 / 0.8 = 640 and 288 / 0.8 = 360;
    // ToWindow has to undo both steps.
    lb.ToBackBuffer(512, 96 + 288, 1280, 720, &bx, &by);
    EXPECT_FLOAT_EQ(640, bx);
    EXPECT_FLOAT_EQ(360, by);
    lb.ToWindow(bx, by, 1280, 720, &wx, &wy);
    EXPECT_FLOAT_EQ(512, wx);
    EXPECT_FLOAT_EQ(384, wy);
}
