#pragma once
// What the benchmarks share: the clocks they read, a headless set-up, the median and spread of a
// list of figures, the 64 x 64 soft-disc picture of the quad benchmarks, and a
// window of the system layer to draw in.
#include "system/HGE_Impl.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

inline double ThreadCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

inline double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Spread {
    double median = 0, lowest = 0, highest = 0;
};

inline Spread SpreadOf(std::vector<double> v)
{
    Spread s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    s.lowest = v.front();
    s.highest = v.back();
    return s;
}

// A soft disc, opaque in the middle and clear at the corners, as 0xAARRGGBB words.
inline std::vector<uint32_t> DiscPixels(int side)
{
    std::vector<uint32_t> px(static_cast<size_t>(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            float dx = (x + 0.5f) / side - 0.5f, dy = (y + 0.5f) / side - 0.5f;
            float a = 1.0f - 2.0f * std::sqrt(dx * dx + dy * dy);
            uint32_t alpha = a <= 0 ? 0 : a >= 1 ? 255 : static_cast<uint32_t>(a * 255);
            px[static_cast<size_t>(y) * side + x] =
                (alpha << 24) | (uint32_t(x * 256 / side) << 16) | (uint32_t(y * 256 / side) << 8) | 0xC0;
        }
    return px;
}

// The number after `name` on the command line ("--frames 60"), or `fallback`.
inline double OptionValue(int argc, char** argv, const char* name, double fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == name)
            return std::atof(argv[i + 1]);
    return fallback;
}

// Sets a headless run up (offscreen video unless told otherwise, null audio, the
// headless switch) and makes a fresh folder for the application's files under
// /tmp, named after `who`; returns it with its '/', or empty when it cannot.
inline std::string HeadlessAppFolder(const char* who)
{
    setenv("SDL_VIDEODRIVER", getenv("SDL_VIDEODRIVER") ? getenv("SDL_VIDEODRIVER") : "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("VEYLMOOR_HEADLESS", "1", 1);
    std::string pattern = std::string("/tmp/veyl-") + who + "-XXXXXX";
    if (!mkdtemp(&pattern[0]))
        return std::string();
    return pattern + "/";
}

// The system layer with a w x h window at the design size, silent, frames
// unlimited; null, with the reason printed, where no window opens.
inline HGE_Impl* OpenWindow(const char* who, int w, int h)
{
    HGE_Impl* hge = static_cast<HGE_Impl*>(hgeCreate());
    hge->System_SetStateBool(HGE_WINDOWED, true);
    hge->System_SetStateBool(HGE_USESOUND, false);
    hge->System_SetStateBool(HGE_HIDEMOUSE, false);
    hge->System_SetStateInt(HGE_SCREENWIDTH, w);
    hge->System_SetStateInt(HGE_SCREENHEIGHT, h);
    hge->System_SetStateInt(HGE_FPS, HGEFPS_UNLIMITED);
    hge->System_SetStateString(HGE_TITLE, who);
    if (hge->System_Initiate())
        return hge;
    std::fprintf(stderr, "%s: no window: %s\n", who, hge->System_GetErrorMessage());
    hge->Release();
    return nullptr;
}

}  // namespace bench
