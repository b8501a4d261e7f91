/*
 * Draws a picture as a grid of textured quads whose points can be moved singly, so the picture
 * bends with them. The constructor lays out local points and fixed texture coordinates, and
 * setDisplacement rewrites local points and flags the transform. UpdateTransform then maps them
 * into screen_, the only positions render reads, so a moved point shows after the next
 * UpdateTransform. WaterMesh feeds the same path from update, placing the points afresh from a
 * running phase.
 */
#include "game/physics/DistortionMesh.h"

#include "foundation/Log.h"
#include "render/Sprite.h"
#include "render/SystemLink.h"
#include "render/Texture.h"

#include <cmath>

namespace gf {

DistortionMesh::DistortionMesh(pr::Animation* animation, int32_t rows, int32_t columns)
    : rows_(rows), columns_(columns)
{
    SetAnimation(animation);
    if (!animation)
        return;
    // Must come before the cell sizes, where a side of 1 would divide by zero. A refused grid
    // keeps its sizes in rows_ and columns_ while positions_ stays empty, so test HasGrid or
    // inGrid before walking by those sizes.
    if (rows < 2 || columns < 2 || rows > kMaxPoints || columns > kMaxPoints) {
        PH_LOG(0) << "DistortionMesh: a grid of " << rows << " x " << columns << " points is refused (2 to "
                  << kMaxPoints << " a side); the mesh draws nothing";
        return;
    }
    const float w = animation->GetWidth();
    const float h = animation->GetHeight();
    // Fallback extent when the animation has no texture: the picture size cut to whole pixels, so
    // 100.5 becomes 100.
    float tw = static_cast<float>(static_cast<int64_t>(w));
    float th = static_cast<float>(static_cast<int64_t>(h));
    if (pr::Texture* texture = animation->GetTexture()) {
        tw = static_cast<float>(texture->GetWidth());
        th = static_cast<float>(texture->GetHeight());
    }
    // A picture under a pixel wide has no texture extent to divide by.
    if (!(tw > 0.0f))
        tw = 1.0f;
    // Written as a negated test so that NaN is replaced as well.
    if (!(th > 0.0f))
        th = 1.0f;
    // A side of n points spans n - 1 cells: 5 columns over 200 pixels give cells of 50, and the
    // last point lands on 4 * 50 = 200, the right edge.
    cellWidth_ = w / static_cast<float>(columns - 1);
    cellHeight_ = h / static_cast<float>(rows - 1);
    const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    positions_.reserve(count);
    texCoords_.reserve(count);
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            const float x = static_cast<float>(c) * cellWidth_;
            const float y = static_cast<float>(r) * cellHeight_;
            // Divided by the texture's size, not the picture's: a picture 100 wide in a texture
            // 128 wide ends at 0.78125.
            texCoords_.emplace_back(x / tw, y / th);
            positions_.emplace_back(x, y);
        }
    }
    // Gives screen_ its full size, which UpdateTransform and render index without checking.
    screen_ = positions_;
}

DistortionMesh::~DistortionMesh() = default;

ph::Vector<float> DistortionMesh::GetPosition(int32_t row, int32_t column) const
{
    return inGrid(row, column) ? positions_[row * columns_ + column] : ph::Vector<float>();
}

ph::Vector<float> DistortionMesh::GetScreenPosition(int32_t row, int32_t column) const
{
    return inGrid(row, column) ? screen_[row * columns_ + column] : ph::Vector<float>();
}

ph::Vector<float> DistortionMesh::GetTextureCoordinate(int32_t row, int32_t column) const
{
    return inGrid(row, column) ? texCoords_[row * columns_ + column] : ph::Vector<float>();
}

void DistortionMesh::setDisplacement(int32_t row, int32_t column, float dx, float dy)
{
    setDisplacement(row, column, dx, dy, 0);
}

void DistortionMesh::setDisplacement(int32_t row, int32_t column, float x, float y, int32_t mode)
{
    if (!inGrid(row, column))
        return;
    ph::Vector<float>& point = positions_[row * columns_ + column];
    // With cells 50 wide and 5 columns, x = 3 at column 1 gives 53 in mode 0, 4 * 50 * 0.5 + 3 =
    // 103 in mode 2 and plain 3 otherwise. None of them starts from the point's current place, so
    // repeated calls do not add up.
    if (mode == 0) {
        point.x = static_cast<float>(column) * cellWidth_ + x;
        point.y = static_cast<float>(row) * cellHeight_ + y;
    } else if (mode == 2) {
        point.x = static_cast<float>(columns_ - 1) * cellWidth_ * 0.5f + x;
        point.y = static_cast<float>(rows_ - 1) * cellHeight_ * 0.5f + y;
    } else {
        point.x = x;
        point.y = y;
    }
    // screen_ is rebuilt only on a reported change; without this the old place would stay on
    // screen.
    SetTransformDirty();
}

bool DistortionMesh::UpdateTransform(int32_t frameId)
{
    const bool changed = SpriteElement::UpdateTransform(frameId);
    // The local points stay as written: a point that nobody rewrites is mapped
    // afresh from them on every change, never mapped twice.
    if (changed) {
        const size_t n = positions_.size();
        for (size_t i = 0; i < n; ++i)
            screen_[i] = globalTransform_.applyToPoint(positions_[i]);
    }
    return changed;
}

void DistortionMesh::render()
{
    if (!animation_ || positions_.empty())
        return;
    const float o = GetGlobalOpacity();
    // Also turns away a NaN opacity.
    if (!(o >= 0.01f))
        return;
    const uint32_t color = (spriteFlags_ & kBlendColorSet) ? blendColor_ : animation_->GetColor(0);
    // Only the top byte is scaled, and fractions are dropped: 255 at opacity 0.5 becomes 127. The
    // mask below keeps the other three bytes.
    const auto alpha = static_cast<uint32_t>(static_cast<float>(color >> 24) * o);
    const uint32_t drawn = (alpha << 24) | (color & 0x00FFFFFFu);
    // A copy, so the animation's own quad stays untouched. Its texture and blend mode carry over
    // to the cells; colour is the same throughout and is set once, ahead of the loops.
    hgeQuad quad = animation_->GetQuad();
    for (int k = 0; k < 4; ++k)
        quad.v[k].col = drawn;
    HGE* hge = pr::AcquireSystem();
    if (!hge)
        return;
    for (int32_t r = 0; r + 1 < rows_; ++r) {
        for (int32_t c = 0; c + 1 < columns_; ++c) {
            const size_t i = static_cast<size_t>(r) * columns_ + c;
            // Goes round the cell's edge; another order would fold the quad over itself. With 4
            // columns, the cell at row 1, column 1 has i = 5 and corners 5, 6, 10, 9.
            const size_t corner[4] = {i, i + 1, i + columns_ + 1, i + columns_};
            for (int k = 0; k < 4; ++k) {
                quad.v[k].x = screen_[corner[k]].x;
                quad.v[k].y = screen_[corner[k]].y;
                quad.v[k].tx = texCoords_[corner[k]].x;
                quad.v[k].ty = texCoords_[corner[k]].y;
            }
            hge->Gfx_RenderQuad(&quad);
        }
    }
    // Pairs with AcquireSystem, after the last draw.
    hge->Release();
}

WaterMesh::WaterMesh(pr::Animation* animation, int32_t rows, int32_t columns, float amplitude, float frequency,
                     float waveLength)
    : DistortionMesh(animation, rows, columns), amplitude_(amplitude), frequency_(frequency), waveLength_(waveLength)
{
}

WaterMesh::~WaterMesh() = default;

bool WaterMesh::update(float dt)
{
    if (visible_ && animation_)
        animation_->Update(dt);
    if (dead_)
        return false;
    UpdateChildren(dt);
    // Asked again because updating the children may have ended this element.
    if (dead_)
        return false;
    phase_ += dt;
    // A refused grid has no points to move: its sizes (a script's) are not walked.
    if (!HasGrid())
        return true;
    // A wave length of 0 (only the constructor takes one) puts every diagonal in
    // the same phase instead of dividing by zero.
    for (int32_t r = 0; r < rows_; ++r) {
        for (int32_t c = 0; c < columns_; ++c) {
            const float diagonal = static_cast<float>(r + c);
            // An angle in radians: diagonal 4 over wave length 2, plus phase 1.5 times frequency
            // 2, is 2 + 3 = 5. One full wave therefore covers 2 * pi * waveLength_ diagonals.
            const float a = (waveLength_ != 0.0f ? diagonal / waveLength_ : 0.0f) + phase_ * frequency_;
            setDisplacement(r, c, amplitude_ * std::cos(a), amplitude_ * std::sin(a));
        }
    }
    return true;
}

void WaterMesh::setAmplitude(float amplitude)
{
    // A NaN or infinity would spread to the grid's points at the next update; the old value stays
    // in force instead.
    if (!std::isfinite(amplitude)) {
        PH_LOG(1) << "WaterMesh: setAmplitude refuses " << amplitude;
        return;
    }
    amplitude_ = amplitude;
}

void WaterMesh::setWaveLength(float waveLength)
{
    if (!std::isfinite(waveLength) || waveLength == 0.0f) {
        PH_LOG(1) << "WaterMesh: setWaveLength refuses " << waveLength;
        return;
    }
    waveLength_ = waveLength;
}

void WaterMesh::setFrequency(float frequency)
{
    if (!std::isfinite(frequency)) {
        PH_LOG(1) << "WaterMesh: setFrequency refuses " << frequency;
        return;
    }
    frequency_ = frequency;
}

}  // namespace gf
