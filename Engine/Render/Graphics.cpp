#include "Engine/Render/Graphics.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Time.h"

namespace {
// Never destroyed: draws still queued when the process ends (a headless run's last frame) would
// otherwise release their meshes after the meshes' own static bookkeeping is gone.
std::vector<InstancedDraw>& queue = *new std::vector<InstancedDraw>();
int queueFrame = -1;

void DropStale() {
    // Nothing renders in headless runs; without this the queue would only grow.
    if (queueFrame != Time::frameCount) {
        queue.clear();
        queueFrame = Time::frameCount;
    }
}
} // namespace

void Graphics::DrawMeshInstanced(std::shared_ptr<const Mesh> mesh, std::shared_ptr<Material> material,
                                 std::span<const Matrix4x4> transforms,
                                 const MaterialPropertyBlock* overrides) {
    DropStale();
    if (!mesh || !material || transforms.empty()) return;
    size_t n = transforms.size();
    if (n > static_cast<size_t>(InstancedDraw::MaxInstances)) {
        Log::Warningf("RENDER DrawMeshInstanced: {} instances, drawing the first {}", n,
                      InstancedDraw::MaxInstances);
        n = InstancedDraw::MaxInstances;
    }
    InstancedDraw d;
    d.mesh = std::move(mesh);
    d.material = std::move(material);
    if (overrides) d.overrides = *overrides;
    d.transforms.assign(transforms.begin(), transforms.begin() + static_cast<std::ptrdiff_t>(n));
    queue.push_back(std::move(d));
}

const std::vector<InstancedDraw>& Graphics::Queued() {
    DropStale();
    return queue;
}

void Graphics::ClearQueue() {
    queue.clear();
}
