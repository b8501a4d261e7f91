#include "PictureSamples.h"

#include "HostilePictures.h"
#include "OversizedFiles.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>

namespace test {
namespace {

std::string Written(void (*write)(stbi_write_func*, void*, int, int, int, const void*), int w, int h, int channels)
{
    std::vector<uint8_t> pixels(size_t(w) * h * channels);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 7 + i / 13);
    std::string out;
    write([](void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size); },
          &out, w, h, channels, pixels.data());
    return out;
}

std::string Psd(int w, int h, bool runLength)
{
    std::string p = PsdHeader(w, h);
    const size_t samples = size_t(w) * h;
    if (!runLength) {
        for (int c = 0; c < 3; ++c)
            for (size_t i = 0; i < samples; ++i)
                p += static_cast<char>(i * (c + 3));
        return p;
    }
    p[p.size() - 1] = '\x01';
    p += std::string(size_t(h) * 3 * 2, '\0');  // row byte counts, which the decoder skips
    for (int c = 0; c < 3; ++c) {
        for (size_t done = 0; done < samples;) {
            const size_t run = std::min<size_t>(128, samples - done);
            p += static_cast<char>(257 - run);
            p += static_cast<char>(0x40 * c);
            done += run;
        }
    }
    return p;
}

std::string Pic(int w, int h)
{
    std::string p = PicHeader(w, h);
    p.pop_back();
    for (size_t i = 0; i < size_t(w) * h * 3; ++i)
        p += static_cast<char>(i);
    return p;
}

std::string Bmp4(int w, int h)
{
    std::string b = BmpHeader(w, h);
    const size_t stride = ((size_t(w) + 1) / 2 + 3) / 4 * 4;
    for (size_t i = 0; i < stride * h; ++i)
        b += static_cast<char>(i * 0x11);
    return b;
}

}  // namespace

std::vector<PictureSample> PictureSamples(int w, int h)
{
    auto png = [](stbi_write_func* f, void* c, int w, int h, int n, const void* d) {
        stbi_write_png_to_func(f, c, w, h, n, d, w * n);
    };
    auto jpg = [](stbi_write_func* f, void* c, int w, int h, int n, const void* d) {
        stbi_write_jpg_to_func(f, c, w, h, n, d, 90);
    };
    auto bmp = [](stbi_write_func* f, void* c, int w, int h, int n, const void* d) {
        stbi_write_bmp_to_func(f, c, w, h, n, d);
    };
    auto tga = [](stbi_write_func* f, void* c, int w, int h, int n, const void* d) {
        stbi_write_tga_to_func(f, c, w, h, n, d);
    };
    std::vector<PictureSample> samples = {
        {"rgba.png", w, h, Written(png, w, h, 4)},
        {"rgb.png", w, h, Written(png, w, h, 3)},
        {"grey.png", w, h, Written(png, w, h, 1)},
        {"grey-alpha.png", w, h, Written(png, w, h, 2)},
        {"one-bit.png", w, h, PngOfZerosAs(w, h, 1, 0)},
        {"palette.png", w, h, PngOfZerosAs(w, h, 8, 3)},
        {"sixteen-bit.png", w, h, PngOfZerosAs(w, h, 16, 6)},
        {"interlaced.png", w, h, PngOfZerosAs(w, h, 8, 6, 0, true)},
        {"baseline.jpg", w, h, Written(jpg, w, h, 3)},
        {"grey.jpg", w, h, Written(jpg, w, h, 1)},
        {"progressive.jpg", w, h, ProgressiveJpeg(w, h, 3, 4)},
        {"progressive-grey.jpg", w, h, ProgressiveJpeg(w, h, 1, 2)},
        {"rgb.bmp", w, h, Written(bmp, w, h, 3)},
        {"rgba.bmp", w, h, Written(bmp, w, h, 4)},
        {"four-bit.bmp", w, h, Bmp4(w, h)},
        {"run-length.tga", w, h, Written(tga, w, h, 4)},
        {"grey.tga", w, h, Written(tga, w, h, 1)},
        {"frame.gif", w, h, GifFrame(w, h, w, h)},
        {"raw.psd", w, h, Psd(w, h, false)},
        {"run-length.psd", w, h, Psd(w, h, true)},
        {"packets.pic", w, h, Pic(w, h)},
        {"grey.pgm", w, h, Pnm(1, w, h, 255, true)},
        {"colour.ppm", w, h, Pnm(3, w, h, 255, true)},
        {"run-length.hdr", w, h, RadianceHdr(w, h)},
        {"flat.hdr", 7, h, RadianceHdr(7, h)},
    };
    // The raw targa, written without runs.
    const int runs = stbi_write_tga_with_rle;
    stbi_write_tga_with_rle = 0;
    samples.push_back({"raw.tga", w, h, Written(tga, w, h, 3)});
    stbi_write_tga_with_rle = runs;
    return samples;
}

}  // namespace test
