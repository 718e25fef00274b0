#include "Engine/Render/Mesh.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace {
std::atomic<uint64_t> nextMeshId{1};

struct Retired {
    std::mutex mutex;
    std::vector<uint64_t> ids;
};
/// Never destroyed: meshes held by other statics die at exit, in any order, and still report here.
Retired& RetiredIds() {
    static Retired* const r = new Retired;
    return *r;
}
} // namespace

Mesh::Mesh(std::string n) : name(std::move(n)), id(nextMeshId++) {}

Mesh::~Mesh() {
    Retired& r = RetiredIds();
    std::lock_guard lock(r.mutex);
    r.ids.push_back(id);
}

std::vector<uint64_t> Mesh::TakeRetiredIds() {
    Retired& r = RetiredIds();
    std::lock_guard lock(r.mutex);
    return std::exchange(r.ids, {});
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
