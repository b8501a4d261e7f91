#pragma once
// The movie element's test world: a CPU video texture with guard bytes behind
// its surface, a renderer that makes them (optionally wider or narrower than
// asked), a recording system layer that also keeps video quads, and polls that
// let the decoding workers catch up before each simulated frame.
#include "VideoTestSupport.h"

#include "audio/AudioManager.h"
#include "foundation/FileSystem.h"
#include "render/SystemLink.h"
#include "render/Texture.h"
#include "support/LogCapture.h"
#include "support/RecordingSystem.h"
#include "video/element/MovieElement.h"
#include "video/src/TheoraVideoClip.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace movietest {

// Surface pixels B,G,R,A with 64 guard bytes after them that nothing may touch.
class CpuVideoTexture : public pr::VideoTexture {
public:
    static constexpr size_t kGuard = 64;
    static constexpr uint8_t kGuardByte = 0xA5;

    CpuVideoTexture(int width, int height, int surfaceWidth, int surfaceHeight)
    {
        imageWidth_ = width;
        imageHeight_ = height;
        surfaceWidth_ = surfaceWidth;
        surfaceHeight_ = surfaceHeight;
        pixels.assign(static_cast<size_t>(surfaceWidth) * surfaceHeight * 4 + kGuard, kGuardByte);
        std::memset(pixels.data(), 0xFF, pixels.size() - kGuard);
    }

    void* GetNativeTexture() override { return this; }
    uintptr_t GetHandle() override { return reinterpret_cast<uintptr_t>(this); }
    uint8_t* Lock(const pr::IntRect&, int) override
    {
        if (refuseLocks)
            return nullptr;
        ++locks;
        return pixels.data();
    }
    void Unlock() override { ++unlocks; }
    bool TestAlpha(const pr::IntPoint&, uint32_t) override { return true; }
    void Bind() override {}
    void generateAlphaTestCache(int) override {}
    void UploadYUV(const uint8_t*) override {}

    bool GuardIntact() const
    {
        for (size_t i = pixels.size() - kGuard; i < pixels.size(); ++i)
            if (pixels[i] != kGuardByte)
                return false;
        return true;
    }
    const uint8_t* Pixel(int x, int y) const { return &pixels[(static_cast<size_t>(y) * surfaceWidth_ + x) * 4]; }

    std::vector<uint8_t> pixels;
    bool refuseLocks = false;
    int locks = 0, unlocks = 0;
};

// Makes CPU video textures; a non-zero surface width or height replaces the
// asked size of the surface (the image size stays as asked).
class CpuRenderer : public pr::Renderer {
public:
    int surfaceWidth = 0, surfaceHeight = 0;
    CpuVideoTexture* last = nullptr;

    pr::Texture* CreateTextureFromMemory(const void*, size_t, bool) override { return nullptr; }
    pr::Texture* LoadTexture(const ph::string&, bool) override { return nullptr; }
    pr::Texture* CreateTexture(int, int) override { return nullptr; }
    pr::Texture* CreateWhiteTexture(int width, int height) override
    {
        last = new CpuVideoTexture(width, height, surfaceWidth ? surfaceWidth : width,
                                   surfaceHeight ? surfaceHeight : height);
        return last;
    }
};

struct VideoQuad {
    hgeQuad quad;
    void* texture;
};

// The recording system layer, keeping the video quads too.
class VideoRecordingSystem : public test::RecordingSystem {
public:
    std::vector<VideoQuad> videoQuads;
    void Gfx_RenderVideoQuad(const hgeQuad* quad, void* texture) override { videoQuads.push_back({*quad, texture}); }
};

// Installs a VideoRecordingSystem as the rendering layer's system layer.
class VideoSystemScope {
public:
    VideoSystemScope()
    {
        current() = &system;
        pr::SetSystemFactory(&acquire);
    }
    ~VideoSystemScope()
    {
        pr::SetSystemFactory(nullptr);
        current() = nullptr;
    }
    VideoRecordingSystem system;

private:
    static VideoRecordingSystem*& current()
    {
        static VideoRecordingSystem* s = nullptr;
        return s;
    }
    static HGE* acquire()
    {
        ++current()->refs;
        return current();
    }
};

template <typename F>
bool eventually(F condition, double seconds = 5.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

// Waits until the workers have filled the clip's queue, or reached the end.
inline bool settle(wf::MovieElement& movie)
{
    TheoraVideoClip* clip = movie.GetClip();
    if (!clip)
        return true;
    return eventually([clip] {
        if (clip->isSeekPending())
            return false;
        return clip->getNumReadyFrames() >= clip->getNumPrecachedFrames() || clip->isEndOfFile();
    });
}

// A game's world for one movie element: an application folder as the file
// system's root, the system layer and renderer above, a video manager with two
// workers; all given back (and the music bank emptied) after each test.
class MovieWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedRoot_ = ph::FileSystem::instance()->root();
        ph::FileSystem::instance()->setRoot(app.path());
        renderer = new CpuRenderer;
        manager = new TheoraVideoManager(2);
        movie = new wf::MovieElement;
        movie->Release();
    }
    void TearDown() override
    {
        movie.reset();
        delete manager;
        renderer->Release();
        wf::AudioManager::Instance()->RemoveAll();
        ph::FileSystem::instance()->setRoot(savedRoot_);
    }

    test::TempDir app;
    VideoSystemScope scope;
    CpuRenderer* renderer = nullptr;
    TheoraVideoManager* manager = nullptr;
    ph::Pointer<wf::MovieElement> movie;

private:
    ph::string savedRoot_;
};

// The frame index coded into the top-left pixel of a B,G,R,A picture.
inline int shownIndex(const uint8_t* pixel)
{
    return videotest::frameIndexFromGrey(pixel[1]);
}

}  // namespace movietest
