#pragma once
#include "foundation/Geometry.h"
#include "scene/SpriteElement.h"

#include <cstdint>
#include <vector>

namespace pr {
class Animation;
}

namespace gf {

// A sprite element drawn as a grid of quads whose points move one by one. Owns
// the grid: each point's position in the element's local pixels, the same point
// in screen coordinates (rebuilt from the local one whenever the transform is),
// and its fixed texture coordinate.
class DistortionMesh : public wf::SpriteElement {
public:
    // Grids run from 2 to kMaxPoints points a side; anything else (or no
    // animation) gives an empty grid that draws nothing.
    static constexpr int32_t kMaxPoints = 256;

    DistortionMesh(pr::Animation* animation, int32_t rows, int32_t columns);
    ~DistortionMesh() override;

    void render() override;
    bool UpdateTransform(int32_t frameId) override;

    // The point at its rest position moved by (dx, dy).
    void setDisplacement(int32_t row, int32_t column, float dx, float dy);
    // Mode 0: rest position + (x, y); mode 2: mesh centre + (x, y); else (x, y).
    // A point outside the grid is ignored.
    void setDisplacement(int32_t row, int32_t column, float x, float y, int32_t mode);

    int32_t GetRows() const { return rows_; }
    int32_t GetColumns() const { return columns_; }
    float GetCellWidth() const { return cellWidth_; }
    float GetCellHeight() const { return cellHeight_; }
    bool HasGrid() const { return !positions_.empty(); }
    // Local pixels; (0, 0) outside the grid.
    ph::Vector<float> GetPosition(int32_t row, int32_t column) const;
    ph::Vector<float> GetScreenPosition(int32_t row, int32_t column) const;
    ph::Vector<float> GetTextureCoordinate(int32_t row, int32_t column) const;

protected:
    bool inGrid(int32_t row, int32_t column) const
    {
        return !positions_.empty() && row >= 0 && row < rows_ && column >= 0 && column < columns_;
    }

    int32_t rows_;
    int32_t columns_;
    float cellWidth_ = 0.0f;
    float cellHeight_ = 0.0f;
    std::vector<ph::Vector<float>> positions_;
    std::vector<ph::Vector<float>> texCoords_;
    bool gridPoints_ = false;

private:
    std::vector<ph::Vector<float>> screen_;
};

// A distortion mesh whose points circle their rest positions, the phase
// travelling diagonally across the grid: a water surface. Owns its wave values.
class WaterMesh : public DistortionMesh {
public:
    WaterMesh(pr::Animation* animation, int32_t rows, int32_t columns, float amplitude, float frequency,
              float waveLength);
    ~WaterMesh() override;

    bool update(float dt) override;

    // Non-finite values are refused, and so is a wave length of 0.
    void setAmplitude(float amplitude);
    float getAmplitude() const { return amplitude_; }
    void setWaveLength(float waveLength);
    float getWaveLength() const { return waveLength_; }
    void setFrequency(float frequency);
    float getFrequency() const { return frequency_; }
    float getPhase() const { return phase_; }

private:
    float amplitude_;
    float frequency_;
    float waveLength_;
    float phase_ = 0.0f;
};

}  // namespace gf
