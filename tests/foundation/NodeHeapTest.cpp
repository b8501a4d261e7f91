// The scene nodes' heap: blocks that never overlap, of every size, from any
// thread; nodes of one size side by side; freed blocks used again.
#include "foundation/NodeHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Addresses are kept as integers so that blocks from separate allocations can be sorted and
// compared. The size is the one asked for, which FreeNode() needs again.
struct Block {
    uintptr_t start;
    size_t size;
};

// Fills each block with its own byte and checks that none changed another.
void expectSeparate(std::vector<Block> blocks)
{
    // All blocks are filled before any is checked, or a later write would go unnoticed. Blocks 256
    // apart share a byte, so an overlap between those is left to the address check below.
    for (size_t i = 0; i < blocks.size(); ++i)
        std::memset(reinterpret_cast<void*>(blocks[i].start), static_cast<int>(i & 0xFF), blocks[i].size);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(blocks[i].start);
        ASSERT_TRUE(std::all_of(bytes, bytes + blocks[i].size, [&](unsigned char b) { return b == (i & 0xFF); }))
            << "block " << i << " of " << blocks[i].size << " bytes was written by another";
    }
    std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.start < b.start; });
    for (size_t i = 1; i < blocks.size(); ++i)
        EXPECT_LE(blocks[i - 1].start + blocks[i - 1].size, blocks[i].start);
}

void freeAll(const std::vector<Block>& blocks)
{
    for (const Block& b : blocks)
        ph::FreeNode(reinterpret_cast<void*>(b.start), b.size);
}

// The flags of the mapping that holds `address`, from the kernel's map of this
// process; empty when none holds it.
std::string mappingFlags(const void* address)
{
    const auto a = reinterpret_cast<uintptr_t>(address);
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(maps, line)) {
        uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream range(line);
        // A mapping starts with a line such as "from-to" in hex, followed by lines of named
        // fields. A field name may also begin with a hex digit, so the dash is checked too.
        if (range >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= a && a < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return {};
}

}  // namespace

TEST(NodeHeap, BlocksOfEverySizeAreAlignedAndSeparate)
{
    std::vector<Block> blocks;
    // 100000 bytes is more than a whole 64 KiB slab. The 200 blocks are all held at once, since a
    // freed block could rightly be handed out again.
    for (size_t size : {1, 8, 16, 17, 100, 392, 2047, 2048, 2049, 100000})
        for (int n = 0; n < 20; ++n)
            blocks.push_back({reinterpret_cast<uintptr_t>(ph::AllocateNode(size)), size});
    for (const Block& b : blocks)
        EXPECT_EQ(0u, b.start % 16) << b.size;
    expectSeparate(blocks);
    freeAll(blocks);
}

TEST(NodeHeap, NodesOfOneSizeLieSideBySideAndFreedOnesAreUsedAgain)
{
    if (!ph::NodesArePooled())
        GTEST_SKIP() << "the sanitizers' build takes nodes from the global heap";
    // A size no other test here frees, rounded up to 1040: nothing waits in its list.
    constexpr size_t kSize = 1030;
    std::vector<void*> nodes;
    for (int i = 0; i < 1000; ++i)
        nodes.push_back(ph::AllocateNode(kSize));
    // Counts steps of exactly 1040 bytes in allocation order. 1000 nodes have 999 steps, and 1000
    // / 63 is 15 in integers, so at least 984 must match.
    int adjacent = 0;
    for (size_t i = 1; i < nodes.size(); ++i)
        adjacent += static_cast<char*>(nodes[i]) - static_cast<char*>(nodes[i - 1]) == 1040;
    // 63 nodes to a 64 KiB slab: only a new slab breaks the run.
    EXPECT_GE(adjacent, 999 - 1000 / 63) << "nodes of one size are not side by side";
    // The addresses of the first pass. Later rounds may return them in another order, but none
    // from outside this set.
    const std::set<void*> first(nodes.begin(), nodes.end());
    for (int round = 0; round < 20; ++round) {
        for (void* n : nodes)
            ph::FreeNode(n, kSize);
        for (void*& n : nodes) {
            n = ph::AllocateNode(kSize);
            ASSERT_TRUE(first.count(n)) << "round " << round << ": the heap grew instead of using a freed block";
        }
    }
    for (void* n : nodes)
        ph::FreeNode(n, kSize);
}

TEST(NodeHeap, ThreadsMakeAndFreeNodesAtOnce)
{
    const auto work = [](unsigned seed, std::vector<Block>* kept) {
        std::vector<std::pair<unsigned char*, size_t>> live;
        for (int i = 0; i < 20000; ++i) {
            // Unsigned overflow wraps, so a seed gives the same sizes on each run, from 8 to 607
            // bytes. The low bits of such a generator repeat quickly, hence the shift.
            seed = seed * 1103515245u + 12345u;
            const size_t size = 8 + (seed >> 8) % 600;
            auto* block = static_cast<unsigned char*>(ph::AllocateNode(size));
            std::memset(block, static_cast<int>(seed & 0xFF), size);
            live.push_back({block, size});
            // Keeps 64 blocks alive per thread, so allocations and frees interleave and freed
            // blocks can come back while others are in use.
            if (live.size() > 64) {
                // The oldest still holds what was written into it.
                auto [old, oldSize] = live.front();
                const unsigned char mark = old[0];
                ASSERT_TRUE(std::all_of(old, old + oldSize, [&](unsigned char b) { return b == mark; }));
                ph::FreeNode(old, oldSize);
                live.erase(live.begin());
            }
        }
        for (auto [block, size] : live)
            kept->push_back({reinterpret_cast<uintptr_t>(block), size});
    };
    // Sized before the threads start, so the pointers to its elements stay valid. Each thread
    // fills its own vector, which needs no lock.
    std::vector<std::vector<Block>> kept(4);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t)
        threads.emplace_back(work, t + 1, &kept[t]);
    for (std::thread& t : threads)
        t.join();
    std::vector<Block> all;
    for (const auto& k : kept)
        all.insert(all.end(), k.begin(), k.end());
    expectSeparate(all);
    // Frees on this thread what the four workers allocated. With 64 blocks from each there are
    // 256, so expectSeparate() gives each its own byte.
    freeAll(all);
}

TEST(NodeHeap, NodesOfEverySizeShareRegionsAdvisedForLargePages)
{
    if (!ph::NodesArePooled())
        GTEST_SKIP() << "the sanitizers' build takes nodes from the global heap";
    if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "this kernel has no large pages for ordinary memory";
    if (!std::ifstream("/proc/self/smaps"))
        GTEST_SKIP() << "no map of this process to read";
    std::vector<std::pair<void*, size_t>> nodes;
    for (size_t size : {24, 112, 304, 400, 1024})
        nodes.emplace_back(ph::AllocateNode(size), size);
    for (const auto& [node, size] : nodes) {
        const std::string flags = mappingFlags(node);
        ASSERT_FALSE(flags.empty()) << size;
        // "hg" is the kernel's mark for a mapping advised to use large pages. It shows that the
        // advice was given, not that large pages are in use.
        EXPECT_NE(std::string::npos, flags.find(" hg")) << "a node of " << size << " bytes: " << flags;
    }
    for (const auto& [node, size] : nodes)
        ph::FreeNode(node, size);
}
