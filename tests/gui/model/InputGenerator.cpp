#include "model/InputGenerator.h"

#include <iterator>

namespace inputmodel {
namespace {

constexpr int kShift = 1;  // the modifier flag of a held Shift

struct KeyKind {
    int key;
    bool typesText;
    const char* text;
    int chr;
};

// Keys other than letters and digits, with what they type on a US layout or,
// for the last three, on another: a Y that types z, a 2 that types e acute,
// and a dead key that types nothing.
const KeyKind kOtherKeys[] = {
    {32, false, "", ' '},        {189, false, "", '-'},  {190, false, "", '.'},  {186, false, "", ';'},
    {8, false, "", 8},           {13, false, "", 13},    {27, false, "", 27},    {kPushKey, false, "", 0},
    {kPopKey, false, "", 0},     {kToggleKey, false, "", 0}, {16, false, "", 0}, {'Y', true, "z", 'z'},
    {'2', true, "\xc3\xa9", 0xE9}, {219, true, "", 0},
};

// Characters typed with no key of their own (an input method's commits).
const KeyKind kCommits[] = {
    {0, false, "\xc3\xa9", 0xE9}, {0, false, "\xc5\x82", 0x142}, {0, false, "\xc3\x9f", 0xDF},
    {0, false, "\xc3\x97", 0xD7}, {0, false, "\xe2\x82\xac", 0x20AC}, {0, false, "z", 'z'},
};

// Where the pointer goes most: on and around the controls of a screen.
const Box kTargets[] = {
    kField, kToggle, {kPushX - kButtonW / 2, kButtonY - kButtonH / 2, kButtonW, kButtonH},
    {kPopX - kButtonW / 2, kButtonY - kButtonH / 2, kButtonW, kButtonH},
    {kList.x, kList.y, kList.w, 5 * kLineHeight}, kView, kBar, kSlider,
};

}  // namespace

uint64_t Generator::Next()
{
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
}

void Generator::Emit(Model& model, const Input& in)
{
    model.Apply(in);
    frame_.push_back(in);
}

void Generator::MoveTo(Model& model, int x, int y)
{
    // A move to where the pointer is already is no record at all.
    if (x == static_cast<int>(model.PointerX()) && y == static_cast<int>(model.PointerY()))
        x = x + 1 < kWidth ? x + 1 : x - 1;
    Input in;
    in.kind = Input::Move;
    in.x = x;
    in.y = y;
    Emit(model, in);
}

void Generator::PickPoint(const Model& model, int* x, int* y)
{
    const Params& p = model.TopParams();
    const int r = Below(100);
    if (r < 6) {
        // A button's top-left corner, which its caption takes.
        *x = static_cast<int>((r % 2 ? kPushX : kPopX) + p.dx - kButtonW / 2);
        *y = static_cast<int>(kButtonY - kButtonH / 2);
        return;
    }
    if (r < 70) {
        const Box b = Placed(kTargets[Below(static_cast<int>(sizeof kTargets / sizeof kTargets[0]))], p);
        *x = static_cast<int>(b.x) - 2 + Below(static_cast<int>(b.w) + 5);
        *y = static_cast<int>(b.y) - 2 + Below(static_cast<int>(b.h) + 5);
    } else {
        *x = Below(kWidth);
        *y = Below(kHeight);
    }
    *x = *x < 0 ? 0 : *x >= kWidth ? kWidth - 1 : *x;
    *y = *y < 0 ? 0 : *y >= kHeight ? kHeight - 1 : *y;
}

void Generator::Mouse(Model& model)
{
    const Params& p = model.TopParams();
    int x = 0, y = 0;
    PickPoint(model, &x, &y);
    Input in;
    const int r = Below(100);
    if (r < 20) {
        MoveTo(model, x, y);
    } else if (r < 45 && !leftHeld_) {
        // A click, or a press that a later frame releases.
        if (Below(5) != 0)
            MoveTo(model, x, y);
        in.kind = Input::Down;
        Emit(model, in);
        leftHeld_ = true;
        if (Below(10) < 7) {
            in.kind = Input::Up;
            Emit(model, in);
            leftHeld_ = false;
        }
    } else if (r < 45) {
        if (Below(2) == 0)
            MoveTo(model, x, y);
        in.kind = Input::Up;
        Emit(model, in);
        leftHeld_ = false;
    } else if (r < 65) {
        // A drag along the slider: pressed on it, moved, released now or
        // in a later frame.
        const Box slider = Placed(kSlider, p);
        auto along = [&] {
            MoveTo(model, static_cast<int>(slider.x) - 10 + Below(static_cast<int>(slider.w) + 20),
                   static_cast<int>(slider.y) + Below(static_cast<int>(slider.h) + 1));
        };
        if (!leftHeld_) {
            along();
            in.kind = Input::Down;
            Emit(model, in);
            leftHeld_ = true;
        }
        for (int i = Below(3); i > 0; --i)
            along();
        if (Below(3) == 0) {
            in.kind = Input::Up;
            Emit(model, in);
            leftHeld_ = false;
        }
    } else if (r < 75 && !leftHeld_) {
        // A click on the border between two lines of a list, or below the last.
        const bool inner = Below(2) == 0;
        const Box box = Placed(inner ? kView : kList, p);
        const float top = inner ? box.y - p.scroll : box.y;
        const int lines = inner ? kInnerItems : p.items;
        MoveTo(model, static_cast<int>(box.x) + Below(static_cast<int>(box.w) + 1),
               static_cast<int>(top + kLineHeight * static_cast<float>(Below(lines + 1))));
        in.kind = Input::Down;
        Emit(model, in);
        in.kind = Input::Up;
        Emit(model, in);
    } else if (r < 88) {
        if (!rightHeld_ && Below(2) == 0)
            MoveTo(model, x, y);
        in.kind = rightHeld_ ? Input::RightUp : Input::RightDown;
        Emit(model, in);
        rightHeld_ = !rightHeld_;
        if (rightHeld_ && Below(2) == 0) {
            in.kind = Input::RightUp;
            Emit(model, in);
            rightHeld_ = false;
        }
    } else {
        in.kind = Input::Wheel;
        in.wheel = Below(2) ? 1 : -1;
        Emit(model, in);
    }
}

void Generator::AddKey(Model& model)
{
    if (!heldKeys_.empty() && Below(100) < 20) {
        auto it = heldKeys_.begin();
        std::advance(it, Below(static_cast<int>(heldKeys_.size())));
        Input in = it->second;
        if (Below(2) == 0) {
            in.repeat = true;
            Emit(model, in);
        } else {
            in.kind = Input::KeyUp;
            Emit(model, in);
            heldKeys_.erase(it);
        }
        return;
    }
    Input in;
    in.kind = Input::KeyDown;
    const int r = Below(100);
    if (r < 45) {
        const int letter = Below(26);
        in.key = 'A' + letter;
        in.mods = Below(3) == 0 ? kShift : 0;
        in.chr = (in.mods ? 'A' : 'a') + letter;
    } else if (r < 55) {
        in.key = '0' + Below(10);
        in.chr = in.key;
    } else if (r < 67) {
        // The screens' key equivalents: push, leave, toggle.
        in.key = kPushKey + Below(3);
    } else {
        const KeyKind& k = kOtherKeys[Below(static_cast<int>(sizeof kOtherKeys / sizeof kOtherKeys[0]))];
        if (k.key == 13 && model.ConsoleVisible())
            return;  // Enter at the prompt runs a command: scripts, not input
        in.key = k.key;
        in.typesText = k.typesText;
        in.text = k.text;
        in.chr = k.chr;
    }
    auto held = heldKeys_.find(in.key);
    if (held != heldKeys_.end()) {
        in = held->second;
        in.repeat = true;
        Emit(model, in);
        return;
    }
    Emit(model, in);
    if (Below(10) < 8 || in.key == 13) {  // a held Enter would repeat at the prompt
        Input up = in;
        up.kind = Input::KeyUp;
        Emit(model, up);
    } else {
        heldKeys_[in.key] = in;
    }
}

std::vector<Input> Generator::Frame(Model& model, bool last)
{
    frame_.clear();
    const int count = Below(10) < 2 ? 0 : 1 + Below(4);
    for (int i = 0; i < count; ++i) {
        const int r = Below(100);
        if (r < 45) {
            Mouse(model);
        } else if (r < 90) {
            AddKey(model);
        } else if (r < 95) {
            // Text right after a key-down would be that key's.
            if (!frame_.empty() && frame_.back().kind == Input::KeyDown)
                continue;
            const KeyKind& k = kCommits[Below(static_cast<int>(sizeof kCommits / sizeof kCommits[0]))];
            Input in;
            in.kind = Input::Text;
            in.text = k.text;
            in.chr = k.chr;
            Emit(model, in);
        } else {
            Input in;
            in.kind = Input::KeyDown;
            in.key = kConsoleKey;
            in.chr = '`';
            Emit(model, in);
            in.kind = Input::KeyUp;
            Emit(model, in);
        }
    }
    if (last) {
        for (auto& held : heldKeys_) {
            Input up = held.second;
            up.kind = Input::KeyUp;
            up.repeat = false;
            Emit(model, up);
        }
        heldKeys_.clear();
        Input in;
        if (leftHeld_) {
            in.kind = Input::Up;
            Emit(model, in);
            leftHeld_ = false;
        }
        if (rightHeld_) {
            in.kind = Input::RightUp;
            Emit(model, in);
            rightHeld_ = false;
        }
    }
    return frame_;
}

}  // namespace inputmodel
