#pragma once
#include "Engine/Core/Matrix4x4.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/Shader.h"

#include <memory>
#include <span>
#include <vector>

class Camera;
struct RenderStats;

/// Draws the live particles of every active particle system as camera-facing quads, instanced in
/// batches of up to 1023: the alpha-blended ones back to front (they cover one another), then the
/// additive ones in any order (adding does not care). Drawn after the scene's transparent meshes.
class ParticlePass {
public:
    /// The particle shader "Particles": one instance per particle, centre and size in the first column
    /// of the instance matrix, colour in the second.
    static ShaderSource Source();

    /// The batches for this camera; pure scene walk, no device needed.
    void Collect(const Camera& camera);
    std::span<const InstancedDraw> Draws() const { return {batches.data(), used}; }
    /// Particles in the batches of the last Collect.
    int ParticleCount() const { return particles; }
    /// Collect, then draw the batches on the device, counted into stats.
    void Render(const Camera& camera, RenderDevice& device, RenderStats& stats);

private:
    struct Sorted {
        float depth;
        Matrix4x4 instance;
    };
    void Batch(BlendMode blend, std::span<const Matrix4x4> instances, const Camera& camera);

    std::vector<Sorted> alpha;
    std::vector<Matrix4x4> additive;
    std::vector<Matrix4x4> ordered;
    std::vector<InstancedDraw> batches;
    size_t used = 0;
    int particles = 0;
};
