#pragma once
#include "foundation/RefCounter.h"
#include <cstdint>
#include <new>

namespace ph {

// A counted byte buffer. Owns its bytes when kOwns is set in flags.
template <class T>
class Data : public RefCounter {
public:
    enum : uint32_t { kOwns = 1 };

    // Size 0 gives no buffer; a failed allocation gives an empty buffer too.
    explicit Data(uint32_t size) : flags(kOwns)
    {
        if (size) {
            bytes = new (std::nothrow) T[size];
            this->size = bytes ? size : 0;
        }
    }
    ~Data() override
    {
        if ((flags & kOwns) && size)
            delete[] bytes;
        size = 0;
    }

    uint32_t flags = 0;
    uint32_t size = 0;
    T* bytes = nullptr;
};

}  // namespace ph
