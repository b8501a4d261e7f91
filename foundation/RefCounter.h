#pragma once
#include <cstdint>

namespace ph {

// Base of every engine object: owns its own reference count and deletes itself
// when the last reference goes. Main thread only, so the count is a plain int.
class RefCounter {
public:
    RefCounter() = default;
    RefCounter(const RefCounter&) = delete;
    RefCounter& operator=(const RefCounter&) = delete;
    virtual ~RefCounter() = default;

    void AddRef() { ++count_; }
    void Release()
    {
        if (--count_ == 0)
            delete this;
    }
    int32_t GetCount() const { return count_; }

private:
    int32_t count_ = 1;  // the creator's reference
};

}  // namespace ph
