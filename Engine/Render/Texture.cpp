#include "Engine/Render/Texture.h"

#include "Engine/Render/DeviceResourceIds.h"

#include <utility>

namespace {
// Constant-initialised, so it outlives every texture a static owns.
constinit DeviceResourceIds ids;
} // namespace

Texture::Texture(std::string n) : name(std::move(n)), id(ids.Next()) {}

Texture::~Texture() {
    ids.Retire(id);
}

std::vector<uint64_t> Texture::TakeRetiredIds() {
    return ids.TakeRetired();
}
