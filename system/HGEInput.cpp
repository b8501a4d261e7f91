// The window procedure, the input queue, key names and the windowed/full-screen toggle.
#include "system/HGE_Impl.h"

#include "foundation/StringUtils.h"

#include <cmath>

namespace {

const char* KeyNameOf(int key)
{
    static const char* digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    static const char* letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
    static const char* numpad[] = {"NumPad 0", "NumPad 1", "NumPad 2", "NumPad 3", "NumPad 4",
                                   "NumPad 5", "NumPad 6", "NumPad 7", "NumPad 8", "NumPad 9"};
    static const char* fkeys[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
    if (key >= 48 && key <= 57) return digits[key - 48];
    if (key >= 65 && key <= 90) return letters[key - 65];
    if (key >= 96 && key <= 105) return numpad[key - 96];
    if (key >= 112 && key <= 123) return fkeys[key - 112];
    switch (key) {
    case 1: return "Left Mouse Button";
    case 2: return "Right Mouse Button";
    case 4: return "Middle Mouse Button";
    case 8: return "Backspace";
    case 9: return "Tab";
    case 13: return "Enter";
    case 16: return "Shift";
    case 17: return "Ctrl";
    case 18: return "Alt";
    case 19: return "Pause";
    case 20: return "Caps Lock";
    case 27: return "Escape";
    case 32: return "Space";
    case 33: return "Page Up";
    case 34: return "Page Down";
    case 35: return "End";
    case 36: return "Home";
    case 37: return "Left Arrow";
    case 38: return "Up Arrow";
    case 39: return "Right Arrow";
    case 40: return "Down Arrow";
    case 45: return "Insert";
    case 46: return "Delete";
    case 91: return "Left Win";
    case 92: return "Right Win";
    case 93: return "Application";
    case 106: return "Multiply";
    case 107: return "Add";
    case 109: return "Subtract";
    case 110: return "Decimal";
    case 111: return "Divide";
    case 144: return "Num Lock";
    case 145: return "Scroll Lock";
    case 186: return "Semicolon";
    case 187: return "Equals";
    case 188: return "Comma";
    case 189: return "Minus";
    case 190: return "Period";
    case 191: return "Slash";
    case 192: return "Grave";
    case 219: return "Left bracket";
    case 220: return "Backslash";
    case 221: return "Right bracket";
    case 222: return "Apostrophe";
    default: return "?";
    }
}

int ToPixel(float v) { return static_cast<int>(std::floor(v)); }

}  // namespace

int hgeUsLayoutChar(int vk, int flags)
{
    bool shift = (flags & HGEINP_SHIFT) != 0;
    bool ctrl = (flags & HGEINP_CTRL) != 0;
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl)
            return vk - 'A' + 1;
        bool upper = shift != ((flags & HGEINP_CAPSLOCK) != 0);
        return upper ? vk : vk - 'A' + 'a';
    }
    switch (vk) {
    case HGEK_BACKSPACE: return 8;
    case HGEK_TAB: return 9;
    case HGEK_ENTER: return ctrl ? 10 : 13;
    case HGEK_ESCAPE: return 27;
    case HGEK_SPACE: return 32;
    default: break;
    }
    if (ctrl)
        return 0;
    if (vk >= '0' && vk <= '9')
        return shift ? ")!@#$%^&*("[vk - '0'] : vk;
    if (vk >= HGEK_NUMPAD0 && vk <= HGEK_NUMPAD9)
        return (flags & HGEINP_NUMLOCK) ? '0' + (vk - HGEK_NUMPAD0) : 0;
    switch (vk) {
    case HGEK_MULTIPLY: return '*';
    case HGEK_ADD: return '+';
    case HGEK_SUBTRACT: return '-';
    case HGEK_DECIMAL: return (flags & HGEINP_NUMLOCK) ? '.' : 0;
    case HGEK_DIVIDE: return '/';
    case HGEK_SEMICOLON: return shift ? ':' : ';';
    case HGEK_EQUALS: return shift ? '+' : '=';
    case HGEK_COMMA: return shift ? '<' : ',';
    case HGEK_MINUS: return shift ? '_' : '-';
    case HGEK_PERIOD: return shift ? '>' : '.';
    case HGEK_SLASH: return shift ? '?' : '/';
    case HGEK_GRAVE: return shift ? '~' : '`';
    case HGEK_LBRACKET: return shift ? '{' : '[';
    case HGEK_BACKSLASH: return shift ? '|' : '\\';
    case HGEK_RBRACKET: return shift ? '}' : ']';
    case HGEK_APOSTROPHE: return shift ? '"' : '\'';
    default: return 0;
    }
}

void HGE_Impl::Input_GetMousePos(float* x, float* y)
{
    if (x) *x = xPos_;
    if (y) *y = yPos_;
}

void HGE_Impl::Input_SetMousePos(float x, float y)
{
    display_->WarpMouse(static_cast<float>(static_cast<int>(x)), static_cast<float>(static_cast<int>(y)));
}

bool HGE_Impl::Input_KeyDown(int key) { return key >= 0 && key < 256 && (keyz_[key] & 1) != 0; }

bool HGE_Impl::Input_KeyUp(int key) { return key >= 0 && key < 256 && (keyz_[key] & 2) != 0; }

bool HGE_Impl::Input_GetKeyState(int key)
{
    // From the records, not the device: input fed to the window procedure by a
    // replay holds its buttons exactly as real input does. And in their order:
    // while records are being read, a key is held as it was at the one read
    // last, so the next record of that key that still waits decides.
    if (key < 0 || key >= 256)
        return false;
    for (size_t i = queueHead_; i < queue_.size(); ++i) {
        const hgeInputEvent& e = queue_[i];
        if (e.key != key || e.type == INPUT_MOUSEMOVE || e.type == INPUT_MOUSEWHEEL)
            continue;
        if (e.type == INPUT_KEYUP || e.type == INPUT_MBUTTONUP)
            return true;
        // A press to come: up until then; a key's repeat: held all along.
        return e.type == INPUT_KEYDOWN && (e.flags & HGEINP_REPEAT);
    }
    return held_[key];
}

const char* HGE_Impl::Input_GetKeyName(int key) { return key >= 0 && key < 256 ? KeyNameOf(key) : "?"; }

bool HGE_Impl::Input_GetEvent(hgeInputEvent* event)
{
    if (queueHead_ >= queue_.size())
        return false;
    if (event)
        *event = queue_[queueHead_];
    ++queueHead_;
    if (queueHead_ >= queue_.size()) {
        queue_.clear();  // keeps its capacity: no allocation in later frames
        queueHead_ = 0;
        lastKeyDownRecord_ = -1;
    }
    return true;
}

void HGE_Impl::Input_SetCursor(HCURSOR cursor)
{
    cursor_ = cursor;
    UpdateCursor();
}

void HGE_Impl::Input_Init()
{
    display_->GetMouse(&xPos_, &yPos_);
    for (unsigned char& k : keyz_)
        k = 0;
    for (bool& h : held_)
        h = false;
    pointerInClient_ = display_->IsMouseOver();
    mouseOver_ = true;
}

void HGE_Impl::ClearQueue()
{
    for (unsigned char& k : keyz_)
        k = 0;
    queue_.clear();
    queueHead_ = 0;
    lastKeyDownRecord_ = -1;
    vKey_ = 0;
    char_ = 0;
    zPos_ = 0;
}

void HGE_Impl::UpdateMouse()
{
    mouseOver_ = captured_ || (hwnd_ && pointerInClient_);
}

void HGE_Impl::UpdateCursor()
{
    bool show = cursor_ != nullptr && !(active_ && hideMouse_ && mouseOver_);
    if (show != cursorShown_) {
        display_->ShowCursor(show);
        cursorShown_ = show;
    }
}

void HGE_Impl::BuildEvent(int type, int key, int scan, int flags, int x, int y, int mods)
{
    (void)scan;
    hgeInputEvent e{};
    e.type = type;
    e.key = key;
    switch (type) {
    case INPUT_KEYDOWN:
        if (!(flags & HGEINP_REPEAT) && key >= 0 && key < 256)
            keyz_[key] |= 1;
        if (key >= 0 && key < 256)
            held_[key] = true;
        e.chr = hgeUsLayoutChar(key, mods);
        break;
    case INPUT_KEYUP:
        if (key >= 0 && key < 256) {
            keyz_[key] |= 2;
            held_[key] = false;
        }
        e.chr = hgeUsLayoutChar(key, mods);
        break;
    case INPUT_MOUSEWHEEL:
        e.key = 0;
        e.wheel = key;
        break;
    case INPUT_MBUTTONDOWN:
        if (x != -1)
            pointerInClient_ = x >= 0 && y >= 0 && x < screenWidth_ && y < screenHeight_;
        keyz_[key & 0xFF] |= 1;
        held_[key & 0xFF] = true;
        display_->CaptureMouse(true);
        captured_ = true;
        break;
    case INPUT_MBUTTONUP:
        keyz_[key & 0xFF] |= 2;
        held_[key & 0xFF] = false;
        display_->CaptureMouse(false);
        if (hideMouse_)
            Input_SetMousePos(xPos_, yPos_);
        x = static_cast<int>(xPos_);
        y = static_cast<int>(yPos_);
        captured_ = false;
        break;
    default:
        break;
    }
    e.flags = flags | (mods & (HGEINP_SHIFT | HGEINP_CTRL | HGEINP_ALT | HGEINP_CAPSLOCK | HGEINP_SCROLLLOCK |
                               HGEINP_NUMLOCK));
    // Presses and the wheel happen where the pointer is: a record carries the
    // pointer as the moves before it left it.
    if (type == INPUT_MBUTTONDOWN || type == INPUT_MOUSEWHEEL)
        x = y = -1;
    if (x == -1) {
        e.x = xPos_;
        e.y = yPos_;
    } else {
        if (type == INPUT_MOUSEMOVE)
            pointerInClient_ = x >= 0 && y >= 0 && x < screenWidth_ && y < screenHeight_;
        if (x < 0) x = 0;
        if (y < 0) y = 0;
        if (x >= screenWidth_) x = screenWidth_ - 1;
        if (y >= screenHeight_) y = screenHeight_ - 1;
        e.x = static_cast<float>(x);
        e.y = static_cast<float>(y);
    }
    queue_.push_back(e);
    lastKeyDownRecord_ = type == INPUT_KEYDOWN ? static_cast<long>(queue_.size() - 1) : -1;

    if (type == INPUT_KEYDOWN || type == INPUT_MBUTTONDOWN) {
        vKey_ = e.key;
        char_ = e.chr;
    } else if (type == INPUT_MOUSEMOVE) {
        xPos_ = e.x;
        yPos_ = e.y;
    } else if (type == INPUT_MOUSEWHEEL) {
        zPos_ += e.wheel;
    }
}

void HGE_Impl::FocusChange(bool active)
{
    active_ = active;
    hgeCallback cb = active ? procFocusGainFunc_ : procFocusLostFunc_;
    if (cb)
        cb();
}

bool HGE_Impl::Window_Toggle()
{
    returnToFullscreenTime_ = -1.0f;
    tempWindowed_ = false;
    if (procWindowChangeQueryFunc_ && !procWindowChangeQueryFunc_())
        return false;
    System_SetStateBool(HGE_WINDOWED, !windowed_);
    if (procWindowChangedFunc_)
        procWindowChangedFunc_();
    return true;
}

int HGE_Impl::WindowProc(const PlatformEvent& ev)
{
    switch (ev.kind) {
    case PlatformEvent::KeyDown: {
        if (ev.vk <= 0 || ev.vk > 255)
            return 0;
        if (ev.mods & HGEINP_ALT) {
            // What Windows delivers as a system key.
            if (ev.vk == HGEK_F4) {
                PlatformEvent close;
                close.kind = PlatformEvent::CloseRequest;
                return WindowProc(close);
            }
            if (ev.vk == HGEK_ENTER)
                return Window_Toggle() ? 1 : 0;
            if (ev.vk == HGEK_TAB)
                return 0;
        } else if (ev.vk == HGEK_LWIN || ev.vk == HGEK_RWIN) {
            return 0;
        }
        BuildEvent(INPUT_KEYDOWN, ev.vk, ev.scancode, ev.repeat ? HGEINP_REPEAT : 0, -1, -1, ev.mods);
        hgeInputEvent& record = queue_.back();
        if (ev.typesText && record.chr >= 0x20) {
            // The layout's text event says what this key typed; a key that sends
            // none (a dead key) typed nothing, whatever the US layout would say.
            record.chr = 0;
            char_ = 0;
        }
        return 0;
    }
    case PlatformEvent::KeyUp:
        if (ev.vk <= 0 || ev.vk > 255)
            return 0;
        BuildEvent(INPUT_KEYUP, ev.vk, ev.scancode, 0, -1, -1, ev.mods);
        return 0;
    case PlatformEvent::TextInput: {
        // What the layout typed (any layout, a composed dead key, an input
        // method's commit) becomes the character of the key-down just before it,
        // and the frame's typed character even when no key-down is pending. A
        // record holds one character: longer text is not taken.
        const char16_t c = ph::singleTypedCharacter(ev.text);
        if (c == 0)
            return 0;
        if (lastKeyDownRecord_ >= 0) {
            hgeInputEvent& record = queue_[static_cast<size_t>(lastKeyDownRecord_)];
            if (record.chr != 0 && record.chr < 0x20)
                return 0;  // a control key types no text: this belongs to something else
            record.chr = c;
        } else {
            // Typed with no key of its own: a key-down of key 0 carries it to
            // whatever takes typing, in its place among the other records.
            hgeInputEvent record{};
            record.type = INPUT_KEYDOWN;
            record.chr = c;
            record.x = xPos_;
            record.y = yPos_;
            queue_.push_back(record);
        }
        char_ = c;
        return 0;
    }
    case PlatformEvent::MouseMove: {
        int x = ToPixel(ev.x), y = ToPixel(ev.y);
        if (x == lastMoveX_ && y == lastMoveY_)
            return 0;
        lastMoveX_ = x;
        lastMoveY_ = y;
        BuildEvent(INPUT_MOUSEMOVE, 0, 0, 0, x, y, ev.mods);
        return 0;
    }
    case PlatformEvent::ButtonDown:
        if (ev.button != 1 && ev.button != 2 && ev.button != 4)
            return 0;
        // Windows reports every second click of a quick series as a double click.
        BuildEvent(INPUT_MBUTTONDOWN, ev.button, 0, (ev.clicks % 2 == 0) ? HGEINP_REPEAT : 0, ToPixel(ev.x),
                   ToPixel(ev.y), ev.mods);
        return 0;
    case PlatformEvent::ButtonUp:
        if (ev.button != 1 && ev.button != 2 && ev.button != 4)
            return 0;
        BuildEvent(INPUT_MBUTTONUP, ev.button, 0, 0, ToPixel(ev.x), ToPixel(ev.y), ev.mods);
        return 0;
    case PlatformEvent::Wheel:
        BuildEvent(INPUT_MOUSEWHEEL, ev.wheelDelta / 120, 0, 0, ToPixel(ev.x), ToPixel(ev.y), ev.mods);
        return 0;
    case PlatformEvent::PointerLeft:
        pointerInClient_ = false;
        return 0;
    case PlatformEvent::Activate: {
        bool activating = ev.active;
        // Whatever is released while another window has the keyboard never
        // reaches this procedure.
        if (!activating)
            for (bool& h : held_)
                h = false;
        if (deviceCreated_ && activating != active_)
            FocusChange(activating);
        if (activating && tempWindowed_ && windowed_) {
            returnToFullscreenTime_ = Timer_GetTime() + 1.0f;
        } else if (!activating && tempWindowed_ && windowed_ && returnToFullscreenTime_ > 0) {
            display_->MinimizeWindow();
            returnToFullscreenTime_ = -1.0f;
        } else {
            returnToFullscreenTime_ = -1.0f;
        }
        return 0;
    }
    case PlatformEvent::CloseRequest:
        if (closeQuery_ && !closeQuery_())
            return 0;
        active_ = false;
        // The window goes out of sight now and is destroyed at shut-down, while the
        // device it carries may still free textures.
        display_->HideWindow();
        quitPosted_ = true;
        return 0;
    case PlatformEvent::Expose:
        // Shows the last finished frame again instead of running scene code from the
        // pump. A frame drawn straight into the window is gone after its swap: the
        // next frame repaints it.
        if (deviceCreated_ && windowed_ && !vertArray_ && !curTarget_ && !backend_->DrawsToWindow()) {
            int dw = 0, dh = 0;
            display_->DrawableSize(&dw, &dh);
            backend_->Present(dw, dh);
            display_->SwapBuffers();
        }
        return 0;
    default:
        return 0;
    }
}
