/*
 * Holds an 8-bit RGBA picture in one tightly packed buffer, row by row and four bytes a pixel, and
 * reads, halves and saves it. Resize sets the sizes and the buffer together and the other methods
 * index by that agreement, so code that edits the fields by hand must keep rgba.size() at width *
 * height * 4. WritePng encodes into memory first and opens the file only once that has worked.
 */
#include "Engine/Render/Image.h"

#include "Engine/Core/Log.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stb_image_write.h>

void Image::Resize(int w, int h) {
    width = w > 0 ? w : 0;
    height = h > 0 ? h : 0;
    // assign overwrites what was there, so old pixels do not survive a resize: the picture comes
    // back transparent black.
    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
}

Color Image::Pixel(int x, int y) const {
    assert(x >= 0 && y >= 0 && x < width && y < height);
    const uint8_t* p =
        &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

Image Image::HalfSize() const {
    Image out;
    // Odd sides round down: 5x3 becomes 2x1, and the fifth column and third row are not read.
    out.Resize(std::max(1, width / 2), std::max(1, height / 2));
    if (Empty()) return out;
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int y = 0; y < out.height; ++y) {
        // A side one pixel long reads its one row or column twice.
        const uint8_t* r0 = &rgba[static_cast<size_t>(std::min(2 * y, height - 1)) * stride];
        const uint8_t* r1 = &rgba[static_cast<size_t>(std::min(2 * y + 1, height - 1)) * stride];
        uint8_t* o = &out.rgba[static_cast<size_t>(y) * static_cast<size_t>(out.width) * 4];
        for (int x = 0; x < out.width; ++x) {
            const size_t a = static_cast<size_t>(std::min(2 * x, width - 1)) * 4;
            const size_t b = static_cast<size_t>(std::min(2 * x + 1, width - 1)) * 4;
            // The sum is made in int, so four bytes of 255 fit, and the + 2 rounds to nearest: 0,
            // 0, 1, 1 gives (2 + 2) / 4 = 1.
            for (size_t c = 0; c < 4; ++c)
                o[static_cast<size_t>(x) * 4 + c] =
                    static_cast<uint8_t>((r0[a + c] + r0[b + c] + r1[a + c] + r1[b + c] + 2) / 4);
        }
    }
    return out;
}

namespace {
// Appends rather than assigns, since the encoder may hand over its output in several pieces.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

/// The encoded bytes into path; "" on success, else why not.
std::string WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return std::strerror(errno);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Flushing brings out errors still held in the buffer, such as a full disk, and errno is saved
    // before fclose can change it. The calls stand left of && so that they run even after an
    // earlier failure.
    ok = std::fflush(f) == 0 && ok;
    const int err = errno;
    ok = std::fclose(f) == 0 && ok;
    if (ok) return {};
    std::remove(path.c_str());
    return std::strerror(err ? err : EIO);
}
} // namespace

bool Image::WritePng(const std::string& path, std::string* why) const {
    std::string failure;
    std::string bytes;
    if (Empty())
        failure = "the picture is empty";
    else if (!stbi_write_png_to_func(&AppendBytes, &bytes, width, height, 4, rgba.data(), width * 4))
        failure = "the picture could not be encoded";
    else
        failure = WriteFile(path, bytes);
    if (failure.empty()) return true;
    if (why)
        *why = failure;
    else
        Log::Errorf("RENDER cannot write {}: {}", path, failure);
    return false;
}
