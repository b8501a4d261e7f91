/*
 * Plays window-system records against a small picture of the screens, the console and the pointer,
 * so that its state can be compared with the engine's. Apply sends each record on: pointer records
 * find their target through Hover and HitAt, then press, release or drag, while key records go to
 * the console when it shows and otherwise to the top screen. Clicks, keys and drags meet in Act,
 * which counts the action and changes the stack of screens. Reset must come first, since key
 * handling reads the top of the stack unchecked.
 */
#include "model/InputModel.h"

#include "foundation/StringUtils.h"

#include <algorithm>
#include <cstring>

namespace inputmodel {
namespace {

// The SplitMix64 step: neighbouring inputs give unrelated bits, so one result can be cut into
// several choices. The unsigned arithmetic is meant to wrap.
uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// What a field takes: ASCII letters and digits, the letters of Latin-1 and
// Latin Extended-A (times and divide are none), and the separators when
// allowed.
bool FieldTakes(int c, bool separators)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    if (c >= 0xC0 && c <= 0x17F)
        return c != 0xD7 && c != 0xF7;
    // The lower bound matters because strchr also finds the terminating zero; the upper one
    // because strchr narrows to char, where 0x228 would pass as 0x28, the opening parenthesis.
    return separators && c > 0 && c < 0x80 && std::strchr("()-[]_ .", c) != nullptr;
}

// The picture of a button placed by its centre, 0 <= local < size.
bool OnPicture(float x, float y, float centreX)
{
    const float lx = x - (centreX - kButtonW * 0.5f), ly = y - (kButtonY - kButtonH * 0.5f);
    return lx >= 0 && ly >= 0 && lx < kButtonW && ly < kButtonH;
}

// A 0 x 0 box with its edges included holds exactly one point. Exact comparison works because
// moves give whole coordinates and the corners are whole too, such as 270 - 20 = 250 and 20 - 10 =
// 10.
bool OnCaption(float x, float y, float centreX)
{
    return x == centreX - kButtonW * 0.5f && y == kButtonY - kButtonH * 0.5f;
}

}  // namespace

Params ParamsOf(uint64_t seed, int id)
{
    // Each choice below reads its own bits of r, so the same seed and id give the same screen
    // every time, and a new choice should take unused bits to leave the others as they are.
    const uint64_t r = Mix(seed * 1000003ull + static_cast<uint64_t>(id));
    static const int kLimits[] = {-1, -1, 3, 8};
    Params p;
    p.maxLength = kLimits[r % 4];
    p.separators = (r >> 8) % 2 == 0;
    p.items = static_cast<int>((r >> 16) % 6);
    // At most 5 lines, or 50: the inner list is 80 high and its view 30, so the largest scroll
    // just brings the last item to the view's bottom.
    p.scroll = static_cast<float>((r >> 24) % 6) * kLineHeight;
    p.continuous = (r >> 32) % 2 == 0;
    // With 120 the bar and the slider, at y 150, lie below the backdrop; HitAt still finds them
    // because it tries the controls first.
    p.covers = (r >> 40) % 2 == 0 ? 120.0f : static_cast<float>(kHeight);
    p.dx = (r >> 48) % 2 == 0 ? 0.0f : 20.0f;
    return p;
}

std::string Input::Describe() const
{
    // Indexed by Input::Kind, so the order must follow that enum.
    static const char* const kNames[] = {"move", "down", "up", "right down", "right up", "wheel", "keydown", "keyup", "text"};
    std::string s = kNames[kind];
    if (kind == Move)
        s += " " + std::to_string(x) + " " + std::to_string(y);
    if (kind == KeyDown || kind == KeyUp)
        s += " " + std::to_string(key) + (mods ? " mods " + std::to_string(mods) : "") + (repeat ? " repeat" : "") +
             (typesText ? " typing \"" + text + "\"" : "");
    if (kind == Text)
        s += " \"" + text + "\"";
    if (kind == Wheel)
        s += " " + std::to_string(wheel);
    return s;
}

void Model::Reset(float pointerX, float pointerY)
{
    // A screen's id is its index here. Entries are never erased, even after a pop, so ids stay
    // valid and the logs of screens that left can still be read.
    screens_.assign(2, ScreenState());
    for (int id : {0, 1}) {
        screens_[static_cast<size_t>(id)].id = id;
        screens_[static_cast<size_t>(id)].params = ParamsOf(seed_, id);
    }
    screens_[0].status = ScreenState::Covered;
    stack_ = {0, 1};
    consoleVisible_ = false;
    consolePaused_ = true;
    consoleLine_.clear();
    px_ = pointerX;
    py_ = pointerY;
    hovered_ = Target();
    dragged_ = -1;
}

ScreenState* Model::Top()
{
    return stack_.empty() ? nullptr : &screens_[static_cast<size_t>(stack_.back())];
}

// The first match wins, so the order counts: a caption's pixel also lies on its button's picture
// and must be tried before it, and the backdrop comes after every control.
Model::Target Model::HitAt(float x, float y) const
{
    Target t;
    if (stack_.empty())
        return t;
    // Only the top screen runs: covered and leaving screens are not looked at.
    t.screen = stack_.back();
    const ScreenState& s = screens_[static_cast<size_t>(t.screen)];
    const Params& p = s.params;
    const Box list = Placed({kList.x, kList.y, kList.w, p.items ? kLineHeight * static_cast<float>(p.items) : 1.0f}, p);
    const Box view = Placed(kView, p);
    const Box inner{view.x, view.y - p.scroll, view.w, kLineHeight * kInnerItems};
    if (Placed(kField, p).Contains(x, y))
        t.part = Part::Field;
    else if (Placed(kToggle, p).Contains(x, y))
        t.part = Part::Toggle;
    else if (OnCaption(x, y, kPushX + p.dx))
        t.part = Part::PushCaption;
    else if (OnPicture(x, y, kPushX + p.dx))
        t.part = Part::Push;
    else if (OnCaption(x, y, kPopX + p.dx))
        t.part = Part::PopCaption;
    else if (OnPicture(x, y, kPopX + p.dx))
        t.part = Part::Pop;
    else if (list.Contains(x, y))
        t.part = Part::List;
    else if (view.Contains(x, y) && inner.Contains(x, y))  // the list within the view's clip
        t.part = Part::Inner;
    else if (view.Contains(x, y))
        t.part = Part::View;
    else if (Placed(kBar, p).Contains(x, y))
        t.part = Part::Bar;
    else if (Placed(kSlider, p).Contains(x, y))
        t.part = Part::Slider;
    else if (y <= p.covers)
        t.part = Part::Screen;  // its backdrop
    else
        t = Target();  // the screens beneath are covered: nobody
    return t;
}

void Model::Hover()
{
    const Target t = HitAt(px_, py_);
    // The same part keeps its press, so a pointer may wander within a control between press and
    // release; going out and back in loses the click.
    if (t == hovered_)
        return;
    // Leaving a control cancels its press.
    if (hovered_.screen >= 0)
        screens_[static_cast<size_t>(hovered_.screen)].pressed[hovered_.part] = false;
    hovered_ = t;
}

void Model::FrameStart()
{
    // During a drag the hovered part stays as it was, whatever the pointer crosses.
    if (!Dragging())
        Hover();
}

// Needs a hovered screen; callers check for one, or for Part::Screen, which implies it.
void Model::Note(const std::string& what)
{
    screens_[static_cast<size_t>(hovered_.screen)].log.push_back(what + " " + std::to_string(static_cast<int>(px_)) +
                                                                  " " + std::to_string(static_cast<int>(py_)));
}

void Model::Act(ScreenState& state, const std::string& action)
{
    const int id = state.id;  // the list of screens may grow
    // Counted even when nothing follows: a push with 4 screens stacked or a pop of the last one
    // still adds one.
    ++state.actions[action];
    if (action == "toggle") {
        state.fieldEnabled = !state.fieldEnabled;
        state.listEnabled = !state.listEnabled;
    } else if (action == "push" && stack_.size() < static_cast<size_t>(kMaxScreens)) {
        screens_[static_cast<size_t>(stack_.back())].status = ScreenState::Covered;
        ScreenState pushed;
        pushed.id = static_cast<int>(screens_.size());
        pushed.params = ParamsOf(seed_, pushed.id);
        stack_.push_back(pushed.id);
        // This may move every ScreenState, so `state` and any other reference into the list must
        // not be used afterwards.
        screens_.push_back(pushed);
    } else if (action == "pop" && stack_.size() > 1) {
        screens_[static_cast<size_t>(id)].status = ScreenState::Leaving;
        for (size_t i = 0; i < stack_.size(); ++i)
            if (stack_[i] == id) {
                stack_.erase(stack_.begin() + static_cast<long>(i));
                break;
            }
        screens_[static_cast<size_t>(stack_.back())].status = ScreenState::Running;
    }
}

int Model::ItemAt(const ScreenState& s, Part part) const
{
    const Params& p = s.params;
    float top = kList.y;
    int items = p.items;
    Box area = Placed({kList.x, kList.y, kList.w, items ? kLineHeight * static_cast<float>(items) : 1.0f}, p);
    if (part == Part::Inner) {
        const Box view = Placed(kView, p);
        top = view.y - p.scroll;
        items = kInnerItems;
        const float bottom = top + kLineHeight * kInnerItems;
        // Only the part of the inner list inside the view can be hit, so items scrolled out of
        // sight are never chosen.
        area = Box{view.x, std::max(top, view.y), view.w, std::min(bottom, view.y + view.h) - std::max(top, view.y)};
    }
    if (!area.Contains(px_, py_))
        return -1;
    const float line = (py_ - top) / kLineHeight;
    if (!(line >= 0.0f) || line >= static_cast<float>(items))
        return -1;
    return static_cast<int>(line);
}

void Model::LeftDown()
{
    if (hovered_.screen < 0)
        return;
    ScreenState& s = screens_[static_cast<size_t>(hovered_.screen)];
    if (hovered_.part == Part::Screen) {
        Note("ld");
    } else if (hovered_.part == Part::Slider) {
        dragged_ = s.id;
        Drag(false);  // the drag follows the pointer at once
    } else {
        // Only remembered here; the action waits for a release on the same part.
        s.pressed[hovered_.part] = true;
    }
}

void Model::LeftUp()
{
    if (hovered_.screen < 0)
        return;
    const int id = hovered_.screen;
    const Part part = hovered_.part;
    ScreenState& s = screens_[static_cast<size_t>(id)];
    // Read before it is cleared, so one press gives at most one click. The backdrop needs no press
    // and hears each release.
    const bool pressed = s.pressed[part];
    s.pressed[part] = false;
    if (part == Part::Screen)
        Note("lu");
    else if (!pressed)
        return;
    if (part == Part::Field && s.fieldEnabled)
        Act(s, "field");
    else if (part == Part::Toggle)
        Act(s, "toggle");
    else if (part == Part::Push)
        Act(s, "push");
    else if (part == Part::Pop)
        Act(s, "pop");
    else if ((part == Part::List && s.listEnabled) || part == Part::Inner) {
        const int item = ItemAt(s, part);
        if (item >= 0) {
            (part == Part::List ? s.listSelected : s.innerSelected) = item;
            // The selection is stored before the action runs, and `s` is not touched after it.
            Act(s, part == Part::List ? "list" : "inner");
        }
    }
}

void Model::Drag(bool end)
{
    ScreenState& s = screens_[static_cast<size_t>(dragged_)];
    // A slider whose screen was covered or left hears no more of its drag.
    const bool running = s.status == ScreenState::Running;
    if (end) {
        // The drag ends even if its screen no longer runs; otherwise later moves would still go to
        // the slider.
        dragged_ = -1;
        if (running)
            Act(s, "slider");
        return;
    }
    if (!running)
        return;
    const float k = static_cast<float>(kKnob);
    const Box slider = Placed(kSlider, s.params);
    // The knob's centre follows the pointer over the slider's width less one knob: with dx 0, x
    // 225 gives (75 - 5) / 140 = 0.5. Positions beyond either end are clamped below.
    float value = ((px_ - slider.x) - k * 0.5f) / (slider.w - k);
    s.value = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
    if (s.params.continuous)
        Act(s, "slider");
}

void Model::Type(ScreenState& s, int chr)
{
    if (chr == 8) {
        if (!s.text.empty())
            ph::eraseLastUtf8Character(s.text);
    } else if (chr == 13) {
        Act(s, "field");
    } else if (chr != 27 && chr != 0 && FieldTakes(chr, s.params.separators)) {
        std::string longer = s.text;
        ph::appendUtf8(longer, static_cast<char16_t>(chr));
        // The limit counts UTF-8 bytes, not letters: with a limit of 3, "ab" takes another ASCII
        // letter but refuses an accented one of two bytes. The text is built in a copy so that a
        // refusal changes nothing.
        if (s.params.maxLength < 0 || longer.size() <= static_cast<size_t>(s.params.maxLength))
            s.text = longer;
    }
}

void Model::Console(const Input& in)
{
    const int key = in.kind == Input::Text ? 0 : in.key;
    if (key == 8 && !consoleLine_.empty())
        consoleLine_.pop_back();
    const int c = in.chr;
    // Printable ASCII without the backquote and the tilde. A console key that types some other
    // character on its layout is therefore added to the line and does not hide the console.
    if (c == 0x20 || (c >= 0x21 && c <= 0x7D && c != 0x60)) {
        consoleLine_ += static_cast<char>(c);
        return;
    }
    // Declined: the application's own key, which hides the console.
    if (key == kConsoleKey)
        consoleVisible_ = false;
}

void Model::Key(const Input& in)
{
    if (consoleVisible_) {
        Console(in);
        return;
    }
    const int key = in.kind == Input::Text ? 0 : in.key;
    // The controls of the screen on top, in their order; a key's repeat acts
    // on no key equivalent.
    const int id = stack_.back();
    // Looked up anew at each use, because a push may move the screens; the id stays that of the
    // screen on top when the key arrived.
    auto state = [&]() -> ScreenState& { return screens_[static_cast<size_t>(id)]; };
    if (state().fieldEnabled)
        Type(state(), in.chr);
    const bool press = !in.repeat && key != 0;
    if (press && key == kToggleKey)
        Act(state(), "toggle");
    if (press && key == kPushKey)
        Act(state(), "push");
    if (press && key == kPopKey)
        Act(state(), "pop");
    if (key == 0)
        return;  // typing only
    // Then the screen on top now, and the application after it.
    Top()->log.push_back("kd " + std::to_string(key));
    // The line is cleared only at the first opening after Reset; later openings show what was left
    // in it.
    if (key == kConsoleKey) {
        consoleVisible_ = true;
        if (consolePaused_) {
            consolePaused_ = false;
            consoleLine_.clear();
        }
    }
}

void Model::Apply(const Input& in)
{
    switch (in.kind) {
    case Input::Move:
        px_ = static_cast<float>(in.x);
        py_ = static_cast<float>(in.y);
        if (Dragging())
            Drag(false);
        else
            Hover();
        break;
    case Input::Down:
        // Keys may have changed the stack since the last move, so the target is found again before
        // the press.
        Hover();
        LeftDown();
        break;
    case Input::Up:
        if (Dragging()) {
            Drag(true);
        } else {
            // If a key pushed a screen between press and release, this finds a new target and
            // cancels the old press, so no click follows.
            Hover();
            LeftUp();
        }
        break;
    case Input::RightDown:
    case Input::RightUp:
    case Input::Wheel:
        if (Dragging())
            break;  // the drag has the mouse
        Hover();
        if (hovered_.part == Part::Screen)
            Note(in.kind == Input::Wheel ? "wh " + std::to_string(in.wheel) : in.kind == Input::RightDown ? "rd" : "ru");
        break;
    case Input::KeyDown:
    case Input::Text:
        Key(in);
        break;
    case Input::KeyUp:
        // Judged by the console's state now, not at the key-down: the release of the key that
        // opened it goes unheard, while that of the key that hid it is logged.
        if (!consoleVisible_)
            Top()->log.push_back("ku " + std::to_string(in.key));
        break;
    }
}

}  // namespace inputmodel
