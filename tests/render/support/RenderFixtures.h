#pragma once
// Fixture files for the rendering tests, written at run time: images (PNG content
// is fine under .jpg names, the decoder reads content), BMFont descriptors and
// particle records laid out byte by byte here, independently of the engine's parser.
#include "support/LogCapture.h"
#include "support/RecordingSystem.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace test {

// B,G,R,A bytes of w x h pixels from a colour function returning 0xAARRGGBB.
std::vector<uint8_t> Pixels(int w, int h, const std::function<uint32_t(int x, int y)>& colour);
// Writes PNG bytes (any file name) from 0xAARRGGBB pixels.
void WritePng(const std::string& path, int w, int h, const std::function<uint32_t(int x, int y)>& colour);
// A real JPEG (quality 100) from RGB of the colour function.
void WriteJpg(const std::string& path, int w, int h, const std::function<uint32_t(int x, int y)>& colour);

// The fixed-metric test font: glyphs for 32..126, 233 and 8364 (space first), each
// 8 x 12 on a 128 x 128 page, xoffset 1, yoffset 2, xadvance 10, line height 16
// unless given.
struct MetricFont {
    int lineHeight = 16;
    int count = -1;        // "count" attribute; -1 writes the number of char elements
    int pages = 1;         // "pages" attribute
    int pageId = 0;        // id of the single page element
    bool firstIsSpace = true;
    bool writePage = true;  // the page image beside the descriptor
    std::vector<int> Codes() const;
};
// Writes dir/name (descriptor) and dir/<page>.png; returns the descriptor text.
std::string WriteMetricFont(const std::string& dir, const std::string& name, const MetricFont& shape = MetricFont());

// Fields of a particle record at the offsets of the 128-byte format.
struct ParticleRecord {
    uint8_t bytes[128] = {};
    ParticleRecord& I32(int offset, int32_t v);
    ParticleRecord& F32(int offset, float v);
    ParticleRecord& U8(int offset, uint8_t v);
    std::string Bytes(size_t size = 128) const;  // padded with 0xEE past 128
};

// The usual environment: a temporary application folder that both the file
// system root and HGE_APPPATH name, a recording system layer, and a renderer.
class RenderEnv {
public:
    RenderEnv();
    ~RenderEnv();
    TempDir dir;
    RecordingSystemScope system;
    std::string Path(const std::string& name) const { return dir.file(name); }
    void MakeDir(const std::string& name) const;

private:
    std::string savedRoot_;
    void* renderer_;
};

}  // namespace test
