/*
 * Checks the reference counting that other objects build on: the smart pointer, the autorelease
 * pools, the watchers that hold no reference, and the data buffer. A tracked object counts its
 * live instances, so each test can compare the count of references with the moment of destruction.
 * An object starts with one reference, which its creator has to release or hand to a pool.
 */
#include "foundation/AutoreleasePool.h"
#include "foundation/Data.h"
#include "foundation/Pointer.h"

#include <gtest/gtest.h>

namespace {

// Counts live instances so a test can see exactly when an object dies.
struct Tracked : ph::RefCounter {
    // Shared by all instances and therefore by the tests, which is why the fixture sets it back to
    // zero before each one.
    static int alive;
    ph::RefCounter* onDeath = nullptr;  // autoreleased from the destructor
    Tracked() { ++alive; }
    ~Tracked() override
    {
        // Counted down first, so the object is already recorded as dead when its destructor hands
        // another one to a pool.
        --alive;
        if (onDeath)
            ph::Autorelease(onDeath);
    }
};
int Tracked::alive = 0;

struct RefCounting : ::testing::Test {
    void SetUp() override { Tracked::alive = 0; }
};

TEST_F(RefCounting, PointerRetainsAndReleases)
{
    auto* t = new Tracked;
    EXPECT_EQ(t->GetCount(), 1);
    {
        ph::Pointer<Tracked> p(t);
        EXPECT_EQ(t->GetCount(), 2);
        ph::Pointer<ph::RefCounter> base = p;  // converting copy
        EXPECT_EQ(t->GetCount(), 3);
        p = p;  // self-assignment never drops the last reference
        p = t;
        EXPECT_EQ(t->GetCount(), 3);
    }
    EXPECT_EQ(t->GetCount(), 1);
    t->Release();
    EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(RefCounting, AssigningSoleOwnerToItselfKeepsObject)
{
    // Creation and the pointer make two references; the release leaves one. Both assignments below
    // then run at a count of 1, where releasing the old target before retaining the new one would
    // destroy the object.
    ph::Pointer<Tracked> p(new Tracked);
    p.get()->Release();  // the pointer is now the only owner
    ph::Pointer<Tracked>& alias = p;
    p = alias;
    p = p.get();
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_EQ(p->GetCount(), 1);
    p.reset();
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_FALSE(p);
}

TEST_F(RefCounting, PoolReleasesOncePerAutorelease)
{
    Tracked* kept = new Tracked;
    Tracked* twice = new Tracked;
    {
        ph::AutoreleasePool pool;
        ph::Autorelease(new Tracked);
        // The extra reference brings the count to 2, so the drain leaves 1 and the object
        // survives.
        ph::Autorelease(kept)->AddRef();
        twice->AddRef();
        ph::Autorelease(twice);
        ph::Autorelease(twice);
        // The pool keeps one entry per call, not per object: 1 + 1 + 2. Nothing is released until
        // the scope ends.
        EXPECT_EQ(pool.size(), 4u);
        EXPECT_EQ(Tracked::alive, 3);
    }
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_EQ(kept->GetCount(), 1);
    kept->Release();
    EXPECT_EQ(ph::AutoreleasePool::current(), nullptr);
}

TEST_F(RefCounting, NestedPoolsAndAutoreleaseDuringDrain)
{
    ph::AutoreleasePool outer;
    auto* survivor = new Tracked;
    {
        ph::AutoreleasePool inner;
        EXPECT_EQ(ph::AutoreleasePool::current(), &inner);
        auto* dying = new Tracked;
        dying->onDeath = survivor;  // lands in the outer pool while inner drains
        ph::Autorelease(dying);
    }
    EXPECT_EQ(ph::AutoreleasePool::current(), &outer);
    // The survivor must not be added to the list being drained, so the inner pool has to stop
    // being current before it releases its entries.
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_EQ(outer.size(), 1u);
}

TEST_F(RefCounting, AutoreleaseWithoutPoolKeepsObject)
{
    ASSERT_EQ(ph::AutoreleasePool::current(), nullptr);
    auto* t = new Tracked;
    EXPECT_EQ(ph::Autorelease(t), t);
    // With no pool the call changes nothing, so the caller still owns the reference and must
    // release it.
    EXPECT_EQ(t->GetCount(), 1);
    EXPECT_EQ(ph::Autorelease<Tracked>(nullptr), nullptr);
    t->Release();
}

// A watcher holds no reference: it sees the death, however many watch, and
// its handle outlives the object safely.
TEST_F(RefCounting, WatchersSeeTheDeathWithoutKeepingTheObject)
{
    auto* t = new Tracked;
    ph::LivenessRef first = t->WatchLiveness();
    ph::LivenessRef second = t->WatchLiveness();
    ph::WeakLink<Tracked> link(t);
    EXPECT_EQ(t->GetCount(), 1);
    EXPECT_TRUE(first.alive());
    EXPECT_EQ(link.get(), t);
    // A copy taken while the object lives must learn of the death too.
    ph::LivenessRef copy = first;
    t->Release();
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_FALSE(first.alive());
    EXPECT_FALSE(second.alive());
    EXPECT_FALSE(copy.alive());
    EXPECT_EQ(link.get(), nullptr);
    EXPECT_FALSE(ph::LivenessRef().alive());
    EXPECT_EQ(ph::WeakLink<Tracked>().get(), nullptr);
}

TEST(Data, SizeZeroHasNoBuffer)
{
    auto* empty = new ph::Data<char>(0);
    EXPECT_EQ(empty->size, 0u);
    EXPECT_EQ(empty->bytes, nullptr);
    empty->Release();
    auto* d = new ph::Data<char>(16);
    EXPECT_EQ(d->size, 16u);
    EXPECT_NE(d->bytes, nullptr);
    // A data object that allocated its own buffer is flagged as the owner of it.
    EXPECT_TRUE(d->flags & ph::Data<char>::kOwns);
    d->Release();
}

}  // namespace
