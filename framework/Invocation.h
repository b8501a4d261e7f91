#pragma once
#include "foundation/AutoreleasePool.h"
#include "foundation/Pointer.h"
#include "foundation/RefCounter.h"

#include <type_traits>

namespace wf {

// A stored callback without an argument. The base does nothing; script forms
// (framework/ScriptInvocation.h) call Lua, member forms call an engine object.
class Invocation : public ph::RefCounter {
public:
    // The engine object a member callback calls into; null for script callbacks.
    virtual ph::RefCounter* GetTarget() { return nullptr; }
    virtual void Invoke() {}
};

// The one-argument form. T is passed by value: an object pointer, a float or a point.
template <class T>
class InvocationArg : public ph::RefCounter {
public:
    using ArgType = T;
    virtual ph::RefCounter* GetTarget() { return nullptr; }
    virtual void Invoke(T) {}
};

// Calls a member function of an engine object. The target is not retained: the
// holder of this callback must not outlive it (in practice the target or
// something it owns holds the callback).
template <class Owner>
class InvocationImplVoid : public Invocation {
    static_assert(std::is_base_of<ph::RefCounter, Owner>::value, "targets are engine objects");

public:
    using Method = void (Owner::*)();

    InvocationImplVoid(Owner* target, Method method) : target_(target), method_(method) {}

    ph::RefCounter* GetTarget() override { return target_; }

    void Invoke() override
    {
        if (!target_ || !method_)
            return;
        ph::Pointer<Invocation> self(this);  // the call may destroy our holder
        (target_->*method_)();
    }

private:
    Owner* target_;
    Method method_;
};

template <class Owner, class A>
class InvocationImplArg : public InvocationArg<A> {
    static_assert(std::is_base_of<ph::RefCounter, Owner>::value, "targets are engine objects");

public:
    using Method = void (Owner::*)(A);

    InvocationImplArg(Owner* target, Method method) : target_(target), method_(method) {}

    ph::RefCounter* GetTarget() override { return target_; }

    void Invoke(A argument) override
    {
        if (!target_ || !method_)
            return;
        ph::Pointer<InvocationArg<A>> self(this);  // the call may destroy our holder
        (target_->*method_)(argument);
    }

private:
    Owner* target_;
    Method method_;
};

// Member callbacks come back autoreleased: store them before the current pool
// ends. The method may be declared in a base class of the target's class.
template <class Owner, class Base>
InvocationImplVoid<Owner>* MakeInvocation(Owner* target, void (Base::*method)())
{
    return ph::Autorelease(new InvocationImplVoid<Owner>(target, method));
}

template <class A, class Owner, class Base>
InvocationImplArg<Owner, A>* MakeInvocationArg(Owner* target, void (Base::*method)(A))
{
    return ph::Autorelease(new InvocationImplArg<Owner, A>(target, method));
}

}  // namespace wf
