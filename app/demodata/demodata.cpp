// demodata: draws the demo game's own pictures and writes its particle effect
// into a data folder at build time.
//
//   demodata <data folder>
#include <stb_image_write.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

using Painter = std::function<Rgba(int x, int y)>;

bool makeDirs(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string part = path.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    return true;
}

bool png(const std::string& path, int w, int h, const Painter& paint)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Rgba c = paint(x, y);
            uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    if (!stbi_write_png(path.c_str(), w, h, 4, pixels.data(), w * 4)) {
        std::fprintf(stderr, "demodata: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// A filled disc with a soft edge and a lighter top-left, on transparency.
Painter disc(int size, Rgba colour)
{
    return [=](int x, int y) {
        const float c = size * 0.5f;
        const float d = std::hypot(x + 0.5f - c, y + 0.5f - c);
        const float edge = c - 2.0f;
        if (d > edge + 1.0f)
            return Rgba{0, 0, 0, 0};
        const float light = 1.0f - 0.5f * std::hypot(x - c * 0.6f, y - c * 0.6f) / size;
        const float alpha = d > edge ? edge + 1.0f - d : 1.0f;
        auto ch = [&](uint8_t v) { return static_cast<uint8_t>(std::fmin(255.0f, v * (0.6f + light * 0.6f))); };
        return Rgba{ch(colour.r), ch(colour.g), ch(colour.b), static_cast<uint8_t>(alpha * 255)};
    };
}

// A button strip: normal, mouse-over, pressed and disabled frames from top to bottom,
// the order the button reads them in.
Rgba buttonPixel(int x, int y, int w, int frameHeight)
{
    static const Rgba faces[4] = {{40, 90, 170, 255}, {70, 130, 220, 255}, {25, 55, 110, 255}, {90, 90, 90, 255}};
    const int frame = y / frameHeight;
    const int fy = y % frameHeight;
    const bool border = x < 3 || x >= w - 3 || fy < 3 || fy >= frameHeight - 3;
    if (border)
        return Rgba{230, 230, 240, 255};
    Rgba c = faces[frame];
    const int shade = fy * 40 / frameHeight;
    c.r = static_cast<uint8_t>(std::fmax(0, c.r - shade));
    c.g = static_cast<uint8_t>(std::fmax(0, c.g - shade));
    c.b = static_cast<uint8_t>(std::fmax(0, c.b - shade));
    return c;
}

void putF32(std::vector<uint8_t>& bytes, size_t offset, float v) { std::memcpy(&bytes[offset], &v, 4); }
void putI32(std::vector<uint8_t>& bytes, size_t offset, int32_t v) { std::memcpy(&bytes[offset], &v, 4); }

// The 128-byte effect record: a fountain of warm sparks that fade out.
bool sparkle(const std::string& path)
{
    std::vector<uint8_t> r(128, 0);
    putI32(r, 4, 60);        // particles per second
    putF32(r, 8, -1.0f);     // the system runs until stopped
    putF32(r, 12, 0.6f);     // particle life
    putF32(r, 16, 1.2f);
    putF32(r, 20, -1.5708f); // direction: up
    putF32(r, 24, 0.8f);     // spread
    putF32(r, 32, 60.0f);    // speed
    putF32(r, 36, 140.0f);
    putF32(r, 40, 80.0f);    // gravity
    putF32(r, 44, 160.0f);
    putF32(r, 64, 1.5f);     // size start, end, variation
    putF32(r, 68, 0.5f);
    putF32(r, 72, 0.2f);
    const float start[4] = {1.0f, 0.9f, 0.4f, 1.0f};
    const float end[4] = {1.0f, 0.3f, 0.1f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        putF32(r, 88 + 4 * i, start[i]);
        putF32(r, 104 + 4 * i, end[i]);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(r.data(), 1, r.size(), f) == r.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: demodata <data folder>\n");
        return 2;
    }
    const std::string data = argv[1];
    const std::string tex = data + "/textures/veyl/";
    const std::string menu = data + "/textures/gui/main_menu/";
    if (!makeDirs(tex) || !makeDirs(menu) || !makeDirs(data + "/particles")) {
        std::fprintf(stderr, "demodata: cannot make the folders under %s\n", data.c_str());
        return 1;
    }
    bool ok = true;
    ok = ok && png(tex + "spark.png", 16, 16, disc(16, {255, 255, 255, 255}));
    ok = ok && png(tex + "knob.png", 28, 28, disc(28, {240, 240, 250, 255}));
    ok = ok && png(tex + "button.png", 240, 240, [](int x, int y) { return buttonPixel(x, y, 240, 60); });
    // The bar's frame: a progress bar draws it over its fill, so the inside
    // stays clear.
    ok = ok && png(tex + "bar.png", 320, 16, [](int x, int y) {
        const bool edge = y < 2 || y >= 14 || x < 2 || x >= 318;
        return edge ? Rgba{200, 200, 210, 255} : Rgba{0, 0, 0, 0};
    });
    ok = ok && png(tex + "fill.png", 320, 16, [](int x, int) {
        return Rgba{static_cast<uint8_t>(60 + x / 3), 180, 90, 255};
    });
    // Cursors: an arrow and a hand-like pointer with their tips at the top left.
    auto cursor = [](Rgba fill) {
        return [=](int x, int y) {
            const bool inside = x <= y && x + y / 2 < 24 && y < 28;
            const bool edge = inside && (x == 0 || x == y || x + y / 2 >= 22 || y >= 26);
            return edge ? Rgba{0, 0, 0, 255} : inside ? fill : Rgba{0, 0, 0, 0};
        };
    };
    ok = ok && png(tex + "cursor_arrow.png", 32, 32, cursor({250, 250, 250, 255}));
    ok = ok && png(tex + "cursor_hand.png", 32, 32, cursor({250, 200, 60, 255}));
    // A checked cloth and a striped water surface for the meshes.
    ok = ok && png(tex + "cloth.png", 128, 128, [](int x, int y) {
        const bool dark = ((x / 16) + (y / 16)) % 2 != 0;
        return dark ? Rgba{120, 30, 60, 255} : Rgba{220, 180, 90, 255};
    });
    ok = ok && png(tex + "water.png", 256, 128, [](int x, int y) {
        const float wave = 0.5f + 0.5f * std::sin(x * 0.1f + y * 0.05f);
        return Rgba{static_cast<uint8_t>(20 + 30 * wave), static_cast<uint8_t>(80 + 60 * wave), 200, 255};
    });
    ok = ok && png(menu + "Logo.png", 320, 96, [](int x, int y) {
        const bool frame = x < 4 || x >= 316 || y < 4 || y >= 92;
        const bool band = (x / 20 + y / 24) % 2 == 0;
        return frame ? Rgba{240, 220, 150, 255} : band ? Rgba{60, 40, 90, 255} : Rgba{90, 60, 130, 255};
    });
    ok = ok && sparkle(data + "/particles/sparkle.psi");
    return ok ? 0 : 1;
}
