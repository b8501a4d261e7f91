#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace scenediff {

// What a node of the random scene is made as.
enum class Kind : uint8_t { Plain, Sprite, Composite };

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
    Frame,                 // n: frame id step; count: frames (the others step 1); x: dt; seed: hit points
};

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
    uint32_t seed = 0;
};

// The step as a line of C++-like script text: "e4->SetXY(12.5, -3)".
std::string Describe(const Op& op);
std::string Describe(const std::vector<Op>& ops);

}  // namespace scenediff
