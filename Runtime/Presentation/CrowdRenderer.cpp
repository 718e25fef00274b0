/*
 * Cuts the groups' positions into batches of instance transforms once, then draws them each frame
 * after lifting some figures in a third of the batches. Start builds the batches, and Draw calls
 * Build again, so a direct Draw works too. Transforms, resting heights and owning group sit in
 * parallel lists that share one batch index. Lite mode draws from a thinned copy, which has to be
 * refreshed whenever its full batch moves.
 */
#include "Runtime/Presentation/CrowdRenderer.h"

#include "Engine/Core/Time.h"
#include "Engine/Render/Graphics.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Runtime/Match/PerfMode.h"

#include <algorithm>
#include <cmath>

namespace {
/// The translation's height in a column-major transform.
float& Height(Matrix4x4& m) {
    return m(1, 3);
}
} // namespace

void CrowdRenderer::Start() {
    Build();
}

void CrowdRenderer::LateUpdate() {
    Draw(Time::time, PerfMode::Lite);
}

void CrowdRenderer::Build() {
    if (built) return;
    built = true;
    for (size_t g = 0; g < groups.size(); ++g) {
        const std::vector<Vector3>& at = groups[g].positions;
        for (size_t first = 0; first < at.size(); first += BatchSize) {
            // A batch never mixes groups, since one draw takes one mesh and material: 2500
            // positions give batches of 1023, 1023 and 454.
            const size_t last = std::min(at.size(), first + BatchSize);
            std::vector<Matrix4x4> batch;
            std::vector<float> heights;
            batch.reserve(last - first);
            heights.reserve(last - first);
            for (size_t i = first; i < last; ++i) {
                batch.push_back(Matrix4x4::Translate(at[i]));
                heights.push_back(at[i].y);
            }
            batches.push_back(std::move(batch));
            baseY.push_back(std::move(heights));
            batchGroup.push_back(static_cast<int>(g));
        }
        if (groups[g].material) groups[g].material->enableInstancing = true;
    }
}

int CrowdRenderer::HopPhase(float t) {
    const int half = static_cast<int>(std::floor(2.0f * t));
    // The second modulo keeps the result in 0 to 2 for negative time: t = -0.25 gives half -1 and
    // phase 2, while t = 1.6 gives half 3 and phase 0.
    return ((half % 3) + 3) % 3;
}

void CrowdRenderer::Hop(int b, float t) {
    std::vector<Matrix4x4>& batch = batches[static_cast<size_t>(b)];
    const std::vector<float>& rest = baseY[static_cast<size_t>(b)];
    // Each height is set from the resting height, not added to the current one, so hops cannot
    // pile up. The index shifts the sine and puts the figures out of step.
    for (size_t i = 0; i < batch.size(); i += HopStride)
        Height(batch[i]) = rest[i] + std::max(0.0f, std::sin(9.0f * t + static_cast<float>(i))) * bobAmount;
}

const std::vector<Matrix4x4>& CrowdRenderer::LiteBatch(int b) {
    auto it = lite.find(b);
    if (it != lite.end()) return it->second;
    const std::vector<Matrix4x4>& full = batches[static_cast<size_t>(b)];
    std::vector<Matrix4x4> copy;
    copy.reserve((full.size() + 2) / 3);
    for (size_t i = 0; i < full.size(); i += 3)
        copy.push_back(full[i]);
    return lite.emplace(b, std::move(copy)).first->second;
}

void CrowdRenderer::RefreshLite(int b) {
    const auto it = lite.find(b);
    if (it == lite.end()) return;
    const std::vector<Matrix4x4>& full = batches[static_cast<size_t>(b)];
    // LiteBatch took entry j from 3 * j, so this index stays inside the full batch.
    for (size_t j = 0; j < it->second.size(); ++j)
        it->second[j] = full[3 * j];
}

void CrowdRenderer::Draw(float t, bool liteMode) {
    Build();
    const int phase = HopPhase(t);
    for (int b = 0; b < BatchCount(); ++b) {
        const Group& g = groups[static_cast<size_t>(batchGroup[static_cast<size_t>(b)])];
        if (!g.mesh || !g.material) continue;
        const bool hopping = bobAmount > 0.0f && b % 3 == phase;
        if (hopping) Hop(b, t);
        // The lite copy is taken from the full batch: a hop must reach it too.
        if (hopping && liteMode) RefreshLite(b);
        Graphics::DrawMeshInstanced(g.mesh, g.material, liteMode ? LiteBatch(b) : Batch(b));
    }
}
