#pragma once
#include <vector>

/// Places rectangles on square pages in shelves (tallest first), with a gap between neighbours so that
/// filtering never reaches into the next picture. The top-left corner of every page is kept free for a
/// white block.
class AtlasPacker {
public:
    struct Place {
        int page = 0, x = 0, y = 0;
    };
    static constexpr int Padding = 6;
    static constexpr int WhiteBlock = 8;

    explicit AtlasPacker(int pageSize) : size(pageSize) {}
    /// Places of the sizes in the order given; a size larger than a page is clamped to it.
    std::vector<Place> Pack(const std::vector<std::pair<int, int>>& sizes, int& pageCount) const;

private:
    int size;
};
