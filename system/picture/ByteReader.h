#pragma once
// Reading a picture file the way its decoder reads it: past the end every
// byte reads as 0, as the decoder's own reader gives, and the reader remembers
// that it went there, so a walk over the data can tell a file that ended early.
#include <cstddef>
#include <cstdint>

namespace picture {

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t U8()
    {
        if (pos_ < size_)
            return data_[pos_++];
        overran_ = true;
        return 0;
    }
    uint32_t U16BE()
    {
        const uint32_t high = U8();
        return high << 8 | U8();
    }
    uint32_t U16LE()
    {
        const uint32_t low = U8();
        return low | uint32_t(U8()) << 8;
    }
    uint32_t U32BE()
    {
        const uint32_t high = U16BE();
        return high << 16 | U16BE();
    }
    uint32_t U32LE()
    {
        const uint32_t low = U16LE();
        return low | U16LE() << 16;
    }
    // Moves on n bytes; at the end, and false, when fewer are left.
    bool Skip(uint64_t n)
    {
        if (n > size_ - pos_) {
            pos_ = size_;
            overran_ = true;
            return false;
        }
        pos_ += static_cast<size_t>(n);
        return true;
    }

    size_t Position() const { return pos_; }
    size_t Left() const { return size_ - pos_; }
    bool AtEnd() const { return pos_ >= size_; }
    // True once a read or a skip wanted bytes beyond the end.
    bool Overran() const { return overran_; }
    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool overran_ = false;
};

}  // namespace picture
