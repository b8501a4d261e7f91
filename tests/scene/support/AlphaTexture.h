#pragma once
#include "render/Texture.h"

namespace test {

// A texture that lives on the CPU only, for hit tests without a device. Its
// alpha is opaque except in the columns below `clearColumns` and, with a cell
// size, in every third cell of a checkerboard of that size.
class AlphaTexture : public pr::Texture {
public:
    AlphaTexture(int w, int h, int clearColumns, int cell = 0) : clearColumns_(clearColumns), cell_(cell)
    {
        imageWidth_ = surfaceWidth_ = w;
        imageHeight_ = surfaceHeight_ = h;
    }
    void* GetNativeTexture() override { return nullptr; }
    uintptr_t GetHandle() override { return 0; }
    uint8_t* Lock(const pr::IntRect&, int) override { return nullptr; }
    void Unlock() override {}
    bool TestAlpha(const pr::IntPoint& p, uint32_t threshold) override
    {
        if (p.x < 0 || p.y < 0 || p.x >= surfaceWidth_ || p.y >= surfaceHeight_)
            return false;
        const bool clear = p.x < clearColumns_ || (cell_ > 0 && (p.x / cell_ + p.y / cell_) % 3 == 0);
        return (clear ? 0u : 255u) >= threshold;
    }
    void Bind() override {}
    void Reserved() override {}
    void generateAlphaTestCache(int) override {}
    void UploadYUV(const uint8_t*) override {}

private:
    int clearColumns_;
    int cell_;
};

}  // namespace test
