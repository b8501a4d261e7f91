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

    // The part of the count that script values hold (a constructor's creation
    // reference and its value's, a script's own AddRef, ...): a script gives
    // up these and no more. The script binding keeps it.
    int32_t GetScriptReferences() const { return scriptReferences_; }
    void AddScriptReference() { ++scriptReferences_; }
    // One of them leaves the script's hands; false when it holds none.
    bool TakeScriptReference()
    {
        if (scriptReferences_ == 0)
            return false;
        --scriptReferences_;
        return true;
    }

    // A handle that reads dead once this object is being destroyed.
    LivenessRef WatchLiveness() const { return liveness_.watch(); }

private:
    int32_t count_ = 1;  // the creator's reference
    int32_t scriptReferences_ = 0;
    LivenessSource liveness_;
};

}  // namespace ph
