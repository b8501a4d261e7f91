/*
 * Replaces the malloc family for the whole process, forwarding each call to the C library while
 * keeping a running total of held bytes and its peak. A meter notes the total when it is made,
 * lowers the peak to it, and later reports how far the peak has risen above that base. Sanitizer
 * builds compile only the stubs at the end.
 */
#include "support/AllocationMeter.h"

#include <atomic>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VEYL_NO_ALLOCATION_METER 1
#endif

#ifndef VEYL_NO_ALLOCATION_METER
#include <malloc.h>

#include <cerrno>
#include <cstdint>

namespace {

// Counts usable sizes, not requested ones, so that a free subtracts exactly what the allocation
// added.
std::atomic<long long> gHeld{0};
std::atomic<long long> gPeak{0};

void counted(void* p)
{
    if (!p)
        return;
    // fetch_add returns the total before the addition, so the size is added again: 1000 held plus
    // a block of 32 gives 1032.
    long long now = gHeld.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                    static_cast<long long>(malloc_usable_size(p));
    long long peak = gPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
    // has recorded one at least as high.
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
}

void uncounted(void* p)
{
    if (p)
        gHeld.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
}

}  // namespace

// The C library's own entry points, which these replacements forward to.
extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t size)
{
    void* p = __libc_malloc(size);
    counted(p);
    return p;
}

void free(void* p)
{
    // Must come before the release, as the size cannot be asked of a freed block.
    uncounted(p);
    __libc_free(p);
}

void* calloc(size_t count, size_t size)
{
    void* p = __libc_calloc(count, size);
    counted(p);
    return p;
}

void* realloc(void* old, size_t size)
{
    // Counted as a free and a new block: the old one may be copied first.
    const long long oldSize = old ? static_cast<long long>(malloc_usable_size(old)) : 0;
    void* p = __libc_realloc(old, size);
    // A failed realloc leaves the old block alive, so the total stays as it was; null for size 0
    // means that the block was freed.
    if (p || size == 0) {
        gHeld.fetch_sub(oldSize);
        counted(p);
    }
    return p;
}

void* memalign(size_t alignment, size_t size)
{
    void* p = __libc_memalign(alignment, size);
    counted(p);
    return p;
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, size_t alignment, size_t size)
{
    // The second test demands a power of two: 24 is a multiple of 8, but 24 & 23 is 16, so it is
    // refused.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = memalign(alignment, size);
    if (!p && size)
        return ENOMEM;
    *out = p;
    return 0;
}

void* valloc(size_t size) { return memalign(4096, size); }

// Rounds up to whole pages: 5000 + 4095 = 9095, masked to 8192.
void* pvalloc(size_t size) { return memalign(4096, (size + 4095) & ~size_t(4095)); }
}

namespace test {

bool AllocationMeter::Available() { return true; }

AllocationMeter::AllocationMeter() : base_(gHeld.load())
{
    // The peak is shared, so making a second meter would wipe out what the first has seen.
    gPeak.store(base_);
}

size_t AllocationMeter::PeakExtra() const
{
    long long extra = gPeak.load() - base_;
    return extra > 0 ? static_cast<size_t>(extra) : 0;
}

}  // namespace test

#else

namespace test {

bool AllocationMeter::Available() { return false; }

AllocationMeter::AllocationMeter() : base_(0) {}

size_t AllocationMeter::PeakExtra() const { return 0; }

}  // namespace test

#endif
