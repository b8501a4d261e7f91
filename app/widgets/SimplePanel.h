#pragma once
#include "app/widgets/MorvaleGUIElement.h"
#include "foundation/Pointer.h"
#include "foundation/String.h"

#include <cstdint>

namespace pr {
class Animation;
}

// A rectangle filled with one colour or with a picture stretched over it. Owns
// its picture.
class SimplePanel : public MorvaleGUIElement {
public:
    enum Flags : uint32_t { kSolid = 2, kTextured = 4 };

    explicit SimplePanel(const ph::string& name);
    ~SimplePanel() override;

    void render() override;
    // The screen rectangle, and where there is a picture, its opaque texels. The
    // suspended flag plays no part.
    bool HitTest(ph::Vector<float> point) override;

    // Each channel is clamped to 0..255.
    void SetBgColor(int a, int r, int g, int b);
    void SetColor(uint32_t color);
    uint32_t GetBgColor() const { return color_; }
    // A zero bounds width or height takes the picture's.
    void SetBgTexture(const ph::string& textureName);
    pr::Animation* GetBgTexture() const { return texture_.get(); }
    uint32_t GetFlags() const { return flags_; }

private:
    uint32_t flags_ = kSolid;
    uint32_t color_ = 0xFFFFFFFF;
    ph::Pointer<pr::Animation> texture_;
};
