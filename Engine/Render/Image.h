#pragma once
#include "Engine/Render/Color.h"

#include <cstdint>
#include <string>
#include <vector>

/// 8-bit RGBA pixels, top row first (as an image file stores them).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    void Resize(int w, int h);
    bool Empty() const { return width <= 0 || height <= 0; }
    /// x from the left, y from the top; the caller keeps them in range.
    Color Pixel(int x, int y) const;
    /// Half the width and height (at least 1), each pixel the mean of the 2x2 it replaces.
    Image HalfSize() const;
    /// Writes a PNG; false when the file cannot be written whole, with the reason in why when given,
    /// else in an error line. A file left half written is removed.
    bool WritePng(const std::string& path, std::string* why = nullptr) const;
};
