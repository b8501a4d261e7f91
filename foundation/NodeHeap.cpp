#include "foundation/NodeHeap.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>

namespace ph {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kGranule = 16;  // the global heap's alignment too
// Larger nodes are rare (lists of controls, particle systems): the global heap.
constexpr std::size_t kLargest = 2048;
constexpr std::size_t kSlabBytes = 64 * 1024;
// Slabs are cut from regions the kernel may back with one large page each: the
// thousands of nodes a frame walks then cost one address-translation entry
// instead of a hundred, which matters most right after the thread moved to
// another core (its translations are cold there) and under a hypervisor (each
// miss is a walk of two page tables).
constexpr std::size_t kRegionBytes = 2 * 1024 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

// One size: the blocks given back, and the rest of the current slab.
struct SizeClass {
    FreeBlock* freed = nullptr;
    char* cursor = nullptr;
    char* end = nullptr;
};

std::mutex gLock;
SizeClass gClasses[kLargest / kGranule + 1];  // by size in granules
char* gRegionCursor = nullptr;  // the rest of the current region
char* gRegionEnd = nullptr;

bool pooled(std::size_t size)
{
    return kPooled && size > 0 && size <= kLargest;
}

// A region aligned to its own size, so that it can be one large page.
char* mapRegion()
{
    void* mapped = mmap(nullptr, 2 * kRegionBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t region = (start + kRegionBytes - 1) & ~(kRegionBytes - 1);
    if (region > start)
        munmap(mapped, region - start);
    const std::uintptr_t tail = region + kRegionBytes;
    if (tail < start + 2 * kRegionBytes)
        munmap(reinterpret_cast<void*>(tail), start + 2 * kRegionBytes - tail);
    // Only advice: without large pages the region is ordinary memory.
    madvise(reinterpret_cast<void*>(region), kRegionBytes, MADV_HUGEPAGE);
    return reinterpret_cast<char*>(region);
}

char* takeSlab()
{
    if (gRegionCursor == gRegionEnd) {
        gRegionCursor = mapRegion();
        gRegionEnd = gRegionCursor + kRegionBytes;
    }
    char* slab = gRegionCursor;
    gRegionCursor += kSlabBytes;
    return slab;
}

}  // namespace

void* AllocateNode(std::size_t size)
{
    if (!pooled(size))
        return ::operator new(size);
    const std::size_t granules = (size + kGranule - 1) / kGranule;
    const std::size_t bytes = granules * kGranule;
    std::lock_guard<std::mutex> lock(gLock);
    SizeClass& c = gClasses[granules];
    if (FreeBlock* block = c.freed) {
        c.freed = block->next;
        return block;
    }
    if (static_cast<std::size_t>(c.end - c.cursor) < bytes) {
        c.cursor = takeSlab();
        c.end = c.cursor + kSlabBytes;
    }
    void* block = c.cursor;
    c.cursor += bytes;
    return block;
}

void FreeNode(void* block, std::size_t size)
{
    if (!block)
        return;
    if (!pooled(size)) {
        ::operator delete(block);
        return;
    }
    const std::size_t granules = (size + kGranule - 1) / kGranule;
    std::lock_guard<std::mutex> lock(gLock);
    SizeClass& c = gClasses[granules];
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = c.freed;
    c.freed = freed;
}

bool NodesArePooled()
{
    return kPooled;
}

}  // namespace ph
