/*
 * Checks how CompositeObject owns, orders, updates and draws its children, by letting nodes write
 * what happens to them into a shared journal. Tree holds the journal and a root; add hangs nodes
 * into the tree, frame runs one update and one draw inside a pool, and the tests compare the
 * journal and the child list with the expected order. Actions planted in onUpdate change the tree
 * while the root is walking it. The pointers that add returns are borrowed, so a test may use one
 * only while a list, a pool or a Pointer still holds the node.
 */
#include "foundation/AutoreleasePool.h"
#include "foundation/Pointer.h"
#include "scene/CompositeObject.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using wf::CompositeObject;
using wf::Object;

// A node that writes its update and draw calls into a shared journal, can run a
// script-like action from its update, and reports its own deletion.
class Node : public CompositeObject {
public:
    Node(std::string tag, std::vector<std::string>* journal, int32_t z = 0) : journal_(journal)
    {
        SetName(tag);
        SetZ(z);
    }
    ~Node() override
    {
        // Runs when the last reference goes, so the place of a "~" line in the journal shows when
        // a node was freed. The journal must outlive the nodes that write to it.
        if (journal_)
            journal_->push_back("~" + GetName());
    }

    bool update(float dt) override
    {
        journal_->push_back("u:" + GetName());
        if (onUpdate) {
            // Moved out before the call, so an action may plant a new onUpdate without destroying
            // the function being run. A moved-from std::function has no specified content, hence
            // the explicit null.
            auto action = std::move(onUpdate);  // runs once
            onUpdate = nullptr;
            action();
        }
        // Read after the action, so an action that clears keep ends this same update. The node's
        // own children are then not updated.
        if (!keep)
            return false;
        return CompositeObject::update(dt);
    }
    void render() override { journal_->push_back("r:" + GetName()); }
    void kill() { dead_ = true; }

    std::function<void()> onUpdate;
    bool keep = true;

private:
    std::vector<std::string>* journal_;
};

// Names of the journal lines of one kind, in order. It cuts two characters, which fits "u:" and
// "r:" but not the one-character "~" prefix.
std::vector<std::string> only(const std::vector<std::string>& journal, char kind)
{
    std::vector<std::string> out;
    for (const auto& line : journal)
        if (line[0] == kind)
            out.push_back(line.substr(2));
    return out;
}

struct Tree {
    // Declared before root, so it is destroyed after it: the nodes that die with the root still
    // write their "~" lines here.
    std::vector<std::string> journal;
    ph::Pointer<Node> root;

    Tree() : root(nullptr)
    {
        Node* r = new Node("root", &journal);
        root = r;
        // The Pointer holds its own reference by now; giving back the one from new leaves root as
        // the sole owner.
        r->Release();
    }
    // A child owned by the root's list only.
    Node* add(const std::string& tag, int32_t z = 0, CompositeObject* parent = nullptr)
    {
        Node* n = new Node(tag, &journal, z);
        (parent ? parent : root.get())->Add(n);
        // Leaves the parent's list as the only owner, which is what lets the tests expect exact
        // reference counts and deletions.
        n->Release();
        return n;
    }
    void frame(int32_t id = 1)
    {
        // Nodes removed during the update stay alive until this scope ends, after the draw, so
        // their "~" lines come last in the frame.
        ph::AutoreleasePool pool;
        root->update(0.1f);
        root->renderTree(id);
    }
};

TEST(SceneTree, DrawsNegativeZBehindOwnContentAndHigherZInFront)
{
    struct Case {
        std::vector<int32_t> zs;
        std::vector<std::string> drawOrder;
    };
    // Children are named by insertion index. In the first row c1 (-1) comes before the root's own
    // content, then c2 (0), c3 (2) and c0 (5) follow by rising z. Among equals the child added
    // last is drawn first, so c0 ends up in front.
    const Case cases[] = {
        {{5, -1, 0, 2}, {"c1", "root", "c2", "c3", "c0"}},
        {{0, 0, 0}, {"root", "c2", "c1", "c0"}},
        {{-3, -1, -2}, {"c0", "c2", "c1", "root"}},
        {{1}, {"root", "c0"}},
    };
    for (const auto& c : cases) {
        Tree t;
        for (size_t i = 0; i < c.zs.size(); ++i)
            t.add("c" + std::to_string(i), c.zs[i]);
        ph::AutoreleasePool pool;
        t.root->renderTree(1);
        EXPECT_EQ(only(t.journal, 'r'), c.drawOrder);
    }
}

TEST(SceneTree, EqualZKeepsInsertionOrderAcrossSorts)
{
    Tree t;
    Node* a = t.add("a", 1);
    Node* b = t.add("b", 1);
    Node* c = t.add("c", 1);
    for (int round = 0; round < 3; ++round) {
        // Forces a real sort each round although no z has changed; a sort that is not stable could
        // swap the equal children.
        t.root->SetNeedsSort();
        t.root->SortIfNeeded();
        EXPECT_EQ(t.root->GetChildAt(0), a);
        EXPECT_EQ(t.root->GetChildAt(1), b);
        EXPECT_EQ(t.root->GetChildAt(2), c);
    }
}

TEST(SceneTree, SetZFlagsTheParentOnlyOnChange)
{
    Tree t;
    Node* a = t.add("a", 0);
    t.add("b", 5);
    // Clears the flag first, so that what is read below can only come from SetZ.
    t.root->SortIfNeeded();
    ASSERT_FALSE(t.root->NeedsSort());
    a->SetZ(0);
    EXPECT_FALSE(t.root->NeedsSort());
    // From 0 to 10, a passes b's 5. The draw below has to sort by itself, since nothing here calls
    // SortIfNeeded again.
    a->SetZ(10);
    EXPECT_TRUE(t.root->NeedsSort());
    {
        ph::AutoreleasePool pool;
        t.root->renderTree(1);
    }
    EXPECT_EQ(only(t.journal, 'r').back(), "a");  // drawn last, in front
}

// Script actions run from inside the update of child "b" of children a, b, c, d.
TEST(SceneTree, ChangesDuringTheUpdatePassKeepThePassConsistent)
{
    struct Case {
        const char* what;
        std::function<void(Tree&, Node* b)> action;
        std::vector<std::string> updated;
        std::vector<std::string> drawn;
        std::vector<std::string> listAfter;
    };
    // In the expected lists, a child that is gone before its turn is not updated, one added during
    // the pass is drawn in the same frame but first updated in the next, and b's own "u:" line is
    // there in each case because it is written before the action runs.
    const Case cases[] = {
        {"b destroys itself", [](Tree&, Node* b) { b->Destroy(); }, {"root", "a", "b", "c", "d"},
         {"root", "d", "c", "a"}, {"a", "c", "d"}},
        {"b destroys c", [](Tree& t, Node*) { t.root->GetChildByName("c", false)->Destroy(); },
         {"root", "a", "b", "d"}, {"root", "d", "b", "a"}, {"a", "b", "d"}},
        {"b adds e", [](Tree& t, Node*) { t.add("e"); }, {"root", "a", "b", "c", "d"},
         {"root", "e", "d", "c", "b", "a"}, {"a", "b", "c", "d", "e"}},
        {"b removes every child",
         [](Tree& t, Node*) { t.root->RemoveAllChildren(); }, {"root", "a", "b"}, {"root"}, {}},
        {"b destroys a and compacts the list under the pass",
         [](Tree& t, Node*) {
             // Compaction turns [a, b, c, d] into [b, c, d]. The pass was at index 1 and goes on
             // with index 2, which now holds d, so c misses this one update but is still drawn.
             t.root->GetChildByName("a", false)->Destroy();
             t.root->SetNeedsSort();
             t.root->SortIfNeeded();
         },
         {"root", "a", "b", "d"}, {"root", "d", "c", "b"}, {"b", "c", "d"}},
        {"b marks itself dead and compacts the list under its own update",
         [](Tree& t, Node* b) {
             // The compaction drops the dead b as well as c's emptied slot. That leaves [a, d], so
             // the next index, 2, is past the end and d is not updated in this frame.
             b->kill();
             t.root->Remove(t.root->GetChildByName("c", false));
             t.root->SetNeedsSort();
             t.root->SortIfNeeded();
         },
         {"root", "a", "b"}, {"root", "d", "a"}, {"a", "d"}},
        {"b returns false", [](Tree&, Node* b) { b->keep = false; }, {"root", "a", "b", "c", "d"},
         {"root", "d", "c", "a"}, {"a", "c", "d"}},
        // Finished is finished wherever it went: the new parent neither runs it
        // again (d comes later in this pass) nor keeps it (a came earlier).
        {"b moves itself under d and returns false",
         [](Tree& t, Node* b) {
             b->AttachTo(t.root->GetChildByName("d", false));
             b->keep = false;
         },
         {"root", "a", "b", "c", "d"}, {"root", "d", "c", "a"}, {"a", "c", "d"}},
        {"b moves itself under a and returns false",
         [](Tree& t, Node* b) {
             b->AttachTo(t.root->GetChildByName("a", false));
             b->keep = false;
         },
         {"root", "a", "b", "c", "d"}, {"root", "d", "c", "a"}, {"a", "c", "d"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tree t;
        t.add("a");
        Node* b = t.add("b");
        t.add("c");
        t.add("d");
        // The pass starts from a settled list, a to d at indices 0 to 3, which the expected
        // results of the compacting cases depend on.
        t.root->SortIfNeeded();
        Tree* tp = &t;
        // Refers to the entry in cases, which outlives the frame below, so the lambda can capture
        // it by reference.
        const auto& action = c.action;
        b->onUpdate = [tp, b, &action] { action(*tp, b); };
        t.frame();
        EXPECT_EQ(only(t.journal, 'u'), c.updated);
        // All children have z 0: the root's own content comes first.
        EXPECT_EQ(only(t.journal, 'r'), c.drawn);
        std::vector<std::string> list;
        // GetChildAt gives null for an emptied slot, so reading the names relies on the frame
        // having compacted the list.
        for (size_t i = 0; i < t.root->GetChildCount(); ++i)
            list.push_back(t.root->GetChildAt(i)->GetName());
        EXPECT_EQ(list, c.listAfter);
        EXPECT_FALSE(t.root->NeedsCompaction());
    }
}

TEST(SceneTree, PausedAndInvisibleChildren)
{
    Tree t;
    Node* paused = t.add("paused");
    t.add("under", 0, paused);
    // Pausing stops the whole branch: "under" is not paused itself but gets no update, because its
    // parent's update never runs.
    paused->Stop();
    Node* hidden = t.add("hidden");
    t.add("hiddenChild", 0, hidden);
    hidden->Hide();
    Node* pausedDead = t.add("pausedDead");
    pausedDead->SetPaused(true);
    t.frame();
    // Paused: not updated, drawn; invisible: updated, not drawn.
    EXPECT_EQ(only(t.journal, 'u'), (std::vector<std::string>{"root", "hidden", "hiddenChild"}));
    EXPECT_EQ(only(t.journal, 'r'), (std::vector<std::string>{"root", "pausedDead", "paused", "under"}));
    // Dead while paused: removed by the next pass all the same.
    t.journal.clear();
    pausedDead->kill();
    t.frame();
    EXPECT_EQ(t.root->GetChildByName("pausedDead", false), nullptr);
    EXPECT_NE(std::find(t.journal.begin(), t.journal.end(), "~pausedDead"), t.journal.end());
}

TEST(SceneTree, DeadFlagWithoutRemovalLeavesAtTheNextPass)
{
    Tree t;
    Node* f = t.add("flagged");
    // Sets only the flag and tells the parent nothing, so the child still counts until the next
    // update finds it.
    f->kill();
    EXPECT_EQ(t.root->GetChildCount(), 1u);
    {
        ph::AutoreleasePool pool;
        t.root->update(0.1f);
        EXPECT_EQ(t.root->GetChildCount(), 0u);
    }
    EXPECT_EQ(t.journal.back(), "~flagged");
}

TEST(SceneTree, RemovalHandsTheReferenceToThePool)
{
    Tree t;
    Node* a = t.add("a");
    {
        ph::AutoreleasePool pool;
        // The list's reference passes to the pool instead of being dropped, so the count stays 1
        // and a can be read up to the end of this scope. The slot is only emptied, which keeps the
        // indices of the other children steady during a pass.
        t.root->Remove(a);
        EXPECT_EQ(a->Parent(), nullptr);
        EXPECT_EQ(t.root->GetChildCount(), 1u);  // emptied, not erased
        EXPECT_EQ(t.root->GetChildAt(0), nullptr);
        EXPECT_EQ(a->GetCount(), 1);
        EXPECT_EQ(t.journal, std::vector<std::string>{});
    }
    EXPECT_EQ(t.journal, std::vector<std::string>{"~a"});
    t.root->CompactChildren();
    EXPECT_EQ(t.root->GetChildCount(), 0u);
}

TEST(SceneTree, InsertMovesAChildBetweenParents)
{
    Tree t;
    Node* p1 = t.add("p1");
    Node* p2 = t.add("p2");
    Node* child = t.add("child", 0, p1);
    {
        ph::AutoreleasePool pool;
        // The old list's reference goes to the pool and the new list takes its own, which makes
        // two until the pool ends.
        p2->Add(child);
        EXPECT_EQ(child->Parent(), p2);
        EXPECT_EQ(p1->GetChildAt(0), nullptr);
        EXPECT_EQ(child->GetCount(), 2);  // the new list's and the pool's
    }
    EXPECT_EQ(child->GetCount(), 1);
    EXPECT_EQ(p2->GetChildByName("child", false), child);
    p2->Add(child);  // already there: stays where it is
    EXPECT_EQ(p2->GetChildCount(), 1u);
}

TEST(SceneTree, InsertClampsTheIndex)
{
    Tree t;
    t.add("a");
    Node* b = new Node("b", &t.journal);
    // With one child in the list, 1000 is cut to 1 and b is appended. Inserting c at 0 then gives
    // [c, a, b].
    t.root->Insert(b, 1000);
    b->Release();
    Node* c = new Node("c", &t.journal);
    t.root->Insert(c, 0);
    c->Release();
    EXPECT_EQ(t.root->GetChildAt(0), c);
    EXPECT_EQ(t.root->GetChildAt(2), b);
}

TEST(SceneTree, RefusesNullAndCyclesWithALogLine)
{
    Tree t;
    Node* a = t.add("a");
    Node* b = t.add("b", 0, a);
    test::LogCapture cap(0);
    ph::AutoreleasePool pool;
    t.root->Add(nullptr);
    t.root->Insert(nullptr, 0);
    t.root->Remove(nullptr);
    EXPECT_EQ(cap.count("null child"), 3);
    // A list owns its children, so a cycle would hold its own references and never be freed. An
    // object counts as its own descendant here, and a refused call must leave the old links as
    // they were.
    b->Add(a);       // a is b's parent
    b->Add(t.root.get());  // the root is b's grandparent
    a->Add(a);
    EXPECT_EQ(cap.count("descendants"), 3);
    EXPECT_EQ(a->Parent(), t.root.get());
    EXPECT_EQ(b->Parent(), a);
    EXPECT_EQ(t.root->Parent(), nullptr);
    EXPECT_EQ(t.root->GetChildCount(), 1u);
}

TEST(SceneTree, GetChildByNameSearchesDepthFirst)
{
    Tree t;
    Node* first = t.add("first");
    Node* deepX = t.add("x", 0, first);
    Node* x = t.add("x");
    EXPECT_EQ(t.root->GetChildByName("x", false), x);
    // The branch under "first" is searched before its sibling "x", so the deeper node wins.
    // Without the deep search only the root's direct children are looked at.
    EXPECT_EQ(t.root->GetChildByName("x", true), deepX);
    EXPECT_EQ(t.root->GetChildByName("X", true), nullptr);
    EXPECT_EQ(t.root->GetChildByName("first", true), first);
}

TEST(SceneTree, DestroyedParentLeavesChildrenUnlinked)
{
    std::vector<std::string> journal;
    // Declared after the journal so that the child, freed at the end of the test, can still write
    // to it.
    ph::Pointer<Node> kept;
    {
        ph::AutoreleasePool pool;
        auto* parent = new Node("parent", &journal);
        auto* child = new Node("child", &journal);
        parent->Add(child);
        kept = child;
        child->Release();
        parent->Release();  // the parent dies here
    }
    EXPECT_EQ(journal, std::vector<std::string>{"~parent"});
    EXPECT_EQ(kept->Parent(), nullptr);
    // With the parent gone, both calls must cope with having no list to leave. The object itself
    // stays valid because kept still holds it.
    kept->Detach();
    kept->Destroy();
    EXPECT_TRUE(kept->IsDead());
}

TEST(SceneTree, RemovalWithoutAPoolKeepsTheObject)
{
    Tree t;
    Node* a = t.add("a");
    t.root->Remove(a);  // no pool: kept (and logged by the foundation), never freed under us
    EXPECT_EQ(a->GetCount(), 1);
    EXPECT_EQ(a->Parent(), nullptr);
    // Gives back the reference the list used to hold. It has to happen before t goes, since the
    // destructor writes to its journal.
    a->Release();
}

}  // namespace
