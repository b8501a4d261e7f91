#pragma once
#include "foundation/AutoreleasePool.h"
#include "foundation/Liveness.h"
#include "foundation/Pointer.h"
#include "scene/CompositeObject.h"
#include "scene/diff/Ops.h"
#include "system/HGE.h"

#include <optional>
#include <string>
#include <vector>

namespace pr {
class Animation;
class Texture;
}  // namespace pr

namespace wf {
class Element;
}
class SimpleLabel;

namespace scenediff {

// The random scene: a root that is no element (as the application's), the
// nodes the steps made, the script's references to them and its autorelease
// pool, a few shared animations and the frame counter; what a frame draws goes
// to the stage's recording system layer. Applies steps as a script and the
// application's frame would.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Applies one step; one whose node is missing or gone does nothing. Returns
    // the first mismatch the step's checks found, empty when none.
    std::string Apply(const Op& op);

    wf::CompositeObject* Root() const { return root_.get(); }
    // Ids below this have been given (0 is the root).
    int IdLimit() const { return static_cast<int>(nodes_.size()); }
    // The node's object while it lives, else null.
    wf::CompositeObject* Object(int id) const;
    wf::Element* ElementOf(int id) const;
    // The id of a node this world made (from its name), -1 for anything else.
    static int IdOf(const wf::Object* object);
    Kind KindOf(int id) const { return nodes_[static_cast<size_t>(id)].kind; }
    bool Kept(int id) const { return nodes_[static_cast<size_t>(id)].kept != nullptr; }
    // What the steps set on a label they made or on a game button's caption;
    // null for any other.
    const LabelModel* LabelModelOf(const SimpleLabel* label) const;
    int AnimationCount() const { return static_cast<int>(animations_.size()); }
    pr::Animation* AnimationAt(int index) const;
    // The quads the last frame drew, in order.
    const std::vector<hgeQuad>& Quads() const;
    int32_t FrameId() const { return frameId_; }
    // Frames whose number was not above the one before (it came round, or a
    // step of 0 drew the same number again).
    long RepeatedFrameIds() const { return repeatedFrameIds_; }

private:
    struct Node {
        Kind kind = Kind::Plain;
        wf::CompositeObject* object = nullptr;  // read only while `life` says it lives
        ph::LivenessRef life;
        ph::Pointer<wf::CompositeObject> kept;  // the script's reference
        LabelModel label;                       // a label's, or a game button's caption's
    };

    void make(const Op& op);
    std::string frames(const Op& op);
    // The steps that only the game's widgets and the engine's controls take.
    void applyToWidget(const Op& op, wf::Element& e);

    std::vector<ph::Pointer<pr::Texture>> textures_;
    std::vector<ph::Pointer<pr::Animation>> animations_;
    ph::Pointer<wf::CompositeObject> root_;
    std::vector<Node> nodes_;
    std::optional<ph::AutoreleasePool> pool_;  // the script's
    int32_t frameId_ = 1000;  // the first frame with a step of 1 is frame 1
    long repeatedFrameIds_ = 0;
};

}  // namespace scenediff
