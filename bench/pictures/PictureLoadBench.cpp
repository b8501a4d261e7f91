// picture_load_bench [side]
//
// What the checks made before decoding (system/picture) add to loading a
// valid picture: for pictures of each format at side x side (2048 unless
// given), the best of five loads through the texture service, beside the
// decoder alone on the same bytes (the header read, the decoding and the
// B,G,R,A turn the service did before the checks).
#include "OversizedFiles.h"
#include "PictureSamples.h"

#include "system/TextureService.h"

#include <stb_image.h>
#include <stb_image_write.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Best(const std::function<void()>& work)
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

// Game art: flat regions with edges and an alpha disc; and a noisy photo.
std::vector<uint8_t> Pixels(int side, bool photo)
{
    std::vector<uint8_t> rgba(size_t(side) * side * 4);
    std::mt19937 random(7);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint8_t* p = &rgba[(size_t(y) * side + x) * 4];
            const int cell = (x / 97 + y / 61) % 5;
            const int dx = x - side / 2, dy = y - side / 2;
            for (int c = 0; c < 3; ++c)
                p[c] = photo ? uint8_t(x * 3 + y * 5 + c * 40 + random() % 16) : uint8_t(cell * 50 + c * 30);
            p[3] = photo || int64_t(dx) * dx + int64_t(dy) * dy < int64_t(side) * side / 5 ? 255 : 0;
        }
    return rgba;
}

std::string Encoded(int side, bool photo, bool jpeg)
{
    const std::vector<uint8_t> rgba = Pixels(side, photo);
    std::string out;
    auto sink = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<char*>(data), size_t(size));
    };
    if (jpeg)
        stbi_write_jpg_to_func(sink, &out, side, side, 4, rgba.data(), 90);
    else
        stbi_write_png_to_func(sink, &out, side, side, 4, rgba.data(), side * 4);
    return out;
}

// Game art as an encoder that flushes zlib after every row writes it: two
// deflate blocks a row, as many as a picture may have.
std::string FlushedEachRow(int side)
{
    const std::vector<uint8_t> rgba = Pixels(side, false);
    z_stream z{};
    deflateInit(&z, 6);
    std::string data;
    std::vector<uint8_t> row(size_t(side) * 4 + 1), out(deflateBound(&z, uLong(row.size())) + 64);
    for (int y = 0; y < side; ++y) {
        row[0] = 0;
        std::copy_n(&rgba[size_t(y) * side * 4], size_t(side) * 4, &row[1]);
        z.next_in = row.data();
        z.avail_in = uInt(row.size());
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, y + 1 == side ? Z_FINISH : Z_FULL_FLUSH);
            data.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    std::string png = "\x89PNG\r\n\x1A\n", header;
    test::putBE(header, uint32_t(side), 4);
    test::putBE(header, uint32_t(side), 4);
    header += std::string{'\x08', '\x06', '\0', '\0', '\0'};
    test::AppendPngChunk(png, "IHDR", header);
    test::AppendPngChunk(png, "IDAT", data);
    test::AppendPngChunk(png, "IEND", std::string());
    return png;
}

}  // namespace

int main(int argc, char** argv)
{
    const int side = argc > 1 ? std::atoi(argv[1]) : 2048;
    std::vector<std::pair<std::string, std::string>> pictures = {
        {"art.png", Encoded(side, false, false)},
        {"photo.png", Encoded(side, true, false)},
        {"photo.jpg", Encoded(side, true, true)},
        {"flushed-rows.png", FlushedEachRow(side)},
    };
    for (test::PictureSample& sample : test::PictureSamples(side, side))
        pictures.emplace_back(sample.name, std::move(sample.bytes));
    std::printf("%-22s %10s %12s %12s %8s\n", "picture", "bytes", "decoder ms", "service ms", "added");
    for (const auto& [name, bytes] : pictures) {
        const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
        const int size = int(bytes.size());
        const double alone = Best([&] {
            int w = 0, h = 0, n = 0;
            stbi_info_from_memory(data, size, &w, &h, &n);
            stbi_uc* rgba = stbi_load_from_memory(data, size, &w, &h, &n, 4);
            for (size_t i = 0; rgba && i < size_t(w) * h; ++i)
                std::swap(rgba[i * 4], rgba[i * 4 + 2]);
            stbi_image_free(rgba);
        });
        const double service = Best([&] {
            TextureService::Instance().Free(TextureService::Instance().Load(data, bytes.size(), false));
        });
        std::printf("%-22s %10zu %12.1f %12.1f %+7.0f%%\n", name.c_str(), bytes.size(), alone, service,
                    100.0 * (service - alone) / alone);
    }
    return 0;
}
