#pragma once
// Include first in every file that uses luabind: it gives luabind the holder
// rules of ph::Pointer before any of luabind's templates are instantiated.
//
// - Holder type: ph::Pointer<T> (class_<T, Bases, ph::Pointer<T>>); luabind finds
//   ph::get_pointer (foundation/Pointer.h) by argument-dependent lookup.
// - A script-constructed object starts at count 2: creation plus its holder.
// - A plain pointer handed to Lua is wrapped without a reference.
// - adopt(): the holder gives up its reference through ph::release_ownership,
//   which detaches and autoreleases, so the object survives until the adopting
//   engine call has retained it.
// - Never use void as the result type of call_function, call_member or
//   wrap_base::call (with these luabind headers a failing void call terminates
//   the process): use luabind::object, inside wf::script::SafeCall.
#include "foundation/AutoreleasePool.h"
#include "foundation/Pointer.h"

namespace ph {

template <class T>
void release_ownership(Pointer<T>& holder)
{
    if (T* object = holder.detach())
        Autorelease(object);
}

// The holder of a plain pointer owns no reference: adopting through it leaves
// the count as it is (the adopter retains).
template <class T>
void release_ownership(T*&)
{
}

}  // namespace ph

#include <luabind/luabind.hpp>
