#pragma once
// Shared helpers of the physics tests: a picture that lives on the CPU only, an
// application whose mouse the test places, a callback that records points, and
// bodies that record their world steps.
#include "foundation/Geometry.h"
#include "foundation/Pointer.h"
#include "framework/Invocation.h"
#include "framework/application/Application.h"
#include "render/Sprite.h"
#include "render/Texture.h"

#include <vector>

namespace physics_test {

// A texture of the given image size on a surface that may be larger (a
// power-of-two texture, say); no device texture behind it.
class CpuTexture : public pr::Texture {
public:
    CpuTexture(int w, int h, int surfaceW, int surfaceH)
    {
        imageWidth_ = w;
        imageHeight_ = h;
        surfaceWidth_ = surfaceW;
        surfaceHeight_ = surfaceH;
    }
    void* GetNativeTexture() override { return nullptr; }
    uintptr_t GetHandle() override { return 0x5150; }
    uint8_t* Lock(const pr::IntRect&, int) override { return nullptr; }
    void Unlock() override {}
    bool TestAlpha(const pr::IntPoint&, uint32_t) override { return true; }
    void Bind() override {}
    void Reserved() override {}
    void generateAlphaTestCache(int) override {}
    void UploadYUV(const uint8_t*) override {}
};

// A w x h picture (hot spot at its top-left corner) over a texture of the
// surface size; the holders keep both.
struct Picture {
    ph::Pointer<CpuTexture> texture;
    ph::Pointer<pr::Animation> animation;
    Picture(int w, int h, int surfaceW = 0, int surfaceH = 0)
    {
        texture = new CpuTexture(w, h, surfaceW ? surfaceW : w, surfaceH ? surfaceH : h);
        texture->Release();
        animation = new pr::Animation(texture.get(), 1, 0, 0, 0, static_cast<float>(w), static_cast<float>(h));
        animation->Release();
        animation->SetHotSpot(0, 0);
    }
    pr::Animation* get() const { return animation.get(); }
};

// The process's application, never started: the test sets where the mouse is.
class MouseApp : public wf::Application {
public:
    void SetMouse(float x, float y) { mousePos_ = ph::Vector<float>(x, y); }
};

// Records each point it is given.
class PointRecorder : public wf::InvocationArg<ph::Vector<float>> {
public:
    void Invoke(ph::Vector<float> p) override { points.push_back(p); }
    std::vector<ph::Vector<float>> points;
};

// A cloth or tree that records each step of its world, stepping it only while
// not frozen. Owns the list of steps.
template <class Body>
class RecordingSteps : public Body {
public:
    using Body::Body;
    std::vector<float> steps;
    bool frozen = false;

protected:
    void StepWorld(float dt) override
    {
        steps.push_back(dt);
        if (!frozen)
            Body::StepWorld(dt);
    }
};

}  // namespace physics_test
