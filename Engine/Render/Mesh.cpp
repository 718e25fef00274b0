#include "Engine/Render/Mesh.h"

#include "Engine/Render/DeviceResourceIds.h"

#include <utility>

namespace {
// Constant-initialised, so it outlives every mesh a static owns.
constinit DeviceResourceIds ids;
} // namespace

Mesh::Mesh(std::string n) : name(std::move(n)), id(ids.Next()) {}

Mesh::~Mesh() {
    ids.Retire(id);
}

std::vector<uint64_t> Mesh::TakeRetiredIds() {
    return ids.TakeRetired();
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
