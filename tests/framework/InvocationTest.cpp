/*
 * Wraps member functions as callbacks, invokes them and checks the call count, the argument, the
 * reported target and the reference count. Target is the receiver and, in one test, also the owner
 * of its own callback. Ownership follows one pattern: new gives an invocation its first reference,
 * ph::Pointer adds a second, and Release drops the first so that the pointer alone keeps it.
 */
#include "framework/Invocation.h"

#include "foundation/AutoreleasePool.h"

#include <gtest/gtest.h>

namespace {

struct Target : ph::RefCounter {
    int calls = 0;
    float last = 0;
    ph::Pointer<wf::Invocation> callback;      // holds a callback on itself
    ph::Pointer<wf::InvocationArg<float>> argCallback;
    int countInsideCall = -1;

    void Ping() { ++calls; }
    void Take(float v)
    {
        ++calls;
        last = v;
    }
    // Drops the callback that is running right now.
    void DropSelf()
    {
        // Taken before reset() empties the pointer. Reading the count through it afterwards works
        // because Invoke holds a reference of its own during the call.
        wf::Invocation* running = callback.get();
        callback.reset();
        countInsideCall = running->GetCount();
    }
};

TEST(MemberInvocationTest, CallsOnlyWithTargetAndMethod)
{
    Target t;
    struct Case {
        Target* target;
        void (Target::*method)();
        int calls;
    };
    const Case cases[] = {
        {&t, &Target::Ping, 1},
        {nullptr, &Target::Ping, 0},
        {&t, nullptr, 0},
    };
    for (const Case& c : cases) {
        // All cases share t, so a count left by the first would show up in the second.
        t.calls = 0;
        ph::Pointer<wf::Invocation> inv(new wf::InvocationImplVoid<Target>(c.target, c.method));
        inv->Release();  // the pointer keeps the only reference
        inv->Invoke();
        EXPECT_EQ(t.calls, c.calls);
        // A null method stops the call but not the report: the third case still answers &t.
        EXPECT_EQ(inv->GetTarget(), static_cast<ph::RefCounter*>(c.target));
    }

    t.calls = 0;
    ph::Pointer<wf::InvocationArg<float>> arg(new wf::InvocationImplArg<Target, float>(&t, &Target::Take));
    arg->Release();
    arg->Invoke(2.5f);
    EXPECT_EQ(t.calls, 1);
    EXPECT_EQ(t.last, 2.5f);
    EXPECT_EQ(arg->GetTarget(), &t);
}

// The method may come from a base class of the target.
struct DerivedTarget : Target {
};

TEST(MemberInvocationTest, FactoriesAutorelease)
{
    DerivedTarget t;
    ph::Pointer<wf::Invocation> kept;
    {
        ph::AutoreleasePool pool;
        auto* stored = wf::MakeInvocation(&t, &Target::Ping);
        wf::MakeInvocationArg(&t, &Target::Take);  // not stored: dies with the pool
        EXPECT_EQ(stored->GetCount(), 1);
        kept = stored;
    }
    // The count went from 1 to 2 when kept took it, and back to 1 when the pool let go.
    EXPECT_EQ(kept->GetCount(), 1);
    kept->Invoke();
    EXPECT_EQ(t.calls, 1);
    EXPECT_EQ(kept->GetTarget(), &t);
}

// A callback may destroy its own holder; the invocation lives until it returns.
TEST(MemberInvocationTest, KeepsItselfAliveWhileRunning)
{
    Target t;
    t.callback = new wf::InvocationImplVoid<Target>(&t, &Target::DropSelf);
    t.callback->Release();
    t.callback->Invoke();
    // One reference before the call, two while Invoke runs, one again after DropSelf resets the
    // holder.
    EXPECT_EQ(t.countInsideCall, 1);
    EXPECT_FALSE(t.callback);
}

TEST(InvocationTest, BaseFormsDoNothing)
{
    ph::Pointer<wf::Invocation> a(new wf::Invocation);
    a->Release();
    a->Invoke();
    EXPECT_EQ(a->GetTarget(), nullptr);
    ph::Pointer<wf::InvocationArg<int>> b(new wf::InvocationArg<int>);
    b->Release();
    b->Invoke(3);
    EXPECT_EQ(b->GetTarget(), nullptr);
}

}  // namespace
