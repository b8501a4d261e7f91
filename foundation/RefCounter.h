#pragma once
#include "foundation/Liveness.h"

#include <cstdint>

namespace ph {

// Base of every engine object: owns its own reference count and deletes itself
// when the last reference goes, and the liveness cell of those who watch it
// without a reference (made on first need). Main thread only, so the count is
// a plain int.
class RefCounter {
public:
    RefCounter() = default;
    RefCounter(const RefCounter&) = delete;
    RefCounter& operator=(const RefCounter&) = delete;
    virtual ~RefCounter() = default;

    void AddRef() { ++count_; }
    void Release()
    {
        if (--count_ == 0) {
            // Dead before any destructor runs: what they call sees it gone.
            liveness_.markDead();
            delete this;
        }
    }
    int32_t GetCount() const { return count_; }

    // A handle that reads dead once this object is being destroyed.
    LivenessRef WatchLiveness() const { return liveness_.watch(); }

private:
    int32_t count_ = 1;  // the creator's reference
    LivenessSource liveness_;
};

}  // namespace ph
