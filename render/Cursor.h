#pragma once
#include "foundation/Pointer.h"
#include "foundation/RefCounter.h"
#include "foundation/String.h"
#include "render/Sprite.h"

#include <cstdint>

namespace wf {

// A named mouse-pointer picture: a frame animation drawn at the mouse in the
// cursor modes that draw one, and the system cursor shown in the mode that uses
// it. Owns its animation.
class Cursor : public ph::RefCounter {
public:
    // flags bit 0: also draw a small picture beside the system pointer in mode 4.
    enum { FLAG_DRAW_IN_MODE4 = 1 };

    Cursor() = default;

    const ph::string& GetName() const { return name_; }
    float GetAngle() const { return angle_; }
    void SetAngle(float angle) { angle_ = angle; }
    pr::Animation* GetAnimation() const { return animation_.get(); }
    // The system's standard arrow; null stands for the arrow as well.
    void* GetSystemCursor() const { return systemCursor_; }
    uint8_t GetFlags() const { return flags_; }

    // Mode 1: the picture centred on its hot spot at (x, y); mode 4 (with flag bit
    // 0): at (x + 20, y + 15) at 0.7 scale; other modes draw nothing.
    void Render(int mode, float x, float y);

private:
    friend Cursor* CreateCursorByTextureName(const ph::string&, const ph::string&);

    uint8_t flags_ = 0;
    ph::Pointer<pr::Animation> animation_;
    void* systemCursor_ = nullptr;
    ph::string name_;
    float angle_ = 0.0f;
};

// A cursor showing the texture (through the cache), autoreleased into the current
// pool; null for an empty name or a texture that does not load.
Cursor* CreateCursorByTextureName(const ph::string& name, const ph::string& textureName);

}  // namespace wf
