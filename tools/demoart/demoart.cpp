// Draws the demo game's pictures (PNG, with alpha) into a folder: a backdrop, a
// glowing orb, an eight-frame spinning-star strip and a button face. Everything
// is computed, so the pictures need no source files.
#include <stb_image_write.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Image {
    int w, h;
    std::vector<uint8_t> rgba;
    Image(int width, int height) : w(width), h(height), rgba(static_cast<size_t>(width) * height * 4, 0) {}
    void set(int x, int y, float r, float g, float b, float a)
    {
        uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
        auto c = [](float v) { return static_cast<uint8_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
        p[0] = c(r);
        p[1] = c(g);
        p[2] = c(b);
        p[3] = c(a);
    }
    bool save(const std::string& path) const { return stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4) != 0; }
};

float smooth(float e0, float e1, float x)
{
    float t = std::fmin(std::fmax((x - e0) / (e1 - e0), 0.0f), 1.0f);
    return t * t * (3 - 2 * t);
}

Image Backdrop()
{
    Image img(256, 144);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            float t = static_cast<float>(y) / img.h;
            float hills = 0.75f + 0.06f * std::sin(x * 0.05f) + 0.03f * std::sin(x * 0.13f + 1.0f);
            bool ground = t > hills;
            if (ground)
                img.set(x, y, 0.10f, 0.22f + 0.1f * (1 - t), 0.12f, 1);
            else
                img.set(x, y, 0.05f + 0.2f * t, 0.07f + 0.25f * t, 0.25f + 0.35f * t, 1);
        }
    return img;
}

Image Orb()
{
    Image img(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            float dx = (x + 0.5f - 32) / 32, dy = (y + 0.5f - 32) / 32;
            float d = std::sqrt(dx * dx + dy * dy);
            float a = 1 - smooth(0.8f, 1.0f, d);
            float glow = 1 - d;
            img.set(x, y, 1.0f, 0.75f + 0.25f * glow, 0.3f + 0.7f * glow * glow, a);
        }
    return img;
}

Image StarStrip()
{
    const int frames = 8, size = 64;
    Image img(size * frames, size);
    for (int f = 0; f < frames; ++f) {
        float turn = f * (3.14159265f * 2 / 5) / frames;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                float dx = (x + 0.5f - 32) / 30, dy = (y + 0.5f - 32) / 30;
                float r = std::sqrt(dx * dx + dy * dy);
                float ang = std::atan2(dy, dx) + turn;
                float edge = 0.55f + 0.4f * std::pow(std::fabs(std::cos(ang * 2.5f)), 3.0f);
                float a = 1 - smooth(edge - 0.06f, edge, r);
                img.set(f * size + x, y, 1.0f, 0.9f - 0.3f * r, 0.2f + 0.3f * (1 - r), a);
            }
    }
    return img;
}

Image Button()
{
    Image img(192, 56);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            // A rounded rectangle with a lighter top half.
            float rx = std::fmax(std::fabs(x + 0.5f - 96) - 68, 0.0f), ry = std::fmax(std::fabs(y + 0.5f - 28) - 0, 0.0f);
            float d = std::sqrt(rx * rx + ry * ry);
            float a = 1 - smooth(25.0f, 27.0f, d);
            float shade = y < 28 ? 0.75f : 0.55f;
            img.set(x, y, 0.2f * shade, 0.45f * shade, 0.9f * shade, a);
        }
    return img;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: demoart <output folder>\n");
        return 2;
    }
    const std::string out = std::string(argv[1]) + "/";
    bool ok = Backdrop().save(out + "backdrop.png") && Orb().save(out + "orb.png") &&
              StarStrip().save(out + "star_strip.png") && Button().save(out + "button.png");
    if (!ok) {
        std::fprintf(stderr, "demoart: cannot write into %s\n", out.c_str());
        return 1;
    }
    return 0;
}
