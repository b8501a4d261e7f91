#include "render/Cursor.h"

#include "foundation/AutoreleasePool.h"

namespace wf {

void Cursor::Render(int mode, float x, float y)
{
    if (!animation_)
        return;
    if (mode == 1)
        animation_->RenderTransformed(x, y, angle_, 1.0f, 1.0f);
    else if (mode == 4 && (flags_ & FLAG_DRAW_IN_MODE4))
        animation_->RenderTransformed(x + 20.0f, y + 15.0f, angle_, 0.7f, 0.7f);
}

Cursor* CreateCursorByTextureName(const ph::string& name, const ph::string& textureName)
{
    if (name.empty() || textureName.empty())
        return nullptr;
    pr::Animation* animation = new pr::Animation(textureName);
    // The by-name animation never fails: without a texture it is a 1 x 1 blank,
    // which would follow the mouse as a stray quad. No texture, no cursor.
    if (!animation->GetTexture()) {
        animation->Release();
        return nullptr;
    }
    Cursor* cursor = new Cursor;
    cursor->name_ = name;
    cursor->animation_ = animation;
    animation->Release();
    return ph::Autorelease(cursor);
}

}  // namespace wf
