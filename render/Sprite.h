#pragma once
#include "foundation/Geometry.h"
#include "foundation/Pointer.h"
#include "foundation/RefCounter.h"
#include "foundation/String.h"
#include "render/Texture.h"
#include "system/HGE.h"

#include <cstdint>

namespace pr {

// A textured rectangle cut out of a texture, with a hot spot (the point placed at
// the drawing position), a colour and a blend word, drawn as one quad. Owns its
// quad and a reference to its texture and to the system layer.
class Sprite : public ph::RefCounter {
public:
    // The texture from the cache: the whole image with the hot spot at its centre,
    // or a 1 x 1 untextured rectangle when the name does not load.
    explicit Sprite(const ph::string& textureName);
    Sprite(Texture* texture, float x, float y, float width, float height);
    ~Sprite() override;

    void SetTexture(Texture* texture);
    Texture* GetTexture() const { return texture_.get(); }
    void SetTextureRect(float x, float y, float width, float height);
    void GetTextureRect(float* x, float* y, float* width, float* height) const;
    void SetHotSpot(float x, float y) { hotX_ = x; hotY_ = y; }
    void GetHotSpot(float* x, float* y) const { *x = hotX_; *y = hotY_; }
    float GetWidth() const { return width_; }
    float GetHeight() const { return height_; }
    void SetBlendMode(int blend) { quad_.blend = blend; }
    int GetBlendMode() const { return quad_.blend; }
    // All four vertex colours (0xAARRGGBB); the colour reads vertex 0.
    void SetColor(uint32_t color);
    void SetColor(uint32_t color, int vertex);
    uint32_t GetColor(int vertex = 0) const { return quad_.v[vertex & 3].col; }
    void SetZ(float z);

    void Render(float x, float y);
    void RenderWithAlpha(float x, float y, float factor);
    // Rotation in radians about the hot spot; a vertical scale of 0 takes the
    // horizontal one. Negative scales mirror the picture about the hot spot.
    void RenderTransformed(float x, float y, float rotation, float hscale, float vscale = 0.0f);
    void RenderStretched(float x1, float y1, float x2, float y2);
    void RenderStretchedWithAlpha(float x1, float y1, float x2, float y2, float factor);

    // The sprite's quad with vertices 1, 2 at x = width and 2, 3 at y = height.
    void CopyQuad(hgeQuad* out) const;
    const hgeQuad& GetQuad() const { return quad_; }

    // Hit test of a sprite-local point (from the rectangle's top-left): the texel's alpha.
    bool TestAlpha(float x, float y) const;
    void generateAlphaTestCache(int value);

protected:
    // Texture coordinates of the four vertices for a cell of the texture.
    void SetCell(float x, float y, float width, float height);
    void Draw();
    void DrawWithAlpha(float factor);

    hgeQuad quad_;
    float texX_ = 0, texY_ = 0, width_ = 0, height_ = 0;
    float texWidth_ = 1, texHeight_ = 1;
    float hotX_ = 0, hotY_ = 0;
    ph::Pointer<Texture> texture_;
    HGE* hge_;

private:
    void InitQuad();
    // The untransformed rectangle with its hot spot at (x, y).
    void PlaceAt(float x, float y);
};

// A sprite whose texture rectangle steps through frames laid out on a grid that
// starts at the texture rectangle: forward or reverse, once, looped or ping-pong.
class Animation : public Sprite {
public:
    enum { MODE_REVERSE = 1, MODE_PINGPONG = 2, MODE_LOOP = 4 };

    // By name: the whole image as one frame, 1 s per frame, stopped, mode loop,
    // current frame -1 (no frame was set yet).
    explicit Animation(const ph::string& textureName);
    Animation(Texture* texture, int frames, float fps, float x, float y, float width, float height);

    void Play();
    void Stop() { playing_ = false; }
    void Resume() { playing_ = true; }
    bool IsPlaying() const { return playing_; }
    void SetMode(int mode);
    int GetMode() const { return mode_; }
    // A rate of 0 or below leaves the animation without steps.
    void SetSpeed(float fps);
    float GetSpeed() const { return 1.0f / frameTime_; }
    void SetFrames(int frames) { frames_ = frames < 1 ? 1 : frames; }
    int GetFrames() const { return frames_; }
    void SetFrame(int frame);
    int GetFrame() const { return frame_; }
    void SetTextureRect(float x, float y, float width, float height);
    void Rewind(bool toEnd);
    void Update(float dt);

private:
    bool playing_ = false;
    int8_t direction_ = 1;
    float frameTime_ = 1.0f;
    float elapsed_ = 0.0f;
    int32_t mode_ = MODE_LOOP;
    int32_t frames_ = 1;
    int32_t frame_ = -1;
};

// One untextured quad over the rectangle, z 0, colour added (blend 3).
void RenderRect(const ph::Rect& rect, uint32_t color);

}  // namespace pr
