#pragma once
#include "foundation/RefCounter.h"
#include <cstddef>
#include <vector>

namespace ph {

// A scoped pool that gives up one reference for every object autoreleased into it
// while it is the newest pool. Pools nest strictly: each is a local variable of the
// callback it covers, so the newest pool is always the one that ends first.
class AutoreleasePool {
public:
    AutoreleasePool();
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    // The pool that receives autoreleased objects, or null when none is open.
    static AutoreleasePool* current();

    void add(RefCounter* object) { objects_.push_back(object); }
    size_t size() const { return objects_.size(); }

private:
    std::vector<RefCounter*> objects_;
};

// Hands one reference of `object` to the current pool; the count is unchanged.
// With no pool open the reference is kept (the object leaks rather than dying
// under its caller) and a warning is logged once.
RefCounter* autoreleaseObject(RefCounter* object);

template <class T>
T* Autorelease(T* object)
{
    autoreleaseObject(object);
    return object;
}

}  // namespace ph
