#pragma once
#include "Engine/Render/Image.h"

#include <cstdint>
#include <string>
#include <vector>

/// 8-bit RGBA pixels to draw with; texture coordinate (0, 0) is the image's top-left corner. Shared
/// through std::shared_ptr; the GL device uploads a texture on first use and again after MarkChanged, and
/// frees its copy once the last owner lets the texture go.
class Texture {
public:
    explicit Texture(std::string name = "Texture");
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    std::string name;
    Image pixels;
    /// Drawn smaller than stored (UI art at 1.5 texels per unit): the device keeps a mip chain, and the
    /// quality's mip limit leaves its largest levels off.
    bool mipmaps = false;

    uint64_t Id() const { return id; }
    uint32_t Version() const { return version; }
    /// Call after editing the pixels: asks for a fresh upload.
    void MarkChanged() { ++version; }
    /// Ids of textures deleted since the last call (any thread); devices free their copies.
    static std::vector<uint64_t> TakeRetiredIds();

private:
    uint64_t id;
    uint32_t version = 0;
};
