/*
 * Builds test images, a font and particle records, and sets up the environment around them. Both
 * file writers for images pack their pixels through one helper, and the font writer draws its page
 * with the PNG writer. The record setters return the record, so calls can be chained. RenderEnv
 * points the file system root and the recording layer at one temporary folder, then creates the
 * renderer, and puts the old root back at the end.
 */
#include "support/RenderFixtures.h"

#include "foundation/FileSystem.h"
#include "render/Texture.h"

#include <stb_image_write.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace test {

namespace {

// Red comes first and alpha is dropped for three channels: 0x80FF4020 gives FF 40 20 80, or FF 40
// 20.
std::vector<uint8_t> Rgba(int w, int h, const std::function<uint32_t(int, int)>& colour, int channels)
{
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c = colour(x, y);
            uint8_t* p = &out[(static_cast<size_t>(y) * w + x) * channels];
            p[0] = (c >> 16) & 0xFF;
            p[1] = (c >> 8) & 0xFF;
            p[2] = c & 0xFF;
            if (channels == 4)
                p[3] = (c >> 24) & 0xFF;
        }
    return out;
}

}  // namespace

std::vector<uint8_t> Pixels(int w, int h, const std::function<uint32_t(int, int)>& colour)
{
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c = colour(x, y);
            uint8_t* p = &out[(static_cast<size_t>(y) * w + x) * 4];
            // Blue comes first, unlike in Rgba: 0x80FF4020 gives 20 40 FF 80.
            p[0] = c & 0xFF;
            p[1] = (c >> 8) & 0xFF;
            p[2] = (c >> 16) & 0xFF;
            p[3] = (c >> 24) & 0xFF;
        }
    return out;
}

void WritePng(const std::string& path, int w, int h, const std::function<uint32_t(int, int)>& colour)
{
    // Rows are packed without padding, so the stride passed below is w * 4 bytes.
    std::vector<uint8_t> rgba = Rgba(w, h, colour, 4);
    if (!stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4))
        throw std::runtime_error("cannot write " + path);
}

void WriteJpg(const std::string& path, int w, int h, const std::function<uint32_t(int, int)>& colour)
{
    std::vector<uint8_t> rgb = Rgba(w, h, colour, 3);
    if (!stbi_write_jpg(path.c_str(), w, h, 3, rgb.data(), 100))
        throw std::runtime_error("cannot write " + path);
}

std::vector<int> MetricFont::Codes() const
{
    std::vector<int> codes;
    for (int c = 32; c <= 126; ++c)
        codes.push_back(c);
    codes.push_back(233);
    codes.push_back(8364);
    if (!firstIsSpace)
        std::swap(codes[0], codes[33]);  // 'A' first, the space later
    return codes;
}

std::string WriteMetricFont(const std::string& dir, const std::string& name, const MetricFont& shape)
{
    std::vector<int> codes = shape.Codes();
    std::string page = name + "_page.png";
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\"?>\n<font>\n"
        << "  <common lineHeight=\"" << shape.lineHeight << "\" base=\"12\" scaleW=\"128\" scaleH=\"128\" pages=\"" << shape.pages << "\"/>\n"
        << "  <pages><page id=\"" << shape.pageId << "\" file=\"" << page << "\"/></pages>\n"
        << "  <chars count=\"" << (shape.count < 0 ? static_cast<int>(codes.size()) : shape.count) << "\">\n";
    for (size_t i = 0; i < codes.size(); ++i) {
        // Sixteen 8-pixel cells fill the 128-pixel width. Index 33 lands at x 8, y 24, and the 97
        // codes take seven rows, 84 pixels high.
        int x = static_cast<int>(i % 16) * 8, y = static_cast<int>(i / 16) * 12;
        xml << "    <char id=\"" << codes[i] << "\" x=\"" << x << "\" y=\"" << y
            << "\" width=\"8\" height=\"12\" xoffset=\"1\" yoffset=\"2\" xadvance=\"10\" page=\"0\"/>\n";
    }
    xml << "  </chars>\n</font>\n";
    // The names are joined without a separator, so dir must end in one. The temporary stream
    // closes with this statement, before the function returns.
    std::ofstream(dir + name) << xml.str();
    if (shape.writePage) {
        // A solid box per glyph with a one-pixel transparent frame.
        WritePng(dir + page, 128, 128, [](int x, int y) {
            // Clears the left column and top row of each cell, leaving 7 x 11 opaque pixels.
            return (x % 8 == 0 || y % 12 == 0) ? 0x00000000u : 0xFFFFFFFFu;
        });
    }
    return xml.str();
}

ParticleRecord& ParticleRecord::I32(int offset, int32_t v)
{
    uint32_t u = static_cast<uint32_t>(v);
    // Shifting writes the low byte first on any host: 0x12345678 is stored as 78 56 34 12. The
    // offset is not checked and must be from 0 to 124.
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(u >> (8 * i));
    return *this;
}

ParticleRecord& ParticleRecord::F32(int offset, float v)
{
    uint32_t u;
    // Copies the bit pattern instead of converting the value, so 1.0f is stored as 00 00 80 3F.
    std::memcpy(&u, &v, 4);
    return I32(offset, static_cast<int32_t>(u));
}

ParticleRecord& ParticleRecord::U8(int offset, uint8_t v)
{
    bytes[offset] = v;
    return *this;
}

std::string ParticleRecord::Bytes(size_t size) const
{
    // A size below 128 cuts the record short; 130 gives all 128 bytes and two of padding.
    std::string out(reinterpret_cast<const char*>(bytes), size < 128 ? size : 128);
    if (size > 128)
        out.append(size - 128, '\xEE');
    return out;
}

RenderEnv::RenderEnv()
{
    savedRoot_ = ph::FileSystem::instance()->root();
    ph::FileSystem::instance()->setRoot(dir.path());
    system->appPath = dir.path();
    system->resourceRoot = dir.path();
    renderer_ = new pr::DX9Renderer;
}

RenderEnv::~RenderEnv()
{
    // The pointer is held as void*, so the cast is needed to reach Release. The system member is
    // destroyed after this body, so the recording layer still exists here.
    static_cast<pr::DX9Renderer*>(renderer_)->Release();
    ph::FileSystem::instance()->setRoot(savedRoot_);
}

void RenderEnv::MakeDir(const std::string& name) const
{
    ::mkdir(dir.file(name).c_str(), 0755);
}

}  // namespace test
