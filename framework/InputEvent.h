#pragma once
#include "foundation/RefCounter.h"

#include <cstdint>

namespace wf {

// One keyboard or mouse input on its way to a responder. Events live on the
// stack or in a queue for one dispatch; the reference count is inherited
// privately so that nothing can retain, autorelease or release one and delete a
// stack object through its count. Copies are independent values.
class InputEvent : private ph::RefCounter {
public:
    enum Type : int32_t {
        kOther = 0,  // the middle button, and the synthetic hover events
        kMouseLeftDown = 1,
        kMouseLeftUp = 2,
        kMouseRightDown = 3,
        kMouseRightUp = 4,
        kMouseMove = 5,
        kMouseWheel = 6,
        kKeyDown = 7,
        kKeyUp = 8,
    };

    // Modifier bits of `flags`, as the system layer records them.
    enum Flags : int32_t {
        kShift = 1,
        kCtrl = 2,
        kAlt = 4,
        kCapsLock = 8,
        kScrollLock = 16,
        kNumLock = 32,
        kRepeat = 64,
    };

    InputEvent() = default;
    InputEvent(int32_t type, float x, float y, int32_t key = 0, int32_t chr = 0, int32_t flags = 0,
               int32_t wheel = 0)
        : x(x), y(y), type(type), wheel(wheel), key(key), chr(chr), flags(flags)
    {
    }
    InputEvent(const InputEvent& o)
        : ph::RefCounter(), x(o.x), y(o.y), type(o.type), wheel(o.wheel), key(o.key), chr(o.chr), flags(o.flags)
    {
    }
    InputEvent& operator=(const InputEvent& o)
    {
        x = o.x;
        y = o.y;
        type = o.type;
        wheel = o.wheel;
        key = o.key;
        chr = o.chr;
        flags = o.flags;
        return *this;
    }
    ~InputEvent() override = default;

    // The hover logic's synthetic enter and leave events: no button, key or
    // character (-1), no modifiers.
    static InputEvent Synthetic(float x, float y) { return InputEvent(kOther, x, y, -1, -1, 0, 0); }

    float x = 0;  // design coordinates
    float y = 0;
    int32_t type = kOther;
    int32_t wheel = 0;  // notches of a wheel event
    int32_t key = 0;    // key code; 1 left and 2 right for mouse buttons
    int32_t chr = 0;    // typed character of a key event
    int32_t flags = 0;  // Flags bits
};

}  // namespace wf
