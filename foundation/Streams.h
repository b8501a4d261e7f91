#pragma once
#include "foundation/RefCounter.h"

#include <cstdint>

namespace ph {

// Read side of every file the engine opens. Streams are counted; whoever opens one
// owns the creation reference.
class IInputStream : public RefCounter {
public:
    ~IInputStream() override = default;

    // Bytes delivered, at most count.
    virtual uint32_t read(void* buffer, uint32_t count) = 0;
    virtual uint32_t size() = 0;
    // Absolute position from the start.
    virtual bool seek(uint32_t position) = 0;
    // The whole content, owned by the stream; null when there is none.
    virtual const char* data() = 0;
    virtual uint32_t tell() = 0;
    virtual bool eof() = 0;

    // True when the last 4 bytes are the little-endian CRC-32 of everything before
    // them. Leaves the read position where it was.
    bool testCheckSum();
};

// Write side of every file the engine writes.
class IOutputStream : public RefCounter {
public:
    ~IOutputStream() override = default;

    // count when the whole block was written, else 0.
    virtual uint32_t write(const void* buffer, uint32_t count) = 0;
    // Relative to the current position.
    virtual bool seek(int32_t offset) = 0;
};

}  // namespace ph
