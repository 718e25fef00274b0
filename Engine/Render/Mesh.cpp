#include "Engine/Render/Mesh.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace {
std::atomic<uint64_t> nextMeshId{1};
std::mutex retiredMutex;
std::vector<uint64_t> retired;
} // namespace

Mesh::Mesh(std::string n) : name(std::move(n)), id(nextMeshId++) {}

Mesh::~Mesh() {
    std::lock_guard lock(retiredMutex);
    retired.push_back(id);
}

std::vector<uint64_t> Mesh::TakeRetiredIds() {
    std::lock_guard lock(retiredMutex);
    return std::exchange(retired, {});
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
