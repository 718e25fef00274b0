#include "Engine/Render/Texture.h"

#include "Engine/Render/DeviceResourceIds.h"

#include <utility>

namespace {
// Never destroyed: statics of other files let their textures go at exit in an order no file controls.
DeviceResourceIds& Ids() {
    static auto* ids = new DeviceResourceIds();
    return *ids;
}
} // namespace

Texture::Texture(std::string n) : name(std::move(n)), id(Ids().Next()) {}

Texture::~Texture() {
    Ids().Retire(id);
}

std::vector<uint64_t> Texture::TakeRetiredIds() {
    return Ids().TakeRetired();
}
