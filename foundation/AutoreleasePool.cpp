#include "foundation/AutoreleasePool.h"
#include "foundation/Log.h"

namespace ph {
namespace {
std::vector<AutoreleasePool*>& poolStack()
{
    static std::vector<AutoreleasePool*> stack;  // never shrinks its storage; no allocation per frame
    return stack;
}
}  // namespace

AutoreleasePool::AutoreleasePool() { poolStack().push_back(this); }

AutoreleasePool::~AutoreleasePool()
{
    poolStack().pop_back();
    // Releases may run destructors that autorelease more objects: those go to the
    // pool that is now current, and the count is read once so they are not ours.
    const size_t n = objects_.size();
    for (size_t i = 0; i < n; ++i)
        objects_[i]->Release();
}

AutoreleasePool* AutoreleasePool::current()
{
    auto& stack = poolStack();
    return stack.empty() ? nullptr : stack.back();
}

RefCounter* autoreleaseObject(RefCounter* object)
{
    if (!object)
        return nullptr;
    if (AutoreleasePool* pool = AutoreleasePool::current()) {
        pool->add(object);
    } else {
        static bool warned = false;
        if (!warned) {
            warned = true;
            PH_LOG(1) << "autorelease with no pool open: the object is kept";
        }
    }
    return object;
}

}  // namespace ph
