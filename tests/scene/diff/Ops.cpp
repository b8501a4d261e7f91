/*
 * Turns recorded steps into lines of C++-like script text, so that a sequence can be read, or
 * pasted, as the script it stands for. Describe for one step spells its node, then builds the line
 * that fits the kind of step, with small helpers for ids, floats, strings, pictures and
 * animations. Describe for a list calls it for each step in order. The text comes from the step's
 * own fields and the constant tables alone, never from a live scene, so a step can be described
 * before it runs or after its node has died.
 */
#include "scene/diff/Ops.h"

#include "scene/diff/Stage.h"

#include <cstdio>

namespace scenediff {
namespace {

// Ids below zero mean no node and 0 is the root, so -1, 0 and 4 read "nullptr", "root" and "e4".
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
    // Nine significant digits are enough to bring back any finite float exactly. %g drops trailing
    // zeros, so 12.5 stays "12.5", while 0.1f becomes "0.100000001".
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

// A string as a C++ literal.
std::string quoted(const std::string& text)
{
    std::string line = "\"";
    // Unsigned, so that bytes from 0x80 up compare as 128 to 255 and print as two hex digits; as
    // negative chars they would be widened to eight.
    for (unsigned char c : text) {
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c < 32 || c >= 127 || c == '"' || c == '\\') {
            char hex[8];
            // A hex escape in C++ takes in every hex digit after it, so the literal is closed and
            // reopened at once: a tab before "a" gives \x09""a, not \x09a. The six characters and
            // the terminator fit the buffer.
            std::snprintf(hex, sizeof hex, "\\x%02X\"\"", c);
            line += hex;
        } else {
            line += static_cast<char>(c);
        }
    }
    return line + "\"";
}

std::string text(int index)
{
    return quoted(kTexts[static_cast<size_t>(index % kTextCount)]);
}

std::string picture(int index)
{
    // The sign is tested before the index wraps, so -1 stays "no picture" while large numbers go
    // round the table.
    return index < 0 ? "nullptr" : quoted(kPictureFiles[index % kPictureCount]);
}

}  // namespace

std::string Describe(const Op& op)
{
    const std::string e = node(op.a);
    switch (op.what) {
    case Do::Make: {
        // Indexed by Kind, so the names must stand in the enum's order. A kind added without its
        // name here would leave a null pointer at the end of the table.
        static const char* const kinds[kKindCount] = {
            "Element",     "SpriteElement", "CompositeObject",  "SimpleLabel", "SimplePanel",
            "SimpleButton", "Button",       "TextField",       "ProgressBar", "Slider",      "ListView"};
        // Kinds whose constructor takes arguments replace this line below, the others add calls to
        // it. Those tests must therefore come before the rectangle and the Insert, which are
        // appended to whatever line stands by then.
        std::string line = e + " = new " + kinds[static_cast<int>(op.kind)] + ";";
        if (op.kind == Kind::Sprite && op.animation >= 0)
            line += " " + e + "->SetAnimation(" + animation(op.animation) + ");";
        if (op.kind == Kind::Label)
            line = e + " = new SimpleLabel(\"" + e + "\");";
        if (op.kind == Kind::Panel)
            line += " " + e + "->SetBounds(0, 0, " + num(op.w) + ", " + num(op.h) + "); " + e + "->SetColor(" +
                    std::to_string(op.seed) + ");";
        if (op.kind == Kind::SimpleButton)
            line += " " + e + "->SetTexture(" + picture(op.animation) + ", 0, 1, 2, 3);";
        if (op.kind == Kind::Button)
            line = e + " = new Button(\"" + e + "\", " + picture(op.animation) + ");";
        if (op.kind == Kind::TextField)
            line = e + " = new TextField(" + text(op.n) + ");";
        if (op.kind == Kind::ProgressBar || op.kind == Kind::Slider)
            line += " " + e + "->SetBackgroundTexture(" + picture(op.animation) + "); " + e +
                    "->SetProgressTexture(" + picture(1) + ");" +
                    (op.kind == Kind::Slider ? " " + e + "->SetKnobTexture(" + picture(2) + ");" : std::string());
        // Relies on the enum's order: Kind::Button and all kinds after it are the engine's
        // controls, which take a rectangle.
        if (op.kind >= Kind::Button)
            line += " " + e + "->SetRect(0, 0, " + num(op.w) + ", " + num(op.h) + ");";
        // Parent 0 is the root and gets its Insert; only a negative parent leaves the node without
        // one.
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
    case Do::Text:
        return e + "->SetText(" + text(op.n) + ");  // a label's, a caption's, a field's; a list adds it" +
               (op.flag ? " (a list empties itself)" : "");
    case Do::Font:
        return e + "->SetFont(\"" + kFonts[op.n % kFontCount] + "\");  // a control's \"Font name\"";
    case Do::FontSetting: {
        // The lowest two bits of n choose the setter, so n 1 and n 5 both give SetFontTracking.
        static const char* const settings[] = {"SetFontScale", "SetFontTracking", "SetFontSpacing", "SetFontAngle"};
        return e + "->" + settings[op.n & 3] + "(" + num(op.x) + ");  // a control's \"Font size\"";
    }
    case Do::Alignment:
        // The control's number holds the horizontal choice in its low two bits and the vertical
        // one in the next two: n 2 and count 1 give 2 + 4 = 6.
        return "SetTextAlignment(" + e + ", \"" + kHorizontals[op.n % kAlignmentCount] + "\", \"" +
               kVerticals[op.count % kAlignmentCount] + "\");  // a control's \"Text alignment\" " +
               std::to_string(op.n % 3 + 4 * (op.count % 3));
    case Do::Colors:
        // The lambda gives the buffer a place inside the expression. Leading zeros are kept, so
        // 0xFF reads 0x000000FF.
        return e + "->SetColors(0x" + [&] {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%08X", op.seed);
            return std::string(hex);
        }() + ");  // a label's text colour and the background's bytes reversed; a panel's colour";
    case Do::Picture:
        return e + "->SetPicture(" + picture(op.n) + (op.flag ? ", true" : ", false") +
               ");  // a button's with four frames or one; a bar's background or progress";
    case Do::Bounds:
        return e + "->SetBounds(" + num(op.x) + ", " + num(op.y) + ", " + num(op.w) + ", " + num(op.h) +
               ");  // a control's SetRect";
    case Do::Suspended:
        return e + "->SetSuspended(" + bool01(op.flag) + ");";
    case Do::Enabled:
        return e + "->SetEnabled(" + bool01(op.flag) + ");";
    case Do::Clip:
        if (!op.flag)
            return e + "->ResetClippingRect();";
        // The floats are cut toward zero, so 12.7 reads 12 and -3.5 reads -3.
        return e + "->SetClippingRect(" + std::to_string(static_cast<int32_t>(op.x)) + ", " +
               std::to_string(static_cast<int32_t>(op.y)) + ", " + std::to_string(static_cast<int32_t>(op.w)) + ", " +
               std::to_string(static_cast<int32_t>(op.h)) + ");";
    case Do::Value:
        return e + "->SetValue(" + num(op.x) + ");  // a list's SetSelectedPos";
    case Do::Caption:
        return e + "->GetCaption()->SetVisible(" + bool01(op.flag) + "); " + e + "->GetCaption()->SetText(\"caption\");";
    case Do::Frame: {
        std::string line = "frame(step " + std::to_string(op.n) + ", dt " + num(op.x) + ")";
        // count includes the first frame: 3 reads "and 2 more", and 1 adds nothing.
        if (op.count > 1)
            line += " and " + std::to_string(op.count - 1) + " more";
        return line + ";";
    }
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler that
    // checks enum switches can name a step left without a line.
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
