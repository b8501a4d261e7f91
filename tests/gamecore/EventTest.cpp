/*
 * Tests how gf::EventDispatcher delivers events: the order of listeners, stopping, the origin it
 * records, changes made during a dispatch, and who keeps listeners and events alive. Listeners
 * append their names to a shared list as they run, and the tests compare that list with the
 * expected order. The fixture's helpers give up the reference an object is created with, so the
 * counts checked show only what smart pointers and the dispatcher hold.
 */
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/StringUtils.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// A listener that records its name and runs an optional action.
class Listener : public gf::EventListener {
public:
    Listener(Calls& calls, std::string name, std::function<void(gf::Event*)> action = nullptr)
        : calls_(calls), name_(std::move(name)), action_(std::move(action))
    {
    }
    void Invoke(gf::Event* event) override
    {
        // Recorded before the action runs, so a listener that stops or releases the event is still
        // listed. The event is not touched after the action, which may have dropped its last
        // reference.
        calls_.push_back(name_);
        if (action_)
            action_(event);
    }

private:
    Calls& calls_;
    std::string name_;
    std::function<void(gf::Event*)> action_;
};

class Dispatcher : public gf::EventDispatcher {};

class EventTest : public ::testing::Test {
protected:
    // The smart pointer takes a reference and Release gives up the one from creation, leaving
    // `made` as the owner once this returns. The raw pointer stays valid until `made` is cleared,
    // or longer if a dispatcher holds the listener.
    Listener* listener(const std::string& name, std::function<void(gf::Event*)> action = nullptr)
    {
        ph::Pointer<Listener> l(new Listener(calls, name, std::move(action)));
        l->Release();
        made.push_back(l);
        return l.get();
    }
    // The returned pointer holds the sole reference, so a count of 1 after a dispatch means the
    // dispatcher kept none.
    ph::Pointer<gf::Event> event(const std::string& type = "click")
    {
        ph::Pointer<gf::Event> e(new gf::Event(type));
        e->Release();
        return e;
    }

    // Members are destroyed in reverse order: the dispatcher lets go of its listeners first, then
    // `made`, then the list they refer to, and the pool last.
    ph::AutoreleasePool pool;
    Calls calls;
    std::vector<ph::Pointer<Listener>> made;
    Dispatcher dispatcher;
};

TEST_F(EventTest, ListenersRunInOrderPerTypeAndTwiceWhenAddedTwice)
{
    Listener* a = listener("a");
    dispatcher.addEventListener("click", a);
    dispatcher.addEventListener("click", listener("b"));
    dispatcher.addEventListener("other", listener("x"));
    dispatcher.addEventListener("click", a);
    ph::Pointer<gf::Event> e = event();
    EXPECT_TRUE(dispatcher.dispatchEvent(e.get()));
    EXPECT_EQ(calls, (Calls{"a", "b", "a"}));
    EXPECT_EQ(e->GetOrigin(), &dispatcher);
    EXPECT_EQ(e->GetPhase(), 0);
    EXPECT_EQ(e->GetCount(), 1);

    calls.clear();
    // One call removes every entry of this listener for the type: a, b, a becomes b.
    dispatcher.removeEventListener("click", a);
    dispatcher.dispatchEvent(e.get());
    EXPECT_EQ(calls, Calls{"b"});
    EXPECT_EQ(a->GetCount(), 1);  // both entries released
}

TEST_F(EventTest, StopEndsTheWalkButTheDispatchStillSucceeds)
{
    dispatcher.addEventListener("click", listener("a", [](gf::Event* e) { e->Stop(true); }));
    dispatcher.addEventListener("click", listener("b"));
    ph::Pointer<gf::Event> e = event();
    EXPECT_TRUE(dispatcher.dispatchEvent(e.get()));
    EXPECT_EQ(calls, Calls{"a"});

    // Already stopped: the first listener still runs, no other.
    Dispatcher second;
    second.addEventListener("click", listener("c"));
    second.addEventListener("click", listener("d"));
    calls.clear();
    EXPECT_TRUE(second.dispatchEvent(e.get()));
    EXPECT_EQ(calls, Calls{"c"});
    EXPECT_EQ(e->GetOrigin(), &second);
}

// The origin is the last sender while it lives, and null after: never the
// address of a dispatcher that is gone.
TEST_F(EventTest, OriginIsTheLastSenderAndNullOnceItIsGone)
{
    ph::Pointer<gf::Event> e = event();
    {
        Dispatcher gone;
        // No listener is registered, yet the origin is still recorded.
        gone.dispatchEvent(e.get());
        EXPECT_EQ(e->GetOrigin(), &gone);
    }
    EXPECT_EQ(e->GetOrigin(), nullptr);
    dispatcher.dispatchEvent(e.get());
    EXPECT_EQ(e->GetOrigin(), &dispatcher);
}

// The result of a dispatch tells whether the type has a list, not whether a listener ran: it is
// true with the emptied list and false once all lists are removed.
TEST_F(EventTest, TypeKeepsItsEmptiedListUntilAllAreRemoved)
{
    Listener* a = listener("a");
    dispatcher.addEventListener("click", a);
    dispatcher.removeEventListener("click", a);
    dispatcher.removeEventListener("nothing", a);
    EXPECT_TRUE(dispatcher.hasEventListener("click"));
    ph::Pointer<gf::Event> e = event();
    EXPECT_TRUE(dispatcher.dispatchEvent(e.get()));
    EXPECT_EQ(e->GetCount(), 1);
    dispatcher.removeAllEventListeners();
    EXPECT_FALSE(dispatcher.hasEventListener("click"));
    EXPECT_FALSE(dispatcher.dispatchEvent(e.get()));
    EXPECT_EQ(e->GetOrigin(), &dispatcher);
    EXPECT_TRUE(calls.empty());
}

TEST_F(EventTest, ListenersChangedDuringADispatchTakeEffectNextTime)
{
    // Needs its own reference: it is not yet registered when `made` is cleared, so nothing else
    // would keep it alive until "a" adds it.
    ph::Pointer<Listener> late(listener("late"));
    Listener* b = listener("b");
    dispatcher.addEventListener("click", listener("a", [&](gf::Event*) {
        dispatcher.removeEventListener("click", b);
        dispatcher.addEventListener("click", late.get());
    }));
    dispatcher.addEventListener("click", b);
    made.clear();  // b is held by the dispatcher alone: its removal must not free it mid-walk
    // The temporary event lives to the end of the full statement, so the raw pointer is good for
    // the whole dispatch.
    dispatcher.dispatchEvent(event().get());
    EXPECT_EQ(calls, (Calls{"a", "b"}));
    calls.clear();
    // "a" adds "late" a second time during this dispatch, but the walk does not pick up the new
    // entry, so "late" runs once.
    dispatcher.dispatchEvent(event().get());
    EXPECT_EQ(calls, (Calls{"a", "late"}));
}

// A counted event that notes its deletion.
class NotedEvent : public gf::Event {
public:
    // The flag belongs to the test, so it can still be read after the event is gone.
    NotedEvent(bool& deleted) : Event("click"), deleted_(deleted) {}
    ~NotedEvent() override { deleted_ = true; }

private:
    bool& deleted_;
};

TEST_F(EventTest, ListenerThatDropsTheLastReferenceToTheEventIsSafe)
{
    bool deleted = false;
    // Held by a raw pointer so that the creation reference is the only one outside the dispatch.
    // The count goes from 1 to 2 when the dispatch takes its own, to 1 when "drop" releases, and
    // to 0 at the end.
    gf::Event* e = new NotedEvent(deleted);
    dispatcher.addEventListener("click", listener("drop", [](gf::Event* ev) { ev->Release(); }));
    dispatcher.addEventListener("click", listener("next", [&](gf::Event*) { EXPECT_FALSE(deleted); }));
    EXPECT_TRUE(dispatcher.dispatchEvent(e));  // the dispatch's own reference keeps it to the end
    EXPECT_EQ(calls, (Calls{"drop", "next"}));
    // Deletion right after the dispatch shows that its reference was given back and not leaked.
    EXPECT_TRUE(deleted);
}

// A refused null must not even create the type's list, since an emptied list would still make
// hasEventListener true.
TEST_F(EventTest, NullListenerIsRefused)
{
    dispatcher.addEventListener("click", nullptr);
    EXPECT_FALSE(dispatcher.hasEventListener("click"));
}

}  // namespace
