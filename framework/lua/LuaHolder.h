#pragma once
// Include first in every file that uses luabind: it gives luabind the holder
// rules of engine objects before any of luabind's templates are instantiated.
//
// - Holder type: ph::Pointer<T> (class_<T, Bases, ph::Pointer<T>>); luabind finds
//   ph::get_pointer (foundation/Pointer.h) by argument-dependent lookup.
// - A script-constructed object starts at count 2: creation plus its holder.
// - A plain pointer handed to Lua is wrapped without a reference.
// - The script's references: the object counts those that script values hold
//   (ph::RefCounter::GetScriptReferences): a value made from a ph::Pointer
//   holds one, a constructor's creation reference and a script's own "AddRef"
//   are the script's too, and so is the creation reference of a factory that
//   hands it over (HandToScript). "Release" and "Autorelease" give up one of
//   them; past them they raise a Lua error naming the class and the method
//   and release nothing. A value that is collected, or adopted, gives up its
//   own while the script holds any.
// - adopt(): the holder gives up its reference, autoreleased, so the object
//   survives until the adopting engine call has retained it. A second
//   adoption of the same Lua value changes nothing.
// - A script value never reaches a dead object. One that holds a reference
//   keeps its object alive; one without (a plain pointer, an adopted value, a
//   value whose reference a script's own "Release" gave up) watches the
//   object's liveness cell, and a method call or property read on it after
//   the object died raises a Lua error naming the class and the method, in
//   whichever coroutine it runs. luabind's own == and tostring still work on it.
// - A constructor runs only on a new instance of its class (or of a script
//   class derived from it): any other first argument raises a Lua error and
//   builds nothing. A script class whose __init never ran its base's raises
//   one when it is called.
// - Never use void as the result type of call_function, call_member or
//   wrap_base::call (with these luabind headers a failing void call terminates
//   the process): use luabind::object, inside wf::script::SafeCall.
#include "foundation/AutoreleasePool.h"
#include "foundation/Pointer.h"
#include "foundation/RefCounter.h"

#include <boost/mpl/bool.hpp>
#include <luabind/config.hpp>
#include <luabind/detail/instance_holder.hpp>

#include <type_traits>
#include <utility>

struct lua_State;

namespace ph {

// The holder of a plain pointer owns no reference: adopting through it leaves
// the count as it is (the adopter retains).
template <class T>
void release_ownership(T*&)
{
}

}  // namespace ph

namespace wf {
namespace script {

using luabind::detail::class_id;

// Called by a holder asked for its object after the object died. Inside a
// bound call on the engine's state or a coroutine of it (where luabind turns
// a C++ exception into a Lua error) it throws the error that names the class
// and the method; it returns elsewhere (luabind's own == and tostring, casts
// from engine code), and the holder then answers "no such object".
void ReportDeadObject(class_id dynamicClass, class_id staticClass);

// The class id that asks a holder about liveness instead of a cast (see
// LivenessOf below): an engine holder answers {its object as ph::RefCounter*,
// 0} while the object lives and {null, 1} after; the holder of an instance the
// collector has finished answers {its engine class's class_rep, 2}; other
// holders find no cast.
struct LivenessProbe {};
enum : int { kProbeAlive = 0, kProbeDead = 1, kProbeFinished = 2 };

// The engine object behind `p`, or null for a pointer to anything else
// (which keeps luabind's plain rules).
template <class T>
const ph::RefCounter* CountedObject(T* p)
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_base_of_v<ph::RefCounter, U>) {
        return p;
    } else if constexpr (std::is_polymorphic_v<U>) {
        // A base that is not counted itself (an event dispatcher) of an
        // object that is.
        return dynamic_cast<const ph::RefCounter*>(p);
    } else {
        (void)p;
        return nullptr;
    }
}

// What both engine holders share: the watched liveness, the object as luabind
// found it and the answer to get(). `object` is the static-type pointer.
class HolderCore {
public:
    HolderCore(const ph::RefCounter* counted, class_id staticClass, class_id dynamicClass, void* dynamicPtr)
        : liveness_(counted ? counted->WatchLiveness() : ph::LivenessRef()),
          counted_(const_cast<ph::RefCounter*>(counted)), staticClass_(staticClass), dynamicClass_(dynamicClass),
          dynamicPtr_(dynamicPtr)
    {
    }

    bool alive() const { return liveness_.alive(); }
    bool watched() const { return !liveness_.empty(); }
    // The engine object, or null for a pointer to anything else.
    ph::RefCounter* counted() const { return counted_; }

    // luabind's lookup of the object as `target`. A dead object never reaches
    // the cast graph (its casts read the object's vtable).
    std::pair<void*, int> get(const luabind::detail::cast_graph& casts, class_id target, void* object) const
    {
        if (target == luabind::detail::registered_class<LivenessProbe>::id) {
            if (!watched())
                return {nullptr, -1};
            return alive() ? std::pair<void*, int>(const_cast<ph::RefCounter*>(counted_), kProbeAlive)
                           : std::pair<void*, int>(nullptr, kProbeDead);
        }
        if (watched() && !alive())
            return dead(target, object);
        if (!object)
            return {nullptr, 0};
        return casts.cast(object, staticClass_, target, dynamicClass_, dynamicPtr_);
    }

private:
    // Where ReportDeadObject returns: no match, with the old address for the
    // exact classes only (luabind's == compares it, nothing reads through it).
    std::pair<void*, int> dead(class_id target, void* object) const
    {
        ReportDeadObject(dynamicClass_, staticClass_);
        if (target == dynamicClass_)
            return {dynamicPtr_, -1};
        if (target == staticClass_)
            return {object, -1};
        return {nullptr, -1};
    }

    ph::LivenessRef liveness_;
    ph::RefCounter* counted_;
    class_id staticClass_;
    class_id dynamicClass_;
    void* dynamicPtr_;
};

// One of the script's references on `object` goes (to the current pool when
// `toPool`), if the script holds any; answers whether one went.
inline bool GiveUpScriptReference(ph::RefCounter* object, bool toPool)
{
    if (!object->TakeScriptReference())
        return false;
    if (toPool)
        ph::Autorelease(object);
    else
        object->Release();
    return true;
}

// A script's own "AddRef" of `object`; its "Release", or "Autorelease" when
// `toPool`, through the value at index 1 of `L`: past the script's references
// that is a Lua error naming the class and the method, and nothing goes.
void AddRefFromScript(ph::RefCounter& object);
void GiveUpFromScript(lua_State* L, ph::RefCounter& object, bool toPool);

// A factory's object whose creation reference the script receives: the
// script's "Release" or "Autorelease" may give it up once.
template <class T>
T* HandToScript(T* created)
{
    if (created)
        created->AddScriptReference();
    return created;
}

}  // namespace script
}  // namespace wf

namespace luabind {
namespace detail {

// A script value made from a counted pointer: by construction, or by a
// function answering ph::Pointer<T>. Its reference counts among the script's
// until an adopting call takes it or the value is collected (either gives up
// one of the script's references, if any are left: a script's own "Release"
// may have given this one up already), and it watches the object's liveness
// from the start. Owns that reference while it holds one.
template <class T, class Pointee>
class pointer_holder<ph::Pointer<T>, Pointee> : public instance_holder {
    static_assert(std::is_base_of_v<ph::RefCounter, std::remove_cv_t<T>>, "an engine holder holds a counted object");

public:
    pointer_holder(ph::Pointer<T> p, class_id dynamicClass, void* dynamicPtr)
        : instance_holder(std::is_const<T>::value), object_(p.detach()), holds_(object_ != nullptr),
          core_(wf::script::CountedObject(object_), registered_class<std::remove_cv_t<T>>::id, dynamicClass,
                dynamicPtr)
    {
        if (holds_)
            core_.counted()->AddScriptReference();
    }

    ~pointer_holder() override { giveUp(false); }

    // No engine function takes the holder type from a script: a value is
    // looked up by its class only.
    std::pair<void*, int> get(const cast_graph& casts, class_id target) const override
    {
        return core_.get(casts, target, const_cast<void*>(static_cast<const void*>(object_)));
    }

    // Adoption: the reference goes to the current pool, so the object survives
    // until the adopting call retains it; the value goes on watching.
    void release() override { giveUp(true); }

private:
    void giveUp(bool toPool)
    {
        if (!holds_)
            return;
        holds_ = false;
        if (core_.alive())
            wf::script::GiveUpScriptReference(core_.counted(), toPool);
    }

    T* object_;
    bool holds_;
    wf::script::HolderCore core_;
};

// A script value made from a plain pointer: never a reference; an engine
// object's liveness is watched, any other pointer is luabind's as before.
template <class T, class Pointee>
class pointer_holder<T*, Pointee> : public instance_holder {
public:
    pointer_holder(T* p, class_id dynamicClass, void* dynamicPtr)
        : instance_holder(std::is_const<T>::value), object_(p),
          core_(wf::script::CountedObject(p), registered_class<std::remove_cv_t<T>>::id, dynamicClass, dynamicPtr)
    {
    }

    std::pair<void*, int> get(const cast_graph& casts, class_id target) const override
    {
        if (target == registered_class<T*>::id) {
            if (core_.watched() && !core_.alive())
                return core_.get(casts, target, nullptr);
            return {&object_, 0};
        }
        return core_.get(casts, target, const_cast<void*>(static_cast<const void*>(object_)));
    }

    void release() override
    {
        // An engine object's count stays as it is (the adopter retains);
        // other pointers keep luabind's rule.
        if (!core_.watched())
            release_ownership(object_);
    }

private:
    mutable T* object_;
    wf::script::HolderCore core_;
};

}  // namespace detail
}  // namespace luabind

#include <luabind/luabind.hpp>

#include <memory>
#include <typeinfo>

namespace wf {
namespace script {

// What the value at `index` is: an engine object alive or dead, or anything
// else. Never raises.
enum class ValueLiveness { kNotWatched, kAlive, kDead };
ValueLiveness LivenessOf(lua_State* L, int index);

// The instance that a constructor of the class registered for `constructed`
// builds: its first argument, when that is a new instance of the class (or of
// a script class derived from it) that no constructor has built yet, which
// `built` (a class id the instance's holder answers) tells. Anything else (a
// plain table, the class itself, a number, nil, an instance of another class,
// one already built) raises the Lua error that says so, and nothing is built
// or written.
luabind::detail::object_rep* InstanceToConstruct(const luabind::argument& self, const luabind::type_id& constructed,
                                                 class_id built);

// From now on, making an instance of a script class whose __init did not run
// its base class's constructor raises a Lua error. Once per state, before
// scripts run.
void GuardScriptClassConstruction(lua_State* L);

}  // namespace script
}  // namespace wf

namespace luabind {
namespace detail {

// An engine class's constructor: the instance is checked first, and the
// creation reference counts among the script's (with its value's).
template <class T, class U, class Signature>
struct construct<T, ph::Pointer<U>, Signature> {
    template <class... A>
    void operator()(argument const& self_, A&&... args) const
    {
        object_rep* self =
            wf::script::InstanceToConstruct(self_, typeid(U), registered_class<wf::script::LivenessProbe>::id);
        T* instance = new T(std::forward<A>(args)...);
        inject_backref(self_.interpreter(), instance, instance);
        using holder_type = pointer_holder<ph::Pointer<U>, T>;
        void* storage = self->allocate(sizeof(holder_type));
        self->set_instance(new (storage) holder_type(ph::Pointer<U>(instance), registered_class<T>::id, instance));
        instance->AddScriptReference();
    }
};

// A value class's constructor ("Point"): the same check.
template <class T, class Signature>
struct construct<T, std::unique_ptr<T>, Signature> {
    template <class... A>
    void operator()(argument const& self_, A&&... args) const
    {
        object_rep* self =
            wf::script::InstanceToConstruct(self_, typeid(T), registered_class<std::unique_ptr<T>>::id);
        std::unique_ptr<T> instance(new T(std::forward<A>(args)...));
        inject_backref(self_.interpreter(), instance.get(), instance.get());
        void* naked = instance.get();
        using holder_type = pointer_holder<std::unique_ptr<T>, T>;
        void* storage = self->allocate(sizeof(holder_type));
        self->set_instance(new (storage) holder_type(std::move(instance), registered_class<T>::id, naked));
    }
};

}  // namespace detail
}  // namespace luabind
