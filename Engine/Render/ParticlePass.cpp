/*
 * Gathers the live particles of the enabled systems for one camera, packs each into an instance
 * matrix and draws them as instanced quads. Collect splits the particles by blend mode and sorts
 * the alpha ones by depth; Batch then cuts both lists into draws that share one quad and one of
 * two materials. The draws sit in a pool whose first `used` entries belong to the latest Collect,
 * which Render calls itself before drawing.
 */
#include "Engine/Render/ParticlePass.h"

#include "Engine/Core/Transform.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Render/SceneRenderer.h"

#include <algorithm>

namespace {
// Here a_Model carries data, not a transform. Corners lie at plus or minus 0.5, so the size is the
// full edge length: size 2 puts them 1 unit from the centre along each camera axis.
const char* vertexSource = R"(
layout(location = 0) in vec3 a_Position;
layout(location = 3) in vec2 a_UV;
layout(location = 4) in mat4 a_Model;
uniform mat4 u_ViewProj;
uniform vec4 _CameraRight;
uniform vec4 _CameraUp;
out vec2 v_UV;
out vec4 v_Color;
void main() {
    vec3 corner = (_CameraRight.xyz * a_Position.x + _CameraUp.xyz * a_Position.y) * a_Model[0].w;
    v_UV = a_UV;
    v_Color = a_Model[1];
    gl_Position = u_ViewProj * vec4(a_Model[0].xyz + corner, 1.0);
}
)";

// A soft disc, so no texture is needed: full in the middle, fading to nothing at the rim.
const char* fragmentSource = R"(
in vec2 v_UV;
in vec4 v_Color;
out vec4 o_Color;
void main() {
    vec2 d = v_UV * 2.0 - 1.0;
    float r2 = dot(d, d);
    if (r2 >= 1.0) discard;
    float soft = (1.0 - r2) * (1.0 - r2);
    o_Color = vec4(v_Color.rgb, v_Color.a * soft);
}
)";

ShaderProperty VectorProperty(const char* name, float x, float y, float z) {
    return {name, -1, ShaderPropertyType::Vector, {x, y, z, 0.0f}};
}

/// A unit quad in the billboard's plane, wound to face the camera.
std::shared_ptr<const Mesh> Quad() {
    static const std::shared_ptr<const Mesh> quad = [] {
        auto m = std::make_shared<Mesh>("ParticleQuad");
        const Vector3 n{0, 0, -1};
        // The UVs run from 0 to 1 across the quad; the fragment shader maps them to -1..1 to
        // centre its disc, so other values would shift or cut it.
        m->vertices = {{{-0.5f, -0.5f, 0}, n, Color::White(), {0, 0}},
                       {{-0.5f, 0.5f, 0}, n, Color::White(), {0, 1}},
                       {{0.5f, 0.5f, 0}, n, Color::White(), {1, 1}},
                       {{0.5f, -0.5f, 0}, n, Color::White(), {1, 0}}};
        m->indices = {0, 1, 3, 1, 2, 3};
        m->MarkChanged();
        return m;
    }();
    return quad;
}

// The blend mode is set on the material, so each mode has its own, built on the first call and
// shared by later batches. Any mode but Alpha gets the additive one, the same split Collect makes.
std::shared_ptr<Material> MaterialFor(BlendMode blend) {
    static const std::shared_ptr<Material> alpha = [] {
        auto m = std::make_shared<Material>(Shader::Find("Particles"), "ParticlesAlpha");
        m->SetBlend(BlendMode::Alpha);
        return m;
    }();
    static const std::shared_ptr<Material> add = [] {
        auto m = std::make_shared<Material>(Shader::Find("Particles"), "ParticlesAdditive");
        m->SetBlend(BlendMode::Additive);
        return m;
    }();
    return blend == BlendMode::Alpha ? alpha : add;
}

const int CameraRightId = Shader::PropertyToID("_CameraRight");
const int CameraUpId = Shader::PropertyToID("_CameraUp");

Matrix4x4 Instance(Vector3 at, float size, Color c) {
    Matrix4x4 m;
    m.m = {at.x, at.y, at.z, size, c.r, c.g, c.b, c.a, 0, 0, 0, 0, 0, 0, 0, 0};
    return m;
}
} // namespace

ShaderSource ParticlePass::Source() {
    return {"Particles",
            vertexSource,
            fragmentSource,
            {VectorProperty("_CameraRight", 1, 0, 0), VectorProperty("_CameraUp", 0, 1, 0)},
            {},
            RenderQueue::Transparent,
            BlendMode::Additive};
}

void ParticlePass::Collect(const Camera& camera) {
    alpha.clear();
    additive.clear();
    used = 0;
    particles = 0;
    const Vector3 eye = camera.transform().Position();
    const Vector3 forward = camera.transform().Forward();
    for (const ParticleSystem* ps : ParticleSystem::EnabledSystems()) {
        if (ps->ParticleCount() == 0 || !ps->IsActiveAndEnabled()) continue;
        if (ps->Settings().blend == BlendMode::Alpha)
            ps->ForEachParticle([&](Vector3 at, float size, Color col) {
                // Depth along the view axis, not straight distance: seen from the origin along +z,
                // a particle at (3, 0, 4) has depth 4, not 5.
                alpha.push_back({Vector3::Dot(at - eye, forward), Instance(at, size, col)});
            });
        else
            ps->ForEachParticle(
                [&](Vector3 at, float size, Color col) { additive.push_back(Instance(at, size, col)); });
    }
    // One sort covers all alpha systems together, so the particles of overlapping effects
    // interleave by depth. Being stable, it keeps the collection order where depths are equal.
    std::stable_sort(alpha.begin(), alpha.end(), [](const Sorted& a, const Sorted& b) { return a.depth > b.depth; });
    ordered.clear();
    for (const Sorted& s : alpha)
        ordered.push_back(s.instance);
    Batch(BlendMode::Alpha, ordered, camera);
    Batch(BlendMode::Additive, additive, camera);
}

void ParticlePass::Batch(BlendMode blend, std::span<const Matrix4x4> instances, const Camera& camera) {
    const Vector3 right = camera.transform().Right();
    const Vector3 up = camera.transform().Up();
    // 2500 instances become draws of 1023, 1023 and 454; an empty list makes none.
    for (size_t at = 0; at < instances.size(); at += InstancedDraw::MaxInstances) {
        const size_t n = std::min(instances.size() - at, static_cast<size_t>(InstancedDraw::MaxInstances));
        // Pool entries are reused along with their transform storage. An entry may have held the
        // other blend mode last time, so its material must be set again.
        if (used == batches.size()) batches.emplace_back();
        InstancedDraw& d = batches[used++];
        d.mesh = Quad();
        d.material = MaterialFor(blend);
        d.overrides.SetVector(CameraRightId, right);
        d.overrides.SetVector(CameraUpId, up);
        d.transforms.assign(instances.begin() + static_cast<std::ptrdiff_t>(at),
                            instances.begin() + static_cast<std::ptrdiff_t>(at + n));
        particles += static_cast<int>(n);
    }
}

void ParticlePass::Render(const Camera& camera, RenderDevice& device, RenderStats& stats) {
    Collect(camera);
    for (const InstancedDraw& d : Draws()) {
        device.DrawInstanced(d, false);
        stats.instancedCalls++;
        stats.instances += static_cast<int>(d.transforms.size());
        stats.triangles += 2 * static_cast<int>(d.transforms.size());
    }
    // Overwritten, while the counters above add to what stats already holds.
    stats.particles = particles;
}
