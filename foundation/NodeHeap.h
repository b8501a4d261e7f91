#pragma once
#include <cstddef>

namespace ph {

// Memory for scene nodes. Nodes of one size lie side by side in slabs of their
// own, apart from the rest of the heap: a frame's walks over thousands of nodes
// then read dense memory whatever the heap looked like when they were made (a
// scene built after another one was drawn otherwise lands among the graphics
// driver's blocks and walks about 1.5 times slower). A freed block waits for
// the next node of its size; slabs are kept for the life of the process. The
// slabs share regions of 2 MiB that the kernel is asked to back with large
// pages, so a frame's walk does not miss in the address translations either.
// Any thread. Sanitizer builds take every node from the global heap, so that their
// checks see each one.
void* AllocateNode(std::size_t size);
// `size` is the one the block was allocated with.
void FreeNode(void* block, std::size_t size);
// Whether nodes come from the slabs (false in sanitizer builds).
bool NodesArePooled();

}  // namespace ph
