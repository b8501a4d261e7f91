#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace scenediff {

// What a node of the random scene is made as: scene elements, the game's
// widgets (label, solid or textured panel, button with its caption label) and
// the engine's controls (button with its text-field captions, text field,
// progress bar, slider, list view).
enum class Kind : uint8_t {
    Plain,
    Sprite,
    Composite,
    Label,
    Panel,
    SimpleButton,
    Button,
    TextField,
    ProgressBar,
    Slider,
    ListView,
};
constexpr int kKindCount = 11;

// Every change the scene offers a script, the script's own references and
// pool, and the frame that brings the kept values up to date.
enum class Do : uint8_t {
    Make,                  // a: new id; kind; b: parent (-1 none); n: index; flag: kept; animation
    Position,              // a; x, y
    Angle,                 // a; x
    Scale,                 // a; x, y
    HotSpot,               // a; x, y
    Opacity,               // a; x
    Transparency,          // a; x
    IgnoresParentOpacity,  // a; flag
    IgnoresMouse,          // a; flag
    Visible,               // a; flag
    Paused,                // a; flag
    Z,                     // a; n
    Insert,                // b (parent); a (child); n: index
    Remove,                // b (parent); a (child)
    RemoveAll,             // a
    Link,                  // a; b: target (-1 unlinks)
    LinkWithoutOffset,     // a; b: target
    Detach,                // a
    Destroy,               // a
    Animation,             // a; animation (-1 none)
    BoundsOnly,            // a; flag
    Keep,                  // a: the script takes a reference
    Drop,                  // a: the script gives its reference up
    Drain,                 // the script's autorelease pool ends and a new one begins
    ReadOpacity,           // a: a script reads the global opacity between frames
    Text,                  // a; n: text (a label's, a caption's, a field's, a list's new item)
    Font,                  // a; n: font (a label's, a control's "Font name")
    FontSetting,           // a; n: which (label: scale, tracking, spacing, angle; control: "Font size"); x
    Alignment,             // a; n: horizontal, count: vertical (strings; a control takes the bits)
    Colors,                // a; seed: text and background colours (label), colour (panel)
    Picture,               // a; n: picture (-1 none): panel, button, bar and knob textures
    Bounds,                // a; x, y, w, h: a GUI element's bounds, a control's rectangle
    Suspended,             // a; flag: a game widget taken out of hit testing
    Enabled,               // a; flag
    Clip,                  // a; flag: clip on at x, y, w, h, else off
    Value,                 // a; x: a bar's or slider's value, a list's selected line
    Caption,               // a; flag: a game button's caption asked for (and shown or hidden)
    Frame,                 // n: frame id step; count: frames (the others step 1); x: dt; seed: hit points
};

// The steps that only the game's widgets and the engine's controls take.
inline bool ForWidgets(Do what)
{
    return what >= Do::Text && what <= Do::Caption;
}

// One recorded step. Nodes are named by the id given when they were made, so
// that a step whose node is missing (its making was cut from a reduced
// sequence, or it died) does nothing.
struct Op {
    Do what = Do::Frame;
    int a = -1;
    int b = -1;
    Kind kind = Kind::Plain;
    int animation = -1;
    int n = 0;
    int count = 1;
    bool flag = false;
    float x = 0, y = 0;
    float w = 0, h = 0;
    uint32_t seed = 0;
};

// A label's settings as the steps set them (alignment strings already read as
// bits): what its layout from scratch starts from.
struct LabelModel {
    std::string text;
    std::string font = "SystemFont";
    float scale = 1, tracking = 0, spacing = 1, angle = 0;
    uint32_t alignment = 0;
    uint32_t textColor = 0xFFFFFFFF, bgColor = 0;
};

// The step as a line of C++-like script text: "e4->SetXY(12.5, -3)".
std::string Describe(const Op& op);
std::string Describe(const std::vector<Op>& ops);

}  // namespace scenediff
