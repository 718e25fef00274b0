#include "Engine/Render/Mesh.h"

#include "Engine/Render/DeviceResourceIds.h"

#include <utility>

namespace {
// Never destroyed: statics of other files (queued draws, shared primitives) let their meshes go at
// exit in an order no file controls.
DeviceResourceIds& Ids() {
    static auto* ids = new DeviceResourceIds();
    return *ids;
}
} // namespace

Mesh::Mesh(std::string n) : name(std::move(n)), id(Ids().Next()) {}

Mesh::~Mesh() {
    Ids().Retire(id);
}

std::vector<uint64_t> Mesh::TakeRetiredIds() {
    return Ids().TakeRetired();
}

void Mesh::MarkChanged() {
    ++version;
    if (vertices.empty()) {
        boundsMin = boundsMax = Vector3::Zero();
        return;
    }
    boundsMin = boundsMax = vertices[0].position;
    for (const Vertex& v : vertices) {
        boundsMin = Vector3::Min(boundsMin, v.position);
        boundsMax = Vector3::Max(boundsMax, v.position);
    }
}
