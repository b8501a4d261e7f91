/*
 * Draws textured quads through the system layer and steps a sprite's texture coordinates through
 * animation frames. The quad lives in the sprite: setters write colours and texture coordinates,
 * render calls fill in the corner positions and submit it. Texture coordinates are pixel positions
 * divided by the stored texture size, and SetTexture rescales them when that size changes. An
 * animation keeps its rectangle as the first cell of a grid; Update turns elapsed time into frame
 * steps and SetFrame moves the coordinates. A sprite holds one system reference from construction
 * to destruction.
 */
#include "render/Sprite.h"

#include "render/ResourceCache.h"
#include "render/SystemLink.h"

#include <cmath>
#include <limits>

namespace pr {

namespace {

// Multiplies the alpha and leaves the RGB bits alone: 0x80FFFFFF at 0.5 gives 128 * 0.5 = 64, so
// 0x40FFFFFF.
uint32_t ScaledAlpha(uint32_t color, float factor)
{
    // The product is clamped: a factor outside 0..1 must not wrap into another alpha.
    float a = static_cast<float>(color >> 24) * factor;
    // The negated test also sends NaN to 0. Both limits come before the cast, since converting a
    // float outside uint32_t's range is undefined.
    uint32_t alpha = !(a > 0.0f) ? 0u : (a >= 255.0f ? 255u : static_cast<uint32_t>(a));
    return (alpha << 24) | (color & 0xFFFFFFu);
}

}  // namespace

// ---- Sprite ----

void Sprite::InitQuad()
{
    hgeQuadInit(quad_);
    for (hgeVertex& v : quad_.v) {
        v.z = 0.5f;
        v.col = 0xFFFFFFFF;
    }
    quad_.blend = BLEND_DEFAULT;
    quad_.tex = texture_ ? texture_->GetHandle() : 0;
}

Sprite::Sprite(const ph::string& textureName) : hge_(AcquireSystem())
{
    Texture* tex = ResourceCache::Instance() ? ResourceCache::Instance()->GetTexture(textureName) : nullptr;
    InitQuad();
    if (tex) {
        // SetTexture stores the size that SetTextureRect divides by. The rectangle covers the
        // image, which may be smaller than the texture: 100 image pixels on a 128 pixel texture
        // end at 100 / 128 = 0.78125.
        SetTexture(tex);
        SetTextureRect(0, 0, static_cast<float>(tex->GetImageWidth()), static_cast<float>(tex->GetImageHeight()));
        SetHotSpot(tex->GetImageWidth() * 0.5f, tex->GetImageHeight() * 0.5f);
    } else {
        SetTextureRect(0, 0, 1, 1);
    }
}

Sprite::Sprite(Texture* texture, float x, float y, float width, float height)
    : texture_(texture), hge_(AcquireSystem())
{
    InitQuad();
    // A texture without pixels (its creation failed) counts as 1 x 1, never as 0.
    if (texture && texture->GetWidth() > 0 && texture->GetHeight() > 0) {
        texWidth_ = static_cast<float>(texture->GetWidth());
        texHeight_ = static_cast<float>(texture->GetHeight());
    }
    SetTextureRect(x, y, width, height);
}

Sprite::~Sprite()
{
    if (hge_)
        hge_->Release();
}

void Sprite::SetTexture(Texture* texture)
{
    texture_ = texture;
    quad_.tex = texture ? texture->GetHandle() : 0;
    float w = texture ? static_cast<float>(texture->GetWidth()) : 1.0f;
    float h = texture ? static_cast<float>(texture->GetHeight()) : 1.0f;
    if (w <= 0.0f || h <= 0.0f)
        w = h = 1.0f;
    // Going from 64 to 128 pixels wide gives sx = 0.5, so a right edge at 1.0 moves to 0.5, still
    // pixel 64. The drawn size stays as it is.
    if (w != texWidth_ || h != texHeight_) {
        // Keep the rectangle on the same pixels of the new texture.
        float sx = texWidth_ / w, sy = texHeight_ / h;
        for (hgeVertex& v : quad_.v) {
            v.tx *= sx;
            v.ty *= sy;
        }
        texWidth_ = w;
        texHeight_ = h;
    }
}

void Sprite::SetTextureRect(float x, float y, float width, float height)
{
    texX_ = x;
    texY_ = y;
    width_ = width;
    height_ = height;
    SetCell(x, y, width, height);
}

void Sprite::GetTextureRect(float* x, float* y, float* width, float* height) const
{
    *x = texX_;
    *y = texY_;
    *width = width_;
    *height = height_;
}

// Writes texture coordinates and nothing else, so an animation can show another cell without
// losing the rectangle its grid starts from. Vertices run clockwise from the top left, as in the
// position code.
void Sprite::SetCell(float x, float y, float width, float height)
{
    float tx1 = x / texWidth_, ty1 = y / texHeight_;
    float tx2 = (x + width) / texWidth_, ty2 = (y + height) / texHeight_;
    quad_.v[0].tx = tx1; quad_.v[0].ty = ty1;
    quad_.v[1].tx = tx2; quad_.v[1].ty = ty1;
    quad_.v[2].tx = tx2; quad_.v[2].ty = ty2;
    quad_.v[3].tx = tx1; quad_.v[3].ty = ty2;
}

void Sprite::SetColor(uint32_t color)
{
    for (hgeVertex& v : quad_.v)
        v.col = color;
}

void Sprite::SetColor(uint32_t color, int vertex)
{
    if (vertex >= 0 && vertex < 4)
        quad_.v[vertex].col = color;
}

void Sprite::SetZ(float z)
{
    for (hgeVertex& v : quad_.v)
        v.z = z;
}

void Sprite::Draw()
{
    hge_->Gfx_RenderQuad(&quad_);
}

void Sprite::DrawWithAlpha(float factor)
{
    // Vertex 0's colour stands for the whole quad: it is scaled for the draw and then stored in
    // all four vertices, so repeated fades don't compound.
    uint32_t c = quad_.v[0].col;
    uint32_t drawn = ScaledAlpha(c, factor);
    for (hgeVertex& v : quad_.v)
        v.col = drawn;
    Draw();
    for (hgeVertex& v : quad_.v)
        v.col = c;
}

void Sprite::PlaceAt(float x, float y)
{
    float x1 = x - hotX_, y1 = y - hotY_;
    float x2 = x1 + width_, y2 = y1 + height_;
    quad_.v[0].x = x1; quad_.v[0].y = y1;
    quad_.v[1].x = x2; quad_.v[1].y = y1;
    quad_.v[2].x = x2; quad_.v[2].y = y2;
    quad_.v[3].x = x1; quad_.v[3].y = y2;
}

void Sprite::Render(float x, float y)
{
    PlaceAt(x, y);
    Draw();
}

void Sprite::RenderWithAlpha(float x, float y, float factor)
{
    PlaceAt(x, y);
    DrawWithAlpha(factor);
}

void Sprite::RenderTransformed(float x, float y, float rotation, float hscale, float vscale)
{
    if (vscale == 0.0f)
        vscale = hscale;
    // Corners are taken relative to the hot spot, so scaling and turning leave that point in
    // place; x and y are added last. TextLayout::quadBox repeats this arithmetic and has to change
    // with it.
    float tx1 = -hotX_ * hscale, ty1 = -hotY_ * vscale;
    float tx2 = (width_ - hotX_) * hscale, ty2 = (height_ - hotY_) * vscale;
    if (rotation != 0.0f) {
        float c = std::cos(rotation), s = std::sin(rotation);
        quad_.v[0].x = tx1 * c - ty1 * s + x; quad_.v[0].y = tx1 * s + ty1 * c + y;
        quad_.v[1].x = tx2 * c - ty1 * s + x; quad_.v[1].y = tx2 * s + ty1 * c + y;
        quad_.v[2].x = tx2 * c - ty2 * s + x; quad_.v[2].y = tx2 * s + ty2 * c + y;
        quad_.v[3].x = tx1 * c - ty2 * s + x; quad_.v[3].y = tx1 * s + ty2 * c + y;
    } else {
        quad_.v[0].x = tx1 + x; quad_.v[0].y = ty1 + y;
        quad_.v[1].x = tx2 + x; quad_.v[1].y = ty1 + y;
        quad_.v[2].x = tx2 + x; quad_.v[2].y = ty2 + y;
        quad_.v[3].x = tx1 + x; quad_.v[3].y = ty2 + y;
    }
    Draw();
}

void Sprite::RenderStretched(float x1, float y1, float x2, float y2)
{
    quad_.v[0].x = x1; quad_.v[0].y = y1;
    quad_.v[1].x = x2; quad_.v[1].y = y1;
    quad_.v[2].x = x2; quad_.v[2].y = y2;
    quad_.v[3].x = x1; quad_.v[3].y = y2;
    Draw();
}

void Sprite::RenderStretchedWithAlpha(float x1, float y1, float x2, float y2, float factor)
{
    quad_.v[0].x = x1; quad_.v[0].y = y1;
    quad_.v[1].x = x2; quad_.v[1].y = y1;
    quad_.v[2].x = x2; quad_.v[2].y = y2;
    quad_.v[3].x = x1; quad_.v[3].y = y2;
    DrawWithAlpha(factor);
}

void Sprite::CopyQuad(hgeQuad* out) const
{
    *out = quad_;
    out->v[1].x = out->v[2].x = width_;
    out->v[2].y = out->v[3].y = height_;
}

bool Sprite::TestAlpha(float x, float y) const
{
    if (!texture_ || x < 0 || y < 0 || x >= width_ || y >= height_)
        return false;
    float tw = static_cast<float>(texture_->GetWidth()), th = static_cast<float>(texture_->GetHeight());
    // Vertex 0's coordinates times the texture size give back the current cell's corner in pixels,
    // so an animation is tested against the frame it shows.
    float u = texWidth_ * quad_.v[0].tx + x;
    float v = texHeight_ * quad_.v[0].ty + y;
    // fmod instead of repeated subtraction: a huge coordinate would never come
    // down in float steps. Negative ones (a negative rectangle) miss.
    if (!(u >= 0.0f) || !(v >= 0.0f) || tw <= 0.0f || th <= 0.0f)
        return false;
    // A rectangle reaching past the texture repeats it: u = 130 on a 64 pixel texture reads column
    // 2.
    if (u >= tw)
        u = std::fmod(u, tw);
    if (v >= th)
        v = std::fmod(v, th);
    IntPoint p;
    p.x = static_cast<int32_t>(u);
    p.y = static_cast<int32_t>(v);
    return texture_->TestAlpha(p, 1);
}

void Sprite::generateAlphaTestCache(int value)
{
    if (texture_)
        texture_->generateAlphaTestCache(value);
}

// ---- Animation ----

Animation::Animation(const ph::string& textureName) : Sprite(textureName)
{
}

Animation::Animation(Texture* texture, int frames, float fps, float x, float y, float width, float height)
    : Sprite(texture, x, y, width, height)
{
    frames_ = frames < 1 ? 1 : frames;
    // A rate of 0 or below keeps the default of 1 second per frame here; SetSpeed stops the
    // stepping instead.
    if (fps > 0.0f)
        frameTime_ = 1.0f / fps;
    SetHotSpot(width * 0.5f, height * 0.5f);
    SetFrame(0);
}

void Animation::Play()
{
    elapsed_ = 0.0f;
    playing_ = true;
    direction_ = (mode_ & MODE_REVERSE) ? -1 : 1;
    SetFrame(direction_ < 0 ? frames_ - 1 : 0);
}

void Animation::SetMode(int mode)
{
    mode_ = mode;
    direction_ = (mode_ & MODE_REVERSE) ? -1 : 1;
    SetFrame(direction_ < 0 ? frames_ - 1 : 0);
}

void Animation::SetSpeed(float fps)
{
    // Every rate of 0 or below (and NaN) means no steps at all; a negative frame
    // time would make Update loop for ever.
    frameTime_ = fps > 0.0f ? 1.0f / fps : std::numeric_limits<float>::infinity();
}

// Makes a frame current and points the quad at its cell, row by row from the left. Numbers wrap:
// -5 of 4 frames gives -1 + 4 = 3. Without a texture nothing changes, the current frame included.
void Animation::SetFrame(int frame)
{
    if (!texture_)
        return;
    // Wrapped in one step, so a very negative frame costs nothing.
    int64_t n = ((static_cast<int64_t>(frame) % frames_) + frames_) % frames_;
    frame_ = static_cast<int32_t>(n);
    float cellW = width_, cellH = height_;
    int columns = 0;
    // The bounds keep the cast in range and its result at 1 or more, so the division is defined. A
    // cell wider than the image gives 0 columns and stays at the rectangle's origin. With a 256
    // pixel image and 64 pixel cells, frame 5 lands in column 1, row 1.
    if (cellW >= 1.0f && cellW < 2147483647.0f)
        columns = texture_->GetImageWidth() / static_cast<int>(cellW);
    float x = texX_, y = texY_;
    if (columns > 0) {
        x += static_cast<float>(frame_ % columns) * cellW;
        y += static_cast<float>(frame_ / columns) * cellH;
    }
    SetCell(x, y, cellW, cellH);
}

void Animation::SetTextureRect(float x, float y, float width, float height)
{
    Sprite::SetTextureRect(x, y, width, height);
    SetFrame(frame_);
}

void Animation::Rewind(bool toEnd)
{
    SetFrame(toEnd ? frames_ - 1 : 0);
}

void Animation::Update(float dt)
{
    if (!playing_)
        return;
    int f = frame_;
    elapsed_ += dt;
    // A frame time far below dt would step millions of times; past this many steps
    // the remainder is dropped (every cycle of every mode is far shorter).
    const int kMaxSteps = 100000;
    int steps = 0;
    while (elapsed_ >= frameTime_) {
        if (++steps > kMaxSteps) {
            elapsed_ = std::fmod(elapsed_, frameTime_);
            break;
        }
        elapsed_ -= frameTime_;
        int next = f + direction_;
        if (next == frames_) {
            // Past the last frame, modes 2, 6 and 7 turn back, modes 0 and 3 stop on it, and mode
            // 4 runs on for SetFrame to wrap. The direction changes before the step is taken, so 4
            // frames go 2, 3, 2 and the end frame isn't shown twice.
            if ((mode_ & 6) == 6 || mode_ == MODE_PINGPONG) {
                direction_ = static_cast<int8_t>(-direction_);
            } else if ((mode_ & 3) == 3 || mode_ == 0) {
                playing_ = false;
                break;
            }
        } else if (next < 0) {
            // At the front the roles mirror: modes 3, 6 and 7 turn, modes 1 and 2 stop, and mode 5
            // goes on into negative numbers.
            if ((mode_ & 6) == 6 || mode_ == 3) {
                direction_ = static_cast<int8_t>(-direction_);
            } else if ((mode_ & MODE_PINGPONG) || mode_ == MODE_REVERSE) {
                playing_ = false;
                break;
            }
        }
        f += direction_;
    }
    if (f != frame_)
        SetFrame(f);
}

// ---- RenderRect ----

void RenderRect(const ph::Rect& rect, uint32_t color)
{
    hgeQuad q;
    hgeQuadInit(q);
    float x1 = rect.minX(), y1 = rect.minY(), x2 = rect.maxX(), y2 = rect.maxY();
    q.v[0].x = x1; q.v[0].y = y1;
    q.v[1].x = x2; q.v[1].y = y1;
    q.v[2].x = x2; q.v[2].y = y2;
    q.v[3].x = x1; q.v[3].y = y2;
    for (hgeVertex& v : q.v) {
        v.z = 0.0f;
        v.col = color;
    }
    q.tex = 0;
    q.blend = BLEND_COLORADD | BLEND_ALPHABLEND;
    // No object holds a system reference here, so one is taken and given back around the draw.
    HGE* hge = AcquireSystem();
    hge->Gfx_RenderQuad(&q);
    hge->Release();
}

}  // namespace pr
