#pragma once
// Small, whole pictures of every format and variant the picture decoder
// reads, each a known size: PNG (colour types, bit depths, interlaced),
// baseline and progressive JPEG, BMP, TGA (raw and run-length), GIF, PSD (raw
// and run-length), PIC, PGM, PPM and Radiance HDR (run-length and flat).
// Built at run time, byte by byte or with stb_image_write.
#include <string>
#include <vector>

namespace test {

struct PictureSample {
    std::string name;  // a file name, its ending telling the format
    int width, height;
    std::string bytes;
};

// Every sample at w x h (w at least 8, so Radiance rows are run-length; the
// flat Radiance sample is 7 wide).
std::vector<PictureSample> PictureSamples(int w, int h);

}  // namespace test
