/*
 * Tests composition elements, which each own an effector animating them, and sequences, which run
 * a subtree of them for a set duration and then call an end action. The fixture puts one sequence
 * under a root element; tests add children with addChild, start or rewind the sequence, step the
 * tree with frame, and read times and positions back. The root owns the sequence and the sequence
 * its children, so a test that looks at the sequence after it may have left the tree holds its own
 * reference. Rewinding is covered both by flag, to one end, and by time.
 */
#include "scene/animation/CompositionSequence.h"

#include "foundation/AutoreleasePool.h"
#include "render/RenderContext.h"
#include "render/Sprite.h"
#include "scene/animation/Animator.h"
#include "support/RecordingSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using wf::CompositionElement;
using wf::CompositionSequence;

// An end action that runs a C++ function with the sequence.
class EndAction : public wf::InvocationArg<CompositionSequence*> {
public:
    // The function is kept as long as the action lives, so whatever it captures by reference must
    // outlast each frame that can still end the sequence.
    explicit EndAction(std::function<void(CompositionSequence*)> f) : f_(std::move(f)) {}
    void Invoke(CompositionSequence* sequence) override { f_(sequence); }

private:
    std::function<void(CompositionSequence*)> f_;
};

// Members are public because end action lambdas receive a plain CompositionTest pointer and reach
// root through it, which protected access would not allow.
class CompositionTest : public ::testing::Test {
public:
    void SetUp() override
    {
        root = new wf::Element;
        root->Release();
        root->SetName("root");
        seq = new CompositionSequence;
        seq->SetName("seq");
        root->Add(seq);
        // From here only the root holds the sequence, and seq is a borrowed pointer. Calling SetUp
        // again replaces the root and so drops the old tree.
        seq->Release();
    }

    // A composition child of `parent` whose effector moves x from 0 to `to` over `time`.
    CompositionElement* addChild(wf::CompositeObject* parent, const char* name, float time = 0, float to = 0)
    {
        auto* child = new CompositionElement(nullptr);
        child->SetName(name);
        parent->Add(child);
        // The parent keeps the only reference, so the returned pointer must not be released and is
        // good only while the child stays in the tree or is held elsewhere.
        child->Release();
        // With the default time of 0 the effector gets no keys and leaves x alone.
        if (time > 0) {
            child->GetEffector()->SetKey(wf::kTraceX, 0, 0);
            child->GetEffector()->SetKey(wf::kTraceX, time, to);
        }
        return child;
    }
    void setEndAction(std::function<void(CompositionSequence*)> f)
    {
        auto* action = new EndAction(std::move(f));
        seq->SetEndAction(action);
        // The sequence now holds the action alone, so clearing or replacing it lets the action go.
        action->Release();
    }
    // One frame of the tree's update pass, in the frame's own pool.
    void frame(float dt)
    {
        // A sequence that ends and leaves the tree without another holder can be gone once this
        // pool drains, before frame returns.
        ph::AutoreleasePool framePool;
        root->update(dt);
    }
    // Looks only at the root's direct children and compares addresses without reading the object,
    // so a sequence that has left the tree can be asked about too.
    bool inTree(const wf::Object* object) const
    {
        for (size_t i = 0; i < root->GetChildCount(); ++i)
            if (root->GetChildAt(i) == object)
                return true;
        return false;
    }

    test::RecordingSystemScope system;  // pictures hold the system layer
    // Members are destroyed in reverse order: root first, then this pool with what the teardown
    // left in it, and the system last, while nothing needs it any more.
    ph::AutoreleasePool pool;
    ph::Pointer<wf::Element> root;
    CompositionSequence* seq = nullptr;
};

}  // namespace

TEST_F(CompositionTest, ElementsOwnTheirEffectorAndIgnoreTheMouse)
{
    ph::Pointer<pr::Animation> picture(new pr::Animation(nullptr, 4, 10, 0, 0, 8, 8));
    picture->Release();
    ph::Pointer<CompositionElement> element(new CompositionElement(picture.get()));
    element->Release();
    EXPECT_TRUE(element->GetIgnoresMouse());
    EXPECT_EQ(element->GetAnimation(), picture.get());
    wf::Animator* effector = element->GetEffector();
    ASSERT_NE(effector, nullptr);
    EXPECT_EQ(effector->Parent(), element.get());
    EXPECT_EQ(effector->GetCount(), 2);  // the field and the child entry
    EXPECT_TRUE(effector->IsPaused());

    effector->SetKey(wf::kTraceOpacity, 0, 0);
    effector->SetKey(wf::kTraceOpacity, 1, 1);
    // Out of the children, the effector still drives its element.
    {
        // A pool of its own completes any release that Detach defers, so the count read after it
        // has already dropped from 2 to 1.
        ph::AutoreleasePool inner;
        effector->Detach();
    }
    EXPECT_EQ(effector->GetCount(), 1);
    // The argument type picks the overload: a bool goes to the start or the end and leaves the
    // effector playing, a float goes to that time. Here false gives the opacity of the key at 0,
    // true that of the key at 1, and 0.5f the value halfway.
    element->Rewind(false);
    EXPECT_FLOAT_EQ(element->GetOpacity(), 0);
    EXPECT_FALSE(effector->IsPaused());
    element->Rewind(true);
    EXPECT_FLOAT_EQ(element->GetOpacity(), 1);
    element->Rewind(0.5f);
    EXPECT_FLOAT_EQ(element->GetOpacity(), 0.5f);

    // A script that kept the effector cannot reach the element once it is gone.
    ph::Pointer<wf::Animator> kept(effector);
    element.reset();
    kept->SetToFinish();
    kept->SetTime(0.25f);
    EXPECT_EQ(kept->GetDrivenElement(), nullptr);
}

TEST_F(CompositionTest, RewindByTimeKeepsTheEffectorPausedAndRestartsAPictureAtZero)
{
    ph::Pointer<pr::Animation> picture(new pr::Animation(nullptr, 4, 10, 0, 0, 8, 8));
    picture->Release();
    ph::Pointer<CompositionElement> element(new CompositionElement(picture.get()));
    element->Release();
    element->GetEffector()->SetKey(wf::kTraceX, 0, 0);
    element->GetEffector()->SetKey(wf::kTraceX, 2, 20);
    element->Rewind(1.5f);
    // 1.5 of 2 seconds is three quarters of the way to 20, which is 15.
    EXPECT_FLOAT_EQ(element->GetX(), 15);
    EXPECT_TRUE(element->GetEffector()->IsPaused());
    EXPECT_FALSE(picture->IsPlaying());
    // The literal must be a float: a plain 0 converts equally well to bool and to float, and false
    // would mean something else. Only time 0 starts the picture; at 1.5 it stayed stopped.
    element->Rewind(0.0f);
    EXPECT_TRUE(picture->IsPlaying());
    EXPECT_FLOAT_EQ(element->GetX(), 0);
}

TEST_F(CompositionTest, NewSequenceWaitsForPlay)
{
    // Two separate paused states exist. The qualified call reads the one of the base object, which
    // is set until Play; the sequence's own is set by Pause and is clear here.
    EXPECT_TRUE(seq->wf::Object::IsPaused());
    EXPECT_FALSE(seq->IsPaused());
    EXPECT_TRUE(seq->DestroysOnEnd());
    EXPECT_FLOAT_EQ(seq->GetDuration(), 1);
    EXPECT_EQ(seq->GetAnimation(), nullptr);
    EXPECT_NE(seq->GetEffector(), nullptr);
    int ends = 0;
    setEndAction([&](CompositionSequence*) { ++ends; });
    seq->SetDuration(0.1f);
    // Half a second of frames is five times the duration, so a sequence that ran without Play
    // would have ended.
    for (int i = 0; i < 5; ++i)
        frame(0.1f);
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(inTree(seq));
}

TEST_F(CompositionTest, EndsAfterItsDurationAtItsSpeed)
{
    struct Case {
        const char* name;
        bool destroysOnEnd;
        bool cyclic;
    };
    for (const Case c : {Case{"destroys on end", true, false}, Case{"stays paused", false, false},
                         Case{"cyclic", true, true}}) {
        SetUp();
        // Keeps the sequence and its children alive after it leaves the tree, so seq and child can
        // still be read below.
        ph::Pointer<CompositionSequence> watch(seq);
        // x = 10 t over 4 s: longer than the sequence, so the end frame shows.
        CompositionElement* child = addChild(seq, "child", 4, 40);
        child->GetEffector()->Play();
        std::vector<CompositionSequence*> ends;
        setEndAction([&](CompositionSequence* s) { ends.push_back(s); });
        seq->SetDuration(2);
        // At speed 2 one second of frames covers the whole duration of 2, and the children follow
        // the same scaled time: x is 10 * 2 = 20.
        seq->SetSpeed(2);
        seq->SetDestroysOnEnd(c.destroysOnEnd);
        seq->SetCyclic(c.cyclic);
        seq->Play();
        // 0.125 is exact in binary, so the eight frames add up to the duration without rounding,
        // and the ninth is the first to go past it.
        for (int i = 0; i < 8; ++i)  // 1 s of frames: exactly the duration, not past it
            frame(0.125f);
        EXPECT_TRUE(ends.empty()) << c.name;
        EXPECT_FLOAT_EQ(seq->GetCurrentTime(), 2) << c.name;
        EXPECT_FLOAT_EQ(child->GetX(), 20) << c.name;
        frame(0.125f);
        const float xAtEnd = child->GetX();
        // A cyclic sequence starts over instead of ending: no end action, time and child back at
        // 0, and it stays in the tree even though it is set to destroy on end.
        if (c.cyclic) {
            EXPECT_TRUE(ends.empty()) << c.name;
            EXPECT_FLOAT_EQ(seq->GetCurrentTime(), 0) << c.name;
            EXPECT_FLOAT_EQ(xAtEnd, 0) << c.name;
            EXPECT_TRUE(inTree(seq)) << c.name;
            continue;
        }
        ASSERT_EQ(ends.size(), 1u) << c.name;
        EXPECT_EQ(ends[0], seq) << c.name;
        EXPECT_FLOAT_EQ(xAtEnd, 20) << c.name;  // the end frame did not update the children
        EXPECT_EQ(inTree(seq), !c.destroysOnEnd) << c.name;
        if (c.destroysOnEnd)
            continue;
        EXPECT_TRUE(seq->wf::Object::IsPaused()) << c.name;
        EXPECT_TRUE(seq->IsVisible()) << c.name;
        // Once ended, a sequence that stays in the tree is paused, so further frames must not call
        // the end action again.
        frame(0.1f);
        EXPECT_EQ(ends.size(), 1u) << c.name;
        // Play after an end starts from 0 and takes the children back to their start as well.
        seq->Play();
        EXPECT_FLOAT_EQ(seq->GetCurrentTime(), 0) << c.name;
        EXPECT_FALSE(seq->wf::Object::IsPaused()) << c.name;
        EXPECT_FLOAT_EQ(child->GetX(), 0) << c.name;
    }
}

TEST_F(CompositionTest, EndActionsMayTearDownTheTreeAroundThem)
{
    struct Case {
        const char* name;
        std::function<void(CompositionSequence*, CompositionTest*)> action;
    };
    // Each action changes the tree while the update pass is still inside the sequence, whose
    // caller goes on to its own end handling afterwards.
    const Case cases[] = {
        {"destroys the sequence", [](CompositionSequence* s, CompositionTest*) { s->Destroy(); }},
        {"clears itself", [](CompositionSequence* s, CompositionTest*) { s->ClearEndAction(); }},
        {"removes everything from the root",
         [](CompositionSequence*, CompositionTest* t) { t->root->RemoveAllChildren(); }},
        {"destroys the parent", [](CompositionSequence* s, CompositionTest*) { s->Parent()->Destroy(); }},
        {"plays it again", [](CompositionSequence* s, CompositionTest*) { s->Play(); }},
    };
    for (const Case& c : cases) {
        // Both settings matter, because the action can remove the sequence before the sequence
        // would remove itself, or leave it in place to be played again.
        for (bool destroys : {true, false}) {
            SetUp();
            ph::Pointer<wf::Element> middle(new wf::Element);
            middle->Release();
            root->Add(middle.get());
            // Moves the sequence from the root to middle, so destroying the parent hits an inner
            // element and not the root.
            middle->Add(seq);
            addChild(seq, "child", 1, 1);
            seq->SetDestroysOnEnd(destroys);
            // Shorter than one frame of 0.1, so the first frame already ends the sequence and the
            // later ones run on whatever the action left.
            seq->SetDuration(0.05f);
            CompositionTest* self = this;
            setEndAction([&c, self](CompositionSequence* s) { c.action(s, self); });
            seq->Play();
            for (int i = 0; i < 3; ++i)
                frame(0.1f);
            // Drops the test's own hold on middle, and one more frame then walks the tree without
            // it. By now seq may be gone, so nothing reads it.
            middle.reset();
            frame(0.1f);
            // The case passes by getting here: no state is compared.
            SUCCEED() << c.name;
        }
    }
}

// An end action that moves its sequence onto another element: the sequence
// has ended all the same, and leaves the tree once, after one end action.
TEST_F(CompositionTest, MovedByItsOwnEndActionItEndsOnce)
{
    for (bool otherFirst : {false, true}) {
        SetUp();
        ph::Pointer<CompositionSequence> watch(seq);
        ph::Pointer<wf::Element> other(new wf::Element);
        other->Release();
        // With other placed after the sequence, the same update pass reaches the sequence a second
        // time under its new parent; placed before, it is next reached a frame later.
        root->Insert(other.get(), otherFirst ? 0 : 1);  // updated before or after the sequence
        int ends = 0;
        setEndAction([&](CompositionSequence* s) {
            ++ends;
            s->AttachTo(other.get());
        });
        // Two frames reach 0.25 exactly and the third goes past it. The remaining three would show
        // a second end.
        seq->SetDuration(0.25f);
        seq->Play();
        for (int i = 0; i < 6; ++i)
            frame(0.125f);
        EXPECT_EQ(ends, 1) << (otherFirst ? "other first" : "other after");
        EXPECT_EQ(seq->Parent(), nullptr) << (otherFirst ? "other first" : "other after");
    }
}

TEST_F(CompositionTest, DelayedStartHoldsEverythingBackThenUsesTheWholeFrame)
{
    CompositionElement* child = addChild(seq, "child", 1, 10);
    // The effector is already playing, so only the waiting sequence holds x at 0 during the first
    // frame.
    child->GetEffector()->Play();
    seq->SetDuration(5);
    seq->PlayAt(0.5f);
    frame(0.3f);
    EXPECT_FLOAT_EQ(seq->GetCurrentTime(), 0);
    EXPECT_FLOAT_EQ(child->GetX(), 0);
    frame(0.3f);  // the delay runs out: this frame counts in full
    // Of the second 0.3 only 0.1 lies beyond the delay, but the whole frame counts for the
    // sequence and its children alike, so x is 10 * 0.3 = 3.
    EXPECT_FLOAT_EQ(seq->GetCurrentTime(), 0.3f);
    EXPECT_FLOAT_EQ(child->GetX(), 3);
}

TEST_F(CompositionTest, PauseContinuesAndResumeWithoutPauseRestarts)
{
    seq->SetDuration(5);
    seq->Play();
    frame(0.5f);
    // Pause sets the sequence's own state and leaves that of the base object clear. The next frame
    // then adds nothing to the time.
    seq->Pause();
    EXPECT_TRUE(seq->IsPaused());
    EXPECT_FALSE(seq->wf::Object::IsPaused());
    frame(0.5f);
    EXPECT_FLOAT_EQ(seq->GetCurrentTime(), 0.5f);
    seq->Resume();
    frame(0.25f);
    EXPECT_FLOAT_EQ(seq->GetCurrentTime(), 0.75f);
    // The sequence is no longer paused, so this Resume acts as a fresh start and sets the time to
    // 0.
    seq->Resume();
    EXPECT_FLOAT_EQ(seq->GetCurrentTime(), 0);
}

TEST_F(CompositionTest, RewindByTimeReducesByTheDurationAndTheLifeStart)
{
    struct Case {
        const char* name;
        float t;
        float lifeStart;  // < 0: no life time
        float duration;   // <= 0: no explicit duration
        float time;
    };
    // Worked example: 7.5 less two durations of 3 leaves 1.5, and less a life start of 1 leaves
    // 0.5. A whole multiple such as 6 gives the end, 3, not 0. A time before the life start gives
    // 0, not a negative time. The last case has no exact expectation, marked by -1, and only has
    // to fall within the duration.
    const Case cases[] = {
        {"wrapped", 7.5f, -1, 3, 1.5f},
        {"after the life start", 7.5f, 1, 3, 0.5f},
        {"a whole multiple", 6, -1, 3, 3},
        {"inside", 2, -1, 3, 2},
        {"before the life start", 0.5f, 1, 3, 0},
        {"no explicit duration", 7.5f, -1, 0, 7.5f},
        {"far away", 3e38f, -1, 3, -1},
    };
    for (const Case& c : cases) {
        SetUp();
        CompositionElement* a = addChild(seq, "a", 10, 100);
        CompositionElement* b = addChild(seq, "b", 10, 50);
        if (c.lifeStart >= 0)
            seq->GetEffector()->SetLifeTime(c.lifeStart, 20);
        // Without this call GetDuration would still report 1, but that default must not wrap the
        // time: 7.5 stays 7.5.
        if (c.duration > 0)
            seq->SetDuration(c.duration);
        seq->Rewind(c.t);
        const float time = seq->GetCurrentTime();
        if (c.time < 0) {
            EXPECT_TRUE(time > 0 && time <= c.duration) << c.name << ": " << time;
            continue;
        }
        EXPECT_FLOAT_EQ(time, c.time) << c.name;
        // The children are placed at the reduced time, not at the one passed in. Their keys rise
        // by 10 and 5 a second.
        EXPECT_FLOAT_EQ(a->GetEffector()->GetTime(), c.time) << c.name;
        EXPECT_FLOAT_EQ(a->GetX(), c.time * 10) << c.name;
        EXPECT_FLOAT_EQ(b->GetX(), c.time * 5) << c.name;
    }
    // A duration of 0 or less and a time that is not a number change nothing.
    SetUp();
    seq->SetDuration(0);
    // The explicit duration was not accepted, so 5 is kept as it is; the NaN below must then leave
    // this 5 in place.
    seq->Rewind(5.0f);
    EXPECT_FLOAT_EQ(seq->GetCurrentTime(), 5);
    seq->SetDuration(-1);
    seq->Rewind(NAN);
    EXPECT_FLOAT_EQ(seq->GetCurrentTime(), 5);
}

TEST_F(CompositionTest, RewindToAnEndRewindsNestedChildren)
{
    CompositionElement* a = addChild(seq, "a", 2, 20);
    auto* inner = new CompositionSequence;
    seq->Add(inner);
    inner->Release();
    CompositionElement* deep = addChild(inner, "deep", 4, 8);
    seq->SetDuration(3);
    // By flag each effector goes to its own end, whatever the sequence's length: deep reaches 8,
    // its value at 4 s, although the sequence lasts only 3. The effectors are left playing, unlike
    // after a rewind by time.
    seq->Rewind(true);
    EXPECT_FLOAT_EQ(seq->GetCurrentTime(), 3);
    EXPECT_FLOAT_EQ(a->GetX(), 20);
    EXPECT_FLOAT_EQ(deep->GetX(), 8);
    EXPECT_FALSE(a->GetEffector()->IsPaused());
    seq->Rewind(false);
    EXPECT_FLOAT_EQ(seq->GetCurrentTime(), 0);
    EXPECT_FLOAT_EQ(a->GetX(), 0);
    EXPECT_FLOAT_EQ(deep->GetX(), 0);
}

TEST_F(CompositionTest, PlayStretchesShortChildrenToTheSequence)
{
    CompositionElement* shortChild = addChild(seq, "short", 1, 10);
    CompositionElement* longChild = addChild(seq, "long", 5, 10);
    seq->SetDuration(3);
    // The duration has to be set first, since Play is what lengthens the effectors. It only raises
    // them: 1 becomes 3, while 5 stays.
    seq->Play();
    EXPECT_FLOAT_EQ(shortChild->GetEffector()->GetDuration(), 3);
    EXPECT_FLOAT_EQ(longChild->GetEffector()->GetDuration(), 5);
}

TEST_F(CompositionTest, HiddenSequenceRunsOnlyItsEffectorUntilItsLifeTimeShowsIt)
{
    CompositionElement* child = addChild(seq, "child", 10, 100);
    child->GetEffector()->Play();
    // The life time sits on the sequence's own effector, which has to advance while the sequence
    // is hidden, or nothing would ever show it.
    seq->GetEffector()->SetLifeTime(1, 5);
    seq->SetDuration(10);
    seq->Play();
    EXPECT_FALSE(seq->IsVisible());
    frame(0.5f);
    frame(0.4f);
    EXPECT_FALSE(seq->IsVisible());
    EXPECT_FLOAT_EQ(seq->GetCurrentTime(), 0);
    EXPECT_FLOAT_EQ(child->GetX(), 0);
    frame(0.2f);  // the effector reaches its life time
    EXPECT_TRUE(seq->IsVisible());
    // The effector has reached 1.1, but the frame that shows the sequence does not yet count for
    // its time. The next one does, in full, and moves the child by 10 a second to 5.
    EXPECT_FLOAT_EQ(seq->GetCurrentTime(), 0);
    frame(0.5f);
    EXPECT_FLOAT_EQ(seq->GetCurrentTime(), 0.5f);
    EXPECT_FLOAT_EQ(child->GetX(), 5);
}

TEST_F(CompositionTest, BlendColourReachesSpriteChildrenThroughNestedSequences)
{
    CompositionElement* a = addChild(seq, "a");
    auto* inner = new CompositionSequence;
    seq->Add(inner);
    inner->Release();
    CompositionElement* deep = addChild(inner, "deep");
    auto* plain = new wf::Element;
    seq->Add(plain);
    plain->Release();
    auto* sprite = new wf::SpriteElement;
    plain->Add(sprite);
    sprite->Release();
    seq->SetBlendColor(0x80FF0000);
    // The casts give the list a single element type, which the loop needs because the four
    // pointers have different classes.
    for (wf::SpriteElement* s : {static_cast<wf::SpriteElement*>(seq), static_cast<wf::SpriteElement*>(a),
                                 static_cast<wf::SpriteElement*>(inner), static_cast<wf::SpriteElement*>(deep)})
        EXPECT_EQ(s->GetBlendColor(), 0x80FF0000u) << s->GetName();
    EXPECT_EQ(sprite->GetBlendColor(), 0xFFFFFFFFu);  // under an element that is not a sprite
}

TEST_F(CompositionTest, ParentInformationLinksChildrenOnce)
{
    CompositionElement* a = addChild(seq, "a");
    CompositionElement* b = addChild(seq, "b");
    seq->RegisterParentInfo("a", "b");
    // A name that matches no child links nothing, yet its entry is dropped when resolved, so the
    // pending count is 0 afterwards.
    seq->RegisterParentInfo("a", "missing");
    seq->RegisterParentInfo("b", "b");  // a link to itself is refused
    seq->ResolveParentInformation();
    EXPECT_EQ(a->GetLinkTarget(), b);
    EXPECT_EQ(b->GetLinkTarget(), nullptr);
    EXPECT_EQ(seq->GetPendingParentInfoCount(), 0u);
    // Resolved entries are used up, so resolving again does not bring back a link that was cut in
    // between.
    a->LinkTo(nullptr);
    seq->ResolveParentInformation();
    EXPECT_EQ(a->GetLinkTarget(), nullptr);

    // A follows B's transform.
    seq->RegisterParentInfo("a", "b");
    seq->ResolveParentInformation();
    b->SetXY(100, 10);
    a->SetXY(1, 2);
    seq->SetVisible(true);
    // Parents go before children, and b before a, because a builds on the transform of the element
    // it is linked to. The result is the sum of both offsets: 100 + 1 and 10 + 2.
    root->UpdateTransform(1);
    seq->UpdateTransform(1);
    b->UpdateTransform(1);
    a->UpdateTransform(1);
    const ph::Vector<float> p = a->GetGlobalTransform().applyToPoint({0, 0});
    EXPECT_FLOAT_EQ(p.x, 101);
    EXPECT_FLOAT_EQ(p.y, 12);
}

TEST_F(CompositionTest, ClippedSequencesClipTheirSubtreeOnly)
{
    pr::RenderContext context;
    ph::Pointer<pr::Animation> picture(new pr::Animation(nullptr, 1, 0, 0, 0, 4, 4));
    picture->Release();
    auto* inner = new CompositionSequence;
    inner->SetName("inner");
    inner->SetZ(1);  // drawn after "after" (z 0), before nothing else
    seq->Add(inner);
    inner->Release();
    auto* after = new CompositionElement(picture.get());
    // One picture serves two elements, one directly under the outer sequence and one inside the
    // inner one, so two quads are expected in the end.
    seq->Add(after);
    after->Release();
    auto* insideInner = new CompositionElement(picture.get());
    inner->Add(insideInner);
    insideInner->Release();
    seq->SetClippingRect(0, 0, 100, 100);
    inner->SetClippingRect(10, 10, 20, 20);

    ASSERT_TRUE(context.BeginFrame());
    root->renderTree(context.GetFrameNumber());
    context.EndFrame();
    // outer on, inner within it, back to the outer, back to the whole screen
    const std::vector<test::ClipCall> want = {{0, 0, 100, 100}, {10, 10, 20, 20}, {0, 0, 100, 100}, {0, 0, 0, 0}};
    // The whole list is compared in order, so a clip that is left on, set twice or not put back
    // after the inner sequence fails the test.
    EXPECT_EQ(system->clips, want);
    EXPECT_EQ(system->quads.size(), 2u);
}
