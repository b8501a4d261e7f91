#pragma once
// The limit for the quad benchmark: textured, alpha-blended quads drawn straight to
// the window from one streamed vertex buffer with one draw call per frame, on the
// GL context current at Init. Benchmark use only.
#include <cstdint>
#include <memory>

class RawQuads {
public:
    virtual ~RawQuads() = default;
    // A w x h window, room for `maxQuads`, one `texSize` square texture of B,G,R,A bytes.
    virtual bool Init(int w, int h, int maxQuads, const uint8_t* bgra, int texSize) = 0;
    // Draws quads of side `size` at the given top-left corners (x, y pairs).
    virtual void Draw(const float* corners, int count, float size) = 0;
    // Draws quads of side `size` centred on the given points (x, y pairs), each
    // turned by its angle (radians, clockwise on the screen).
    virtual void DrawTurned(const float* centres, const float* angles, int count, float size) = 0;
    // Waits for the previous frame, so at most one is queued (as the engine does).
    virtual void FinishFrame() = 0;
    virtual void Shutdown() = 0;
    // Nanoseconds the last Draw spent filling vertices, and in all (fill, upload, draw call).
    virtual double LastFillNs() const = 0;
    virtual double LastSubmitNs() const = 0;
};

std::unique_ptr<RawQuads> CreateRawQuads();
