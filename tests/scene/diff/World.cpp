/*
 * Runs random steps against a real scene tree and keeps a plain record beside it, so that the
 * drawn result can be checked. Steps enter through Apply, which sends them to make, to frames, to
 * a setter on the node's object or to applyToWidget. Nodes are found by id, and a liveness
 * reference guards each raw pointer, because a step may name an object that has already ended.
 * Label steps write the same value to the LabelModel and to the real label. A frame clears the
 * stage's quads, updates, draws, and then has CheckFrame look at the outcome.
 */
#include "scene/diff/World.h"

#include "app/widgets/SimpleButton.h"
#include "app/widgets/SimpleLabel.h"
#include "app/widgets/SimplePanel.h"
#include "render/RenderContext.h"
#include "render/Sprite.h"
#include "scene/SpriteElement.h"
#include "scene/diff/Reference.h"
#include "scene/diff/Stage.h"
#include "scene/gui/Button.h"
#include "scene/gui/ListView.h"
#include "scene/gui/ProgressBar.h"
#include "scene/gui/TextField.h"
#include "scene/support/AlphaTexture.h"

#include <cstdlib>

namespace scenediff {
namespace {

struct Picture {
    // Index into the textures the World constructor makes, so 0 to 2.
    int texture;
    // More than one frame makes the constructor start the animation. The playing strip has four
    // frames of 32 by 32, together 128 by 32, the numbers texture 2 is made with.
    int frames;
    float fps, width, height, hotX, hotY;
};

// Frames of other sizes, whole and fractional, hot spots in and out of the
// frame, opaque, partly clear and cut in cells; one strip that plays, so that
// the frame under a hit test changes with the update pass.
const Picture kPictures[] = {
    {0, 1, 0, 100, 50, 50, 25},
    {1, 1, 0, 64, 64, 0, 0},
    {0, 1, 0, 40.5f, 20.25f, 10, 5},
    {2, 4, 10, 32, 32, 16, 16},
    {1, 1, 0, 30, 120, -20, 130},
};

}  // namespace

// The order follows the dependencies: animations take pointers to the textures, so the textures
// come first. The root becomes node 0 before any step can name a parent, and the script's pool
// opens last.
World::World()
{
    Stage::Get();  // the system layer first: it outlives every sprite
    textures_.emplace_back(new test::AlphaTexture(128, 128, 0, 8));
    textures_.emplace_back(new test::AlphaTexture(64, 128, 30));
    textures_.emplace_back(new test::AlphaTexture(128, 32, 0, 4));
    // The vector's pointer holds its own reference, so the one from creation is given up here. The
    // animations and the root below are handled the same way.
    for (auto& texture : textures_)
        texture->Release();
    for (const Picture& p : kPictures) {
        auto* animation = new pr::Animation(textures_[static_cast<size_t>(p.texture)].get(), p.frames, p.fps, 0, 0,
                                            p.width, p.height);
        animation->SetHotSpot(p.hotX, p.hotY);
        if (p.frames > 1)
            animation->Play();
        animations_.emplace_back(animation);
        animation->Release();
    }
    root_ = new wf::CompositeObject;
    root_->Release();
    root_->SetName("root");
    // The root takes part as an ordinary node with id 0, so steps can name it as a parent. Its
    // kept reference stays until the destructor, as Apply refuses to act on id 0.
    Node rootNode;
    rootNode.kind = Kind::Composite;
    rootNode.object = root_.get();
    rootNode.life = root_->WatchLiveness();
    rootNode.kept = root_;
    nodes_.push_back(std::move(rootNode));
    pool_.emplace();
}

// The textures and animations are members and end after this body, so the elements released here
// can still let go of their animations.
World::~World()
{
    // Inside the script's pool, which ends last: a release may autorelease.
    for (Node& node : nodes_)
        node.kept = nullptr;
    root_ = nullptr;
    pool_.reset();
}

// Ids outside the given range yield null. So does an id that a resize in make skipped over,
// because its object was never set.
wf::CompositeObject* World::Object(int id) const
{
    if (id < 0 || id >= IdLimit())
        return nullptr;
    const Node& node = nodes_[static_cast<size_t>(id)];
    return node.life.alive() ? node.object : nullptr;
}

// Null also for a live node that is a composite but no element, the root among them.
wf::Element* World::ElementOf(int id) const
{
    wf::CompositeObject* object = Object(id);
    return object ? object->AsElement() : nullptr;
}

// Reads back the name that make gave: "e12" is 12, while "e" alone and "caption:e12" are both -1.
int World::IdOf(const wf::Object* object)
{
    if (!object)
        return -1;
    const std::string& name = object->GetName();
    if (name == "root")
        return 0;
    return name.size() > 1 && name[0] == 'e' ? std::atoi(name.c_str() + 1) : -1;
}

// Finds the node from the label's name by one of two routes. "caption:e7" leads to node 7, which
// must be a game button; "e7" leads to node 7, which must be a label.
const LabelModel* World::LabelModelOf(const SimpleLabel* label) const
{
    // A game button's caption is named after it and lives while it does.
    static const std::string kCaption = "caption:e";
    const std::string& name = label->GetName();
    const bool caption = name.compare(0, kCaption.size(), kCaption) == 0;
    const int owner = caption ? std::atoi(name.c_str() + kCaption.size()) : IdOf(label);
    // Turns away -1 for a foreign name, 0 for the root, and owners that no longer live.
    if (owner <= 0 || !Object(owner))
        return nullptr;
    const Node& node = nodes_[static_cast<size_t>(owner)];
    // The && belongs to the second branch alone: a caption is matched by its owner's kind, a label
    // by kind and address, so another label with the same name is not taken for the node's.
    if (caption ? node.kind == Kind::SimpleButton
                : node.kind == Kind::Label && node.object == static_cast<const wf::CompositeObject*>(label))
        return &node.label;
    return nullptr;
}

// This is the stage's own list, not a copy. The next frame clears it, so copy the quads to keep
// them longer.
const std::vector<hgeQuad>& World::Quads() const
{
    return Stage::Get().System().quads;
}

// An index out of range gives null, and the sprite steps pass that null on to SetAnimation.
pr::Animation* World::AnimationAt(int index) const
{
    return index >= 0 && index < AnimationCount() ? animations_[static_cast<size_t>(index)].get() : nullptr;
}

// Creates the object for an id, names it, records it, and only then gives it to a parent. The id
// must not be negative, as it serves as an index.
void World::make(const Op& op)
{
    // Asks whether the id was ever used, not whether its object still lives, so the id of an ended
    // node is not given again.
    if (op.a < IdLimit() && !nodes_[static_cast<size_t>(op.a)].life.empty())
        return;  // made already
    // Ids may skip: with 5 nodes, id 9 grows the list to 10 and leaves 5 to 8 unmade. Growing can
    // move the nodes, so references into the list are taken after this.
    if (op.a >= IdLimit())
        nodes_.resize(static_cast<size_t>(op.a) + 1);
    const std::string name = "e" + std::to_string(op.a);
    const char* picture = op.animation >= 0 ? kPictureFiles[op.animation % kPictureCount] : "";
    wf::CompositeObject* object = nullptr;
    switch (op.kind) {
    case Kind::Sprite: {
        auto* sprite = new wf::SpriteElement;
        sprite->SetAnimation(AnimationAt(op.animation));
        object = sprite;
        break;
    }
    case Kind::Plain:
        object = new wf::Element;
        break;
    case Kind::Composite:
        object = new wf::CompositeObject;
        break;
    case Kind::Label:
        object = new SimpleLabel(name);  // as CreateSimpleLabel: in SystemFont
        // The record starts from its defaults with the name as text, because the label is built
        // from that name.
        nodes_[static_cast<size_t>(op.a)].label = LabelModel();
        nodes_[static_cast<size_t>(op.a)].label.text = name;
        break;
    case Kind::Panel: {
        auto* panel = new SimplePanel(name);  // as CreateSimplePanelSolid
        panel->SetBounds(0, 0, op.w, op.h);
        panel->SetColor(op.seed);
        object = panel;
        break;
    }
    case Kind::SimpleButton: {
        auto* button = new SimpleButton(name);  // as CreateSimpleButton
        button->SetTexture(picture, 0, 1, 2, 3);
        object = button;
        // The caption has no id of its own, so its record is kept in the button's node, where
        // LabelModelOf looks for it.
        LabelModel& caption = nodes_[static_cast<size_t>(op.a)].label;
        caption = LabelModel();
        caption.text = "caption:" + name;
        caption.textColor = 0xFF000000;
        break;
    }
    case Kind::Button:
        object = new wf::Button(name, picture);  // as CreateButton
        break;
    case Kind::TextField:
        object = new wf::TextField(kTexts[static_cast<size_t>(op.n % kTextCount)]);
        break;
    case Kind::ProgressBar:
    case Kind::Slider: {
        // A slider is also a progress bar, so both share the two textures and only the slider gets
        // a knob.
        wf::ProgressBar* bar = op.kind == Kind::Slider ? new wf::Slider : new wf::ProgressBar;
        bar->SetBackgroundTexture(picture);
        bar->SetProgressTexture(kPictureFiles[1]);
        if (op.kind == Kind::Slider)
            static_cast<wf::Slider*>(bar)->SetKnobTexture(kPictureFiles[2]);
        object = bar;
        break;
    }
    case Kind::ListView:
        object = new wf::ListView;
        break;
    }
    // Not every constructor above takes the name, and IdOf depends on it, so it is set for all
    // kinds here.
    object->SetName(name);
    if (auto* control = dynamic_cast<wf::GUIControl*>(object))
        control->SetRect(0, 0, op.w, op.h);
    Node& node = nodes_[static_cast<size_t>(op.a)];
    node.kind = op.kind;
    node.object = object;
    node.life = object->WatchLiveness();
    // A missing or ended parent leaves the new object outside the tree, to be inserted by a later
    // step.
    if (wf::CompositeObject* parent = Object(op.b))
        parent->Insert(object, static_cast<uint32_t>(op.n));
    if (op.flag)
        node.kept = object;
    // The creation reference passes to the script's pool. An object that neither a parent nor a
    // kept reference holds by the next Do::Drain ends there.
    ph::Autorelease(object);  // as a script factory hands it out
}

// Whether the drawing itself will take a dead object out of a list it draws:
// a composite sorts (and so compacts) its list when it is drawn. An object
// destroyed and then put under a paused parent is not removed by the update
// pass; elements drawn before that compaction were placed by the tree as it
// stood then: such a frame is not checked (the next one is).
bool drawingRemovesTheDead(const wf::Object* object)
{
    const wf::CompositeObject* composite = object->AsCompositeObject();
    if (!composite)
        return false;
    for (size_t i = 0; i < composite->GetChildCount(); ++i) {
        const wf::Object* child = composite->GetChildAt(i);
        if (!child)
            continue;
        // All three must hold: without a pending sort and compaction the drawing leaves the list
        // as it is, dead child or not.
        if (child->IsDead() && composite->NeedsSort() && composite->NeedsCompaction())
            return true;
        // Hidden children are not followed, since their lists are not drawn in this frame.
        if (child->IsVisible() && drawingRemovesTheDead(child))
            return true;
    }
    return false;
}

// Runs op.count frames and stops at the first mismatch, leaving the remaining frames undrawn.
std::string World::frames(const Op& op)
{
    for (int i = 0; i < op.count; ++i) {
        // Only the first frame jumps by op.n; the others follow one by one.
        const int32_t step = i == 0 ? op.n : 1;
        constexpr int32_t wrap = pr::RenderContext::kFrameWrap;
        const int32_t before = frameId_;
        // Keeps the number within 1 to wrap for negative steps too. With a wrap of 1000, a step of
        // 1 from 1000 gives 1. A step of -3 from 2 gives -2, then 998, then 999; without adding
        // wrap the remainder would stay negative.
        frameId_ = ((frameId_ - 1 + step) % wrap + wrap) % wrap + 1;
        repeatedFrameIds_ += frameId_ <= before;
        Stage::Get().System().quads.clear();
        {
            // The application's update and render passes, each in a pool of
            // its own: what the update pass removes ends before the drawing.
            ph::AutoreleasePool updatePool;
            root_->update(op.x);
        }
        bool checked = true;
        {
            ph::AutoreleasePool renderPool;
            // Settles the root's own list before the question below, which then concerns the lists
            // further down.
            root_->SortIfNeeded();
            // Must be asked before drawing, because the drawing compacts the lists and so removes
            // the evidence.
            checked = !drawingRemovesTheDead(root_.get());
            root_->RenderChildren(frameId_);
        }
        // Long runs are checked at both ends only: of 5 frames, those with i 0 and 4, using
        // op.seed and op.seed + 4.
        if (checked && (i == 0 || i + 1 == op.count)) {
            std::string mismatch = CheckFrame(*this, op.seed + static_cast<uint32_t>(i));
            if (!mismatch.empty())
                return mismatch;
        }
    }
    return {};
}

// Make, Drain and Frame come first because they need no living object. The rest look up op.a and
// do nothing without it.
std::string World::Apply(const Op& op)
{
    if (op.what == Do::Make) {
        make(op);
        return {};
    }
    if (op.what == Do::Drain) {
        // Ending the pool drops the references it holds. A new one opens at once, so that later
        // objects have a pool to go to.
        pool_.reset();
        pool_.emplace();
        return {};
    }
    if (op.what == Do::Frame)
        return frames(op);
    wf::CompositeObject* object = Object(op.a);
    // The root can be a parent through op.b but not the target of a step, so no step can hide,
    // destroy or drop it.
    if (!object || op.a == 0)
        return {};
    Node& node = nodes_[static_cast<size_t>(op.a)];
    switch (op.what) {
    case Do::Insert:
        if (wf::CompositeObject* parent = Object(op.b))
            parent->Insert(object, static_cast<uint32_t>(op.n));
        return {};
    case Do::Remove:
        if (wf::CompositeObject* parent = Object(op.b))
            parent->Remove(object);
        return {};
    case Do::RemoveAll:
        object->RemoveAllChildren();
        return {};
    case Do::Visible:
        object->SetVisible(op.flag);
        return {};
    case Do::Paused:
        object->SetPaused(op.flag);
        return {};
    case Do::Z:
        object->SetZ(op.n);
        return {};
    case Do::Detach:
        object->Detach();
        return {};
    case Do::Destroy:
        // The node stays in the list. While a reference keeps the object in memory, later steps
        // can still name it and even insert it again.
        object->Destroy();
        return {};
    case Do::Keep:
        node.kept = object;
        return {};
    case Do::Drop:
        node.kept = nullptr;  // may be the last reference
        return {};
    default:
        break;
    }
    // Plain composites stop here; the steps below need a position, an opacity or other element
    // state.
    wf::Element* e = object->AsElement();
    if (!e)
        return {};
    if (ForWidgets(op.what)) {
        applyToWidget(op, *e);
        return {};
    }
    switch (op.what) {
    case Do::Position:
        e->SetXY(op.x, op.y);
        break;
    case Do::Angle:
        e->SetAngle(op.x);
        break;
    case Do::Scale:
        e->SetScaleXY(op.x, op.y);
        break;
    case Do::HotSpot:
        e->SetHotSpot(op.x, op.y);
        break;
    case Do::Opacity:
        e->SetOpacity(op.x);
        break;
    case Do::Transparency:
        e->SetTransparency(op.x);
        break;
    case Do::IgnoresParentOpacity:
        e->SetIgnoresParentOpacity(op.flag);
        break;
    case Do::IgnoresMouse:
        e->SetIgnoresMouse(op.flag);
        break;
    case Do::Link:
        // A missing target arrives as null and is passed on, whereas the step below skips its
        // call.
        e->LinkTo(ElementOf(op.b));
        break;
    case Do::LinkWithoutOffset:
        if (wf::Element* target = ElementOf(op.b))
            e->linkWithoutOffset(target);
        break;
    case Do::ReadOpacity:
        // The one element step that reports a result of its own; the others show their effect in a
        // later frame.
        return CheckOpacity(*this, op.a);
    case Do::Animation:
    case Do::BoundsOnly:
        // Game buttons and sprites both have this switch but are cast to different classes. The
        // recorded kind makes each static_cast valid.
        if (node.kind == Kind::SimpleButton && op.what == Do::BoundsOnly)
            static_cast<SimpleButton*>(e)->SetHitTestBoundsOnly(op.flag);
        if (node.kind != Kind::Sprite)
            break;
        if (op.what == Do::Animation)
            static_cast<wf::SpriteElement*>(e)->SetAnimation(AnimationAt(op.animation));
        else
            static_cast<wf::SpriteElement*>(e)->SetHitTestBoundsOnly(op.flag);
        break;
    default:
        break;
    }
    return {};
}

namespace {

// Byte 0 is the lowest: for 0x11223344, i = 0 gives 0x44 and i = 3 gives 0x11.
uint8_t byteOf(uint32_t seed, int i)
{
    return static_cast<uint8_t>(seed >> (8 * i));
}

// ((a * 256 + r) * 256 + g) * 256 + b of the seed's bytes, first to last or the other way round.
uint32_t colourOf(uint32_t seed, bool reversed)
{
    // 0x11223344 reversed is 0x44332211. The bytes are widened to unsigned first, since shifting a
    // promoted int by 24 could reach its sign bit.
    return reversed ? (uint32_t(byteOf(seed, 0)) << 24 | uint32_t(byteOf(seed, 1)) << 16 |
                       uint32_t(byteOf(seed, 2)) << 8 | byteOf(seed, 3))
                    : seed;
}

// The documented reading of the alignment strings: compared exactly, others
// left or top; nothing changes when either is empty.
uint32_t alignmentOf(const std::string& horizontal, const std::string& vertical, uint32_t old)
{
    if (horizontal.empty() || vertical.empty())
        return old;
    // Horizontal takes the low two bits and vertical the next two: "center" with "bottom" is 2 | 4
    // = 6, and "Center" counts as left.
    const uint32_t h = horizontal == "center" ? 2 : horizontal == "right" ? 1 : 0;
    const uint32_t v = vertical == "center" ? 8 : vertical == "bottom" ? 4 : 0;
    return v | h;
}

// Each case gives the model and the label the same value. Changing one without the other would
// make them disagree.
void applyToLabel(const Op& op, SimpleLabel& label, LabelModel& model)
{
    switch (op.what) {
    case Do::Text:
        model.text = kTexts[static_cast<size_t>(op.n % kTextCount)];
        label.SetText(model.text);
        break;
    case Do::Font:
        model.font = kFonts[op.n % kFontCount];
        label.SetFont(model.font);
        break;
    case Do::FontSetting:
        // The assignment inside the call stores the value in the model and hands it on. An op.n
        // other than 0, 1 or 2 sets the angle.
        if (op.n == 0)
            label.SetFontScale(model.scale = op.x);
        else if (op.n == 1)
            label.SetFontTracking(model.tracking = op.x);
        else if (op.n == 2)
            label.SetFontSpacing(model.spacing = op.x);
        else
            label.SetFontAngle(model.angle = op.x);
        break;
    case Do::Alignment: {
        const char* horizontal = kHorizontals[op.n % kAlignmentCount];
        const char* vertical = kVerticals[op.count % kAlignmentCount];
        model.alignment = alignmentOf(horizontal, vertical, model.alignment);
        SetTextAlignment(label, horizontal, vertical);
        break;
    }
    case Do::Colors:
        // The same seed serves both colours in opposite byte order, so a mix-up of channels shows.
        // The setters take single bytes, the model the packed value.
        model.textColor = colourOf(op.seed, false);
        model.bgColor = colourOf(op.seed, true);
        label.SetTextColor(byteOf(op.seed, 3), byteOf(op.seed, 2), byteOf(op.seed, 1), byteOf(op.seed, 0));
        label.SetBgColor(byteOf(op.seed, 0), byteOf(op.seed, 1), byteOf(op.seed, 2), byteOf(op.seed, 3));
        break;
    default:
        break;
    }
}

// Controls have no model here; the step goes to the control alone. The casts choose the setter,
// and a control without a matching one ignores the step.
void applyToControl(const Op& op, wf::GUIControl& control)
{
    switch (op.what) {
    case Do::Text:
        if (auto* field = dynamic_cast<wf::TextField*>(&control))
            field->SetText(kTexts[static_cast<size_t>(op.n % kTextCount)]);
        else if (auto* button = dynamic_cast<wf::Button*>(&control))
            button->SetTitle(kTexts[static_cast<size_t>(op.n % kTextCount)]);
        else if (auto* list = dynamic_cast<wf::ListView*>(&control)) {
            if (op.flag)
                list->RemoveAllItems();
            else
                list->AddItem(kTexts[static_cast<size_t>(op.n % kTextCount)], op.n);
        }
        break;
    case Do::Font:
        control.SetAttribute(wf::kFontNameAttribute, ph::string(kFonts[op.n % kFontCount]));
        break;
    case Do::FontSetting:
        control.SetAttribute(wf::kFontSizeAttribute, op.x);
        break;
    case Do::Alignment:
        // Same bit layout as alignmentOf: op.n = 5 and op.count = 4 give 2 + 4 * 1 = 6.
        control.SetAttribute(wf::kTextAlignmentAttribute, static_cast<float>(op.n % 3 + 4 * (op.count % 3)));
        break;
    case Do::Picture: {
        const char* picture = op.n >= 0 ? kPictureFiles[op.n % kPictureCount] : "";
        if (auto* button = dynamic_cast<wf::Button*>(&control)) {
            // A negative op.n takes the picture away. The cast on the null is needed to choose the
            // animation overload.
            if (op.n < 0)
                button->SetTexture(static_cast<pr::Animation*>(nullptr));
            else
                button->SetTexture(picture);
            button->SetMode(op.flag ? wf::Button::kFourStates : wf::Button::kSingleFrame);
        } else if (auto* slider = dynamic_cast<wf::Slider*>(&control)) {
            // Sliders are tested before progress bars because they are progress bars too; in the
            // other order the knob would never change.
            slider->SetKnobTexture(picture);
        } else if (auto* bar = dynamic_cast<wf::ProgressBar*>(&control)) {
            if (op.flag)
                bar->SetBackgroundTexture(picture);
            else
                bar->SetProgressTexture(picture);
        }
        break;
    }
    case Do::Bounds:
        control.SetRect(op.x, op.y, op.w, op.h);
        break;
    case Do::Enabled:
        control.SetEnabled(op.flag);
        break;
    case Do::Clip:
        // The casts cut towards zero, so 10.7 becomes 10.
        if (op.flag)
            control.SetClippingRect(static_cast<int32_t>(op.x), static_cast<int32_t>(op.y),
                                    static_cast<int32_t>(op.w), static_cast<int32_t>(op.h));
        else
            control.ResetClippingRect();
        break;
    case Do::Value:
        // This also reaches sliders. A list takes the number as a position, cut to a whole one.
        if (auto* bar = dynamic_cast<wf::ProgressBar*>(&control))
            bar->SetValue(op.x);
        else if (auto* list = dynamic_cast<wf::ListView*>(&control))
            list->SetSelectedPos(static_cast<int32_t>(op.x));
        break;
    default:
        break;
    }
}

}  // namespace

// Engine controls are handled first and completely; what remains is for the game's own widgets,
// and an element that is neither is left alone.
void World::applyToWidget(const Op& op, wf::Element& e)
{
    if (auto* control = dynamic_cast<wf::GUIControl*>(&e)) {
        applyToControl(op, *control);
        return;
    }
    auto* widget = dynamic_cast<MorvaleGUIElement*>(&e);
    if (!widget)
        return;
    switch (op.what) {
    case Do::Suspended:
        widget->SetSuspended(op.flag);
        return;
    case Do::Enabled:
        widget->SetEnabled(op.flag);
        return;
    default:
        break;
    }
    // The reference holds for the whole step, as only make resizes the list. Labels and buttons
    // use it, panels do not.
    LabelModel& model = nodes_[static_cast<size_t>(op.a)].label;
    if (auto* label = dynamic_cast<SimpleLabel*>(widget)) {
        applyToLabel(op, *label, model);
    } else if (auto* panel = dynamic_cast<SimplePanel*>(widget)) {
        if (op.what == Do::Colors)
            panel->SetBgColor(byteOf(op.seed, 3), byteOf(op.seed, 2), byteOf(op.seed, 1), byteOf(op.seed, 0));
        else if (op.what == Do::Picture && op.n >= 0)
            panel->SetBgTexture(kPictureFiles[op.n % kPictureCount]);
        else if (op.what == Do::Bounds)
            panel->SetBounds(op.x, op.y, op.w, op.h);
    } else if (auto* button = dynamic_cast<SimpleButton*>(widget)) {
        if (op.what == Do::Picture && op.n >= 0) {
            button->SetTexture(kPictureFiles[op.n % kPictureCount], 0, 1, 2, 3);
        } else if (op.what == Do::Bounds) {
            button->SetBounds(op.x, op.y, op.w, op.h);
        } else if (op.what == Do::Caption) {
            SimpleLabel* caption = button->GetCaption();
            caption->SetVisible(op.flag);
            // Shows or hides the caption and also resets its text, which the model must follow;
            // the visibility is not recorded there.
            caption->SetText(model.text = "caption");
        } else if (op.what == Do::Text) {
            model.text = kTexts[static_cast<size_t>(op.n % kTextCount)];
            button->GetCaption()->SetText(model.text);
        }
    }
}

}  // namespace scenediff
