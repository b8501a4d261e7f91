#include "scene/diff/Ops.h"

#include <cstdio>

namespace scenediff {
namespace {

std::string node(int id)
{
    if (id < 0)
        return "nullptr";
    return id == 0 ? "root" : "e" + std::to_string(id);
}

// Shortest text that reads back as the same float.
std::string num(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

std::string animation(int index)
{
    return index < 0 ? "nullptr" : "anim" + std::to_string(index);
}

const char* bool01(bool on)
{
    return on ? "true" : "false";
}

}  // namespace

std::string Describe(const Op& op)
{
    const std::string e = node(op.a);
    switch (op.what) {
    case Do::Make: {
        static const char* const kinds[] = {"Element", "SpriteElement", "CompositeObject"};
        std::string line = e + " = new " + kinds[static_cast<int>(op.kind)] + ";";
        if (op.kind == Kind::Sprite && op.animation >= 0)
            line += " " + e + "->SetAnimation(" + animation(op.animation) + ");";
        if (op.b >= 0)
            line += " " + node(op.b) + "->Insert(" + e + ", " + std::to_string(op.n) + ");";
        line += op.flag ? "  // kept by the script" : "  // autoreleased";
        return line;
    }
    case Do::Position:
        return e + "->SetXY(" + num(op.x) + ", " + num(op.y) + ");";
    case Do::Angle:
        return e + "->SetAngle(" + num(op.x) + ");";
    case Do::Scale:
        return e + "->SetScaleXY(" + num(op.x) + ", " + num(op.y) + ");";
    case Do::HotSpot:
        return e + "->SetHotSpot(" + num(op.x) + ", " + num(op.y) + ");";
    case Do::Opacity:
        return e + "->SetOpacity(" + num(op.x) + ");";
    case Do::Transparency:
        return e + "->SetTransparency(" + num(op.x) + ");";
    case Do::IgnoresParentOpacity:
        return e + "->SetIgnoresParentOpacity(" + bool01(op.flag) + ");";
    case Do::IgnoresMouse:
        return e + "->SetIgnoresMouse(" + bool01(op.flag) + ");";
    case Do::Visible:
        return e + "->SetVisible(" + bool01(op.flag) + ");";
    case Do::Paused:
        return e + "->SetPaused(" + bool01(op.flag) + ");";
    case Do::Z:
        return e + "->SetZ(" + std::to_string(op.n) + ");";
    case Do::Insert:
        return node(op.b) + "->Insert(" + e + ", " + std::to_string(op.n) + ");";
    case Do::Remove:
        return node(op.b) + "->Remove(" + e + ");";
    case Do::RemoveAll:
        return e + "->RemoveAllChildren();";
    case Do::Link:
        return e + "->LinkTo(" + node(op.b) + ");";
    case Do::LinkWithoutOffset:
        return e + "->linkWithoutOffset(" + node(op.b) + ");";
    case Do::Detach:
        return e + "->Detach();";
    case Do::Destroy:
        return e + "->Destroy();";
    case Do::Animation:
        return e + "->SetAnimation(" + animation(op.animation) + ");";
    case Do::BoundsOnly:
        return e + "->SetHitTestBoundsOnly(" + bool01(op.flag) + ");";
    case Do::Keep:
        return "kept[" + e + "] = " + e + ";";
    case Do::Drop:
        return "kept[" + e + "] = nullptr;";
    case Do::Drain:
        return "// the script's autorelease pool ends; a new one begins";
    case Do::ReadOpacity:
        return e + "->GetGlobalOpacity();";
    case Do::Frame: {
        std::string line = "frame(step " + std::to_string(op.n) + ", dt " + num(op.x) + ")";
        if (op.count > 1)
            line += " and " + std::to_string(op.count - 1) + " more";
        return line + ";";
    }
    }
    return "?";
}

std::string Describe(const std::vector<Op>& ops)
{
    std::string text;
    for (const Op& op : ops)
        text += "    " + Describe(op) + "\n";
    return text;
}

}  // namespace scenediff
