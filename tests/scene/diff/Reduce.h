#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

namespace scenediff {

// Delta debugging: cuts chunks out of a failing sequence while what is left
// still fails, halving the chunks when no cut does, down to single items.
// `fails` is asked at most `budget` times (it may also say no to stop early).
template <class T, class Fails>
std::vector<T> Reduce(std::vector<T> items, Fails fails, int budget)
{
    size_t chunks = 2;
    while (items.size() >= 2 && budget > 0) {
        const size_t size = items.size();
        chunks = std::min(chunks, size);
        const size_t chunk = (size + chunks - 1) / chunks;
        bool cut = false;
        for (size_t start = 0; start < size && budget > 0; start += chunk) {
            std::vector<T> rest(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(start));
            rest.insert(rest.end(), items.begin() + static_cast<std::ptrdiff_t>(std::min(start + chunk, size)),
                        items.end());
            --budget;
            if (fails(rest)) {
                items = std::move(rest);
                chunks = std::max<size_t>(chunks - 1, 2);
                cut = true;
                break;
            }
        }
        if (!cut) {
            if (chunks >= size)
                break;
            chunks = std::min(size, chunks * 2);
        }
    }
    return items;
}

}  // namespace scenediff
