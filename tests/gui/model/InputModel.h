#pragma once
// What a player expects of the GUI's input, as a small model: the screens of
// the randomized input test (one control of every kind each, at fixed places),
// the console, the pointer and what is pressed, and for each window-system
// record the state it leaves: what each field holds, what each list has
// selected, where each slider stands, how often each action ran and what each
// screen itself heard. The engine's test runs the same records and compares.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace inputmodel {

// The window, in design pixels, and where each screen holds its controls.
constexpr int kWidth = 400, kHeight = 300;
constexpr int kMaxScreens = 4;  // the push action refuses more
constexpr int kPushKey = 112, kPopKey = 113, kToggleKey = 114, kConsoleKey = 192;  // F1, F2, F3, backquote

struct Box {
    float x, y, w, h;
    // Edges included, as the controls' rectangles.
    bool Contains(float px, float py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
};
constexpr Box kField{10, 10, 150, 20};   // an editable text field; its action on Enter and clicks
constexpr Box kToggle{170, 10, 60, 20};  // a text field whose action flips the field's and the list's enabled state
constexpr Box kList{10, 50, 100, 0};     // a list of 0 to 5 items (1 high when empty)
constexpr Box kView{150, 50, 100, 30};   // a scroll view holding a list of kInnerItems items
constexpr Box kBar{10, 150, 100, 10};    // a progress bar
constexpr Box kSlider{150, 150, 150, 10};
// Two buttons of 40 x 20 pictures, placed by their centres: one pushes a
// screen, one leaves this one. Their captions are 0 x 0 text fields at the
// picture's top-left corner, which take that one pixel.
constexpr float kPushX = 270, kPopX = 340, kButtonY = 20, kButtonW = 40, kButtonH = 20;
constexpr float kLineHeight = 10;
constexpr int kInnerItems = 8;
constexpr int kKnob = 10;

// What a screen is made with, the same for the engine and the model.
struct Params {
    int maxLength;  // of the field; -1 for none
    bool separators;
    int items;      // of the list
    float scroll;   // of the scroll view, a whole number of lines
    bool continuous;
    float covers;   // how far down its backdrop (which the screen hears) reaches; below, nothing is hit
    float dx;       // how far right every control stands, so that screens beneath show their edges
};
Params ParamsOf(uint64_t seed, int id);
// A control's place on a screen made with `p`.
inline Box Placed(const Box& b, const Params& p) { return Box{b.x + p.dx, b.y, b.w, b.h}; }

// One record as the window system delivers it.
struct Input {
    enum Kind { Move, Down, Up, RightDown, RightUp, Wheel, KeyDown, KeyUp, Text };
    Kind kind = Move;
    int x = 0, y = 0;  // a move's position
    int key = 0, mods = 0;
    bool repeat = false;
    bool typesText = false;  // a key whose character comes as text (`text`, or none)
    std::string text;        // UTF-8: after a key that types text, or alone
    int chr = 0;             // the character the key types, as the player means it
    int wheel = 0;
    std::string Describe() const;
};

// A part of a screen under the pointer.
enum class Part { None, Screen, Field, Toggle, Push, PushCaption, Pop, PopCaption, List, View, Inner, Bar, Slider };

struct ScreenState {
    int id = 0;
    Params params{};
    enum Status { Running, Covered, Leaving } status = Running;
    std::string text;
    bool fieldEnabled = true, listEnabled = true;
    int listSelected = -1, innerSelected = -1;
    float value = 0;
    std::map<std::string, int> actions;  // field, toggle, push, pop, list, inner, slider
    std::vector<std::string> log;        // what the screen itself heard
    std::map<Part, bool> pressed;
};

class Model {
public:
    explicit Model(uint64_t seed) : seed_(seed) {}

    // Two screens, 1 pushed over 0, and the pointer where the application has it.
    void Reset(float pointerX, float pointerY);
    // The frame's update: what is under the pointer is found again.
    void FrameStart();
    // One record, as the application handles it.
    void Apply(const Input& in);

    const std::vector<ScreenState>& Screens() const { return screens_; }
    const std::vector<int>& Stack() const { return stack_; }
    bool ConsoleVisible() const { return consoleVisible_; }
    const std::string& ConsoleLine() const { return consoleLine_; }
    float PointerX() const { return px_; }
    float PointerY() const { return py_; }
    bool Dragging() const { return dragged_ >= 0; }
    const Params& TopParams() const { return screens_[static_cast<size_t>(stack_.back())].params; }

private:
    struct Target {
        int screen = -1;
        Part part = Part::None;
        bool operator==(const Target& o) const { return screen == o.screen && part == o.part; }
        bool operator!=(const Target& o) const { return !(*this == o); }
    };
    Target HitAt(float x, float y) const;
    void Hover();
    void Pointer(const Input& in);
    void LeftDown();
    void LeftUp();
    void Key(const Input& in);
    void Console(const Input& in);
    void Type(ScreenState& s, int chr);
    void Act(ScreenState& s, const std::string& action);
    void Drag(bool end);
    int ItemAt(const ScreenState& s, Part list) const;
    ScreenState* Top();
    void Note(const std::string& what);

    uint64_t seed_;
    std::vector<ScreenState> screens_;
    std::vector<int> stack_;
    bool consoleVisible_ = false, consolePaused_ = true;
    std::string consoleLine_;
    float px_ = 0, py_ = 0;
    Target hovered_;
    int dragged_ = -1;  // the screen whose slider is dragged
};

}  // namespace inputmodel
