/*
 * Keeps a table from texture id to the coordinates of a white texel, and makes a white texture on
 * first demand. That texture enters itself in the table, so a look-up for it succeeds once White
 * has run.
 */
#include "Engine/UI/UiTextures.h"

#include "Engine/Render/Texture.h"

#include <algorithm>
#include <unordered_map>

namespace {
std::unordered_map<uint64_t, Vector2>& Table() {
    static std::unordered_map<uint64_t, Vector2> table;
    return table;
}
} // namespace

void UiTextures::SetWhiteUv(const Texture& texture, Vector2 uv) {
    Table()[texture.Id()] = uv;
}

bool UiTextures::WhiteUv(const Texture& texture, Vector2& uv) {
    // On a miss uv is left as the caller had it.
    const auto it = Table().find(texture.Id());
    if (it == Table().end()) return false;
    uv = it->second;
    return true;
}

const std::shared_ptr<Texture>& UiTextures::White() {
    static const std::shared_ptr<Texture> white = [] {
        auto t = std::make_shared<Texture>("UiWhite");
        t->pixels.Resize(4, 4);
        std::fill(t->pixels.rgba.begin(), t->pixels.rgba.end(), uint8_t{255});
        SetWhiteUv(*t, {0.5f, 0.5f});
        return t;
    }();
    return white;
}
