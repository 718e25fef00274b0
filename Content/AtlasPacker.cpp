/*
 * Fills square pages shelf by shelf and reports each rectangle's place at its input index,
 * whatever order it was packed in.
 */
#include "Content/AtlasPacker.h"

#include <algorithm>
#include <numeric>

std::vector<AtlasPacker::Place> AtlasPacker::Pack(const std::vector<std::pair<int, int>>& sizes, int& pageCount) const {
    std::vector<size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Indices are sorted rather than the sizes, so out[i] still answers sizes[i]; equal heights
    // keep their input order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sizes[a].second > sizes[b].second; });
    std::vector<Place> out(sizes.size());
    int page = 0, x = WhiteBlock + Padding, y = 0, shelf = 0;
    for (size_t i : order) {
        const int w = std::min(sizes[i].first, size), h = std::min(sizes[i].second, size);
        if (x + w > size) {
            x = 0;
            y += shelf + Padding;
            shelf = 0;
        }
        if (y + h > size) {
            ++page;
            x = WhiteBlock + Padding;
            y = 0;
            shelf = 0;
        }
        out[i] = {page, x, y};
        x += w + Padding;
        shelf = std::max(shelf, h);
    }
    // page is a zero-based index, hence the + 1.
    pageCount = sizes.empty() ? 0 : page + 1;
    return out;
}
