#pragma once
#include <cstddef>

namespace test {

// The most heap memory the process held at once while a meter lived, above
// what it held when the meter was made: malloc and its relatives are counted
// on their way to the C library, so every library's allocations count (the
// picture decoder's, zlib's, the sound decoder's). Sanitizer builds bring
// their own allocator and have no meter: Available() is false there and
// tests skip their memory assertions. One meter at a time.
class AllocationMeter {
public:
    static bool Available();

    AllocationMeter();
    // Bytes, most held at once since construction minus the bytes held then.
    size_t PeakExtra() const;

private:
    long long base_;
};

}  // namespace test
