// Draws the demo game's pictures (PNG, with alpha) into a folder: a backdrop, a
// glowing orb, an eight-frame spinning-star strip, a button face, the apple, the
// pear and the key to find, and the stones of the physics screen. Everything is
// computed, so the pictures need no source files.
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

    // Lays a shape over the picture: `distance` is its signed distance in pixels
    // (negative inside), which gives a one-pixel soft edge; `colour` is asked
    // only where the shape covers the pixel.
    template <class Distance, class Colour>
    void paint(Distance distance, Colour colour)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                const float cover = std::fmin(std::fmax(0.5f - distance(px, py), 0.0f), 1.0f);
                if (cover <= 0.0f)
                    continue;
                float c[4];
                colour(px, py, c);
                uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                const float a = c[3] * cover, below = p[3] / 255.0f;
                const float out = a + below * (1 - a);
                for (int i = 0; i < 3; ++i) {
                    const float mixed = (c[i] * a + p[i] / 255.0f * below * (1 - a)) / out;
                    p[i] = static_cast<uint8_t>(std::lround(std::fmin(std::fmax(mixed, 0.0f), 1.0f) * 255.0f));
                }
                p[3] = static_cast<uint8_t>(std::lround(out * 255.0f));
            }
    }
};

struct Rgb {
    float r, g, b;
};

// A flat colour, lit from the top left: `shade` 1 keeps it, below darkens it,
// above lightens it towards white.
auto Lit(Rgb base, float shade)
{
    return [=](float, float, float* c) {
        auto ch = [&](float v) { return shade <= 1 ? v * shade : v + (1 - v) * (shade - 1); };
        c[0] = ch(base.r);
        c[1] = ch(base.g);
        c[2] = ch(base.b);
        c[3] = 1;
    };
}

// A round body's colour: lighter towards the light at `light`, darker at the
// far side, over a radius `r`.
auto Rounded(Rgb base, float lx, float ly, float r)
{
    return [=](float x, float y, float* c) {
        const float d = std::hypot(x - lx, y - ly) / (2 * r);
        const float shade = 1.35f - 0.8f * std::fmin(d, 1.0f);
        Lit(base, shade)(x, y, c);
    };
}

float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

float Box(float x, float y, float x0, float y0, float x1, float y1)
{
    const float dx = std::fmax(x0 - x, x - x1), dy = std::fmax(y0 - y, y - y1);
    return dx > 0 || dy > 0 ? std::hypot(std::fmax(dx, 0.0f), std::fmax(dy, 0.0f)) : std::fmax(dx, dy);
}

// Distance to the segment from (ax, ay) to (bx, by), less a half thickness.
float Stroke(float x, float y, float ax, float ay, float bx, float by, float half)
{
    const float vx = bx - ax, vy = by - ay;
    const float t = std::fmin(std::fmax(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0f), 1.0f);
    return std::hypot(x - ax - t * vx, y - ay - t * vy) - half;
}

// A blend of two distances that rounds the seam between the shapes.
float SmoothUnion(float a, float b, float k)
{
    const float h = std::fmin(std::fmax(0.5f + 0.5f * (b - a) / k, 0.0f), 1.0f);
    return b + (a - b) * h - k * h * (1 - h);
}

// An almond-shaped leaf between two points, as wide as `half` at its middle.
float Leaf(float x, float y, float ax, float ay, float bx, float by, float half)
{
    const float vx = bx - ax, vy = by - ay, len = std::hypot(vx, vy);
    const float u = ((x - ax) * vx + (y - ay) * vy) / (len * len);
    const float v = std::fabs((x - ax) * -vy + (y - ay) * vx) / len;
    const float width = half * 2 * std::sqrt(std::fmax(u * (1 - u), 0.0f));
    return u < 0 || u > 1 ? std::fmin(std::hypot(x - ax, y - ay), std::hypot(x - bx, y - by)) : v - width;
}

const Rgb kOutline{0.16f, 0.09f, 0.05f};
const Rgb kStem{0.42f, 0.26f, 0.12f};
const Rgb kLeaf{0.30f, 0.62f, 0.18f};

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

// A stroke or a leaf from (ax, ay) to (bx, by), `half` thick at its middle.
struct Segment {
    float ax, ay, bx, by, half;
};

// A fruit 96 pixels square: its body with a dark outline, lit from (lx, ly),
// a glint, a stem and a leaf.
template <class Body>
Image Fruit(Body body, Rgb colour, float lx, float ly, Segment glint, Segment stem, Segment leaf)
{
    Image img(96, 96);
    img.paint([&](float x, float y) { return body(x, y) - 2; }, Lit(kOutline, 1));
    img.paint(body, Rounded(colour, lx, ly, 33));
    img.paint([&](float x, float y) { return Leaf(x, y, glint.ax, glint.ay, glint.bx, glint.by, glint.half); },
              Lit({1, 1, 1}, 1.6f));
    img.paint([&](float x, float y) { return Stroke(x, y, stem.ax, stem.ay, stem.bx, stem.by, stem.half); },
              Lit(kStem, 1));
    img.paint([&](float x, float y) { return Leaf(x, y, leaf.ax, leaf.ay, leaf.bx, leaf.by, leaf.half); },
              Rounded(kLeaf, leaf.ax + 6, std::fmin(leaf.ay, leaf.by), 13));
    return img;
}

// The apple: two lobes with a dip at the top.
Image Apple()
{
    auto body = [](float x, float y) {
        return SmoothUnion(Circle(x, y, 36, 56, 29), Circle(x, y, 60, 56, 29), 6) + 0.2f * std::fmax(0.0f, 20 - y);
    };
    return Fruit(body, {0.80f, 0.10f, 0.10f}, 32, 40, {28, 46, 36, 38, 3}, {48, 32, 53, 10, 3}, {54, 18, 80, 10, 7});
}

// The pear: a round bottom running into a narrow neck.
Image Pear()
{
    auto body = [](float x, float y) { return SmoothUnion(Circle(x, y, 48, 66, 26), Circle(x, y, 48, 34, 14), 14); };
    return Fruit(body, {0.78f, 0.80f, 0.25f}, 40, 40, {34, 60, 40, 48, 2.5f}, {48, 22, 52, 6, 2.5f},
                 {52, 12, 74, 8, 6});
}

// The key: a ring, a shaft through the middle of the picture and two teeth.
Image Key()
{
    Image img(120, 60);
    auto shape = [](float x, float y) {
        const float ring = std::fmax(Circle(x, y, 24, 30, 19), -Circle(x, y, 24, 30, 9));
        const float shaft = Box(x, y, 40, 25, 113, 35);
        const float teeth = std::fmin(Box(x, y, 86, 35, 95, 48), Box(x, y, 100, 35, 109, 52));
        return std::fmin(std::fmin(ring, shaft), teeth);
    };
    img.paint([&](float x, float y) { return shape(x, y) - 2; }, Lit(kOutline, 1));
    img.paint(shape, [](float x, float y, float* c) {
        // Polished brass: bright along the top edges, darker below.
        const float shine = 0.5f + 0.5f * std::cos((y - 26) * 0.25f) * (x < 44 ? 0.6f : 1.0f);
        Lit({0.85f, 0.64f, 0.16f}, 0.75f + 0.5f * shine)(x, y, c);
    });
    return img;
}

// A smooth round stone of the physics screen, `size` pixels across.
Image Stone(int size, Rgb colour)
{
    Image img(size, size);
    const float c = size * 0.5f, r = c - 1.5f;
    img.paint([=](float x, float y) { return Circle(x, y, c, c, r); }, Lit(kOutline, 1));
    img.paint([=](float x, float y) { return Circle(x, y, c, c, r - 2); }, Rounded(colour, c * 0.7f, c * 0.6f, r));
    img.paint([=](float x, float y) { return Leaf(x, y, c * 0.45f, c * 0.75f, c * 0.8f, c * 0.4f, r * 0.08f); },
              Lit({1, 1, 1}, 1.7f));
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
              StarStrip().save(out + "star_strip.png") && Button().save(out + "button.png") &&
              Apple().save(out + "apple.png") && Pear().save(out + "pear.png") && Key().save(out + "key.png");
    const struct {
        const char* name;
        int size;
        Rgb colour;
    } stones[] = {{"stone_slate.png", 72, {0.35f, 0.45f, 0.62f}}, {"stone_clay.png", 64, {0.75f, 0.38f, 0.22f}},
                  {"stone_moss.png", 80, {0.36f, 0.58f, 0.30f}}, {"stone_amber.png", 56, {0.88f, 0.62f, 0.15f}},
                  {"stone_plum.png", 64, {0.55f, 0.30f, 0.55f}}};
    for (const auto& stone : stones)
        ok = ok && Stone(stone.size, stone.colour).save(out + stone.name);
    if (!ok) {
        std::fprintf(stderr, "demoart: cannot write into %s\n", out.c_str());
        return 1;
    }
    return 0;
}
