#pragma once
#include <cstdint>
#include <string>
#include <vector>

class HGE_Impl;

namespace test {

// A window of the real system layer for suites that read pixels back under the
// offscreen driver: windowed, silent, cursor shown, textures unfiltered, each
// finished frame kept for the reads. Owns its reference to the system layer,
// given back when it closes.
class GlWindow {
public:
    GlWindow() = default;
    ~GlWindow() { Close(); }
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    // False, with the reason in error(), where this machine gives no GL window.
    bool Open(int width, int height);
    void Close();

    HGE_Impl* hge() const { return hge_; }
    const std::string& error() const { return error_; }

    // The screen pixel as 0xAARRGGBB; 0, with a test failure, when unreadable.
    uint32_t Pixel(int x, int y) const;
    // The same without its alpha: 0xRRGGBB.
    uint32_t Rgb(int x, int y) const { return Pixel(x, y) & 0xFFFFFFu; }
    // A w x h block, rows from the top.
    std::vector<uint32_t> Area(int x, int y, int w, int h) const;

private:
    HGE_Impl* hge_ = nullptr;
    std::string error_;
};

}  // namespace test
