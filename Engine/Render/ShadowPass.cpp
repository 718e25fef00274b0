/*
 * Fits a square depth map around the near part of the camera's view, draws the casters that can
 * touch it, and then tells receivers whether they need the lookup. Render runs the whole chain:
 * fit, cull, draw, and on success it stores the casters' boxes in the light's axes. The Reaches
 * queries compare a receiver's box with those stored boxes, so they describe the latest Render
 * call and must come after it. When that call drew no map, they answer false.
 */
#include "Engine/Render/ShadowPass.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/RenderSettings.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
/// Room above the fitted sphere for casters between the light and the receivers (m).
constexpr float CasterReach = 20.0f;

/// Two unit axes across the light's direction.
void Across(Vector3 light, Vector3& right, Vector3& up) {
    // A nearly vertical light would be almost parallel to Up, and their cross product would shrink
    // towards zero length, so Forward steps in.
    const Vector3 ref = std::fabs(light.y) < 0.99f ? Vector3::Up() : Vector3::Forward();
    right = Vector3::Cross(ref, light).Normalized();
    up = Vector3::Cross(light, right);
}

/// The world box around a mesh's bounds under a model matrix.
void WorldBox(const Mesh& mesh, const Matrix4x4& model, Vector3& lo, Vector3& hi) {
    const Vector3 a = mesh.BoundsMin(), b = mesh.BoundsMax();
    // The box starts inside out, so the first corner replaces both ends.
    lo = Vector3(INFINITY, INFINITY, INFINITY);
    hi = -lo;
    // The bits of k choose min or max for x, y and z; k = 5 gives max x, min y, max z. All eight
    // corners are needed because a rotation can make any of them the extreme one.
    for (int k = 0; k < 8; ++k) {
        const Vector3 p = model.MultiplyPoint3x4({k & 1 ? b.x : a.x, k & 2 ? b.y : a.y, k & 4 ? b.z : a.z});
        lo = Vector3::Min(lo, p);
        hi = Vector3::Max(hi, p);
    }
}

// Rounds down to a multiple of step, also below zero: Snap(-0.3, 0.25) is -0.5.
float Snap(float v, float step) {
    return std::floor(v / step) * step;
}
} // namespace

ShadowPass::Fit ShadowPass::FitView(const Camera& camera, Vector3 lightDirection, float distance) {
    const Transform& t = camera.transform();
    const Vector3 eye = t.Position(), forward = t.Forward(), up = t.Up(), right = t.Right();
    const float tanHalf = std::tan(0.5f * camera.fieldOfView * Mathf::Deg2Rad);
    const float aspect = camera.Aspect();
    // The far distance stays at least 1 cm past the near plane, so the slice of view keeps some
    // depth even when the shadow distance is shorter than the near plane.
    const float nearD = camera.nearClipPlane, farD = std::max(nearD + 0.01f, std::min(camera.farClipPlane, distance));
    std::array<Vector3, 8> corners;
    int k = 0;
    for (float d : {nearD, farD})
        for (float sy : {-1.0f, 1.0f})
            for (float sx : {-1.0f, 1.0f})
                corners[k++] = eye + forward * d + up * (sy * d * tanHalf) + right * (sx * d * tanHalf * aspect);
    Vector3 centre;
    for (const Vector3& c : corners)
        centre += c;
    centre /= 8.0f;
    // A sphere keeps its size when the camera turns, unlike a box around the same corners, so the
    // texel size depends on the lens and the distance and not on the view direction.
    float radius = 0.0f;
    for (const Vector3& c : corners)
        radius = std::max(radius, Vector3::Distance(c, centre));
    // A whole number of decimetres keeps the texel grid, and so the shadow edges, steady.
    radius = std::ceil(radius * 10.0f) / 10.0f;

    const Vector3 light = lightDirection.Normalized();
    Vector3 lr, lu;
    Across(light, lr, lu);
    const float texel = 2.0f * radius / static_cast<float>(MapSize);
    // Only the two axes across the light are snapped, since they decide which texel a point falls
    // in; z moves freely. A radius of 50 m gives texels of about 0.049 m.
    const float x = Snap(Vector3::Dot(centre, lr), texel), y = Snap(Vector3::Dot(centre, lu), texel);
    const float z = Vector3::Dot(centre, light);
    centre = lr * x + lu * y + light * z;

    // Depths are relative to the centre and grow along the light's travel, so the extra reach goes
    // on the near side. A radius of 50 gives -70 to 50.
    const float zNear = -radius - CasterReach, zFar = radius;
    Fit f;
    f.centre = centre;
    f.radius = radius;
    Matrix4x4& m = f.lightViewProjection;
    const Vector3 rows[3] = {lr / radius, lu / radius, light * (2.0f / (zFar - zNear))};
    // Maps the sphere's width to -1..1 and zNear..zFar to -1..1. With -70 to 50, a point 70 m
    // before the centre gets (-70 + 70) * 2 / 120 - 1 = -1, and one 50 m behind it gets 1.
    const float offsets[3] = {-x / radius, -y / radius, (-z - zNear) * (2.0f / (zFar - zNear)) - 1.0f};
    for (int row = 0; row < 3; ++row) {
        m(row, 0) = rows[row].x;
        m(row, 1) = rows[row].y;
        m(row, 2) = rows[row].z;
        m(row, 3) = offsets[row];
    }
    m(3, 0) = m(3, 1) = m(3, 2) = 0.0f;
    m(3, 3) = 1.0f;
    return f;
}

int ShadowPass::Render(const Camera& camera, std::span<const DrawItem> opaque, RenderDevice& device,
                       FrameConstants& frame) {
    // Switched off first, so that each early return below leaves the frame unshadowed and Reaches
    // answering false.
    frame.shadowStrength = 0.0f;
    active = false;
    reach.clear();
    const RenderSettings* pipeline = RenderSettings::Pipeline();
    const float distance = pipeline ? pipeline->shadowDistance : 0.0f;
    const Color& lc = frame.lightColor;
    // The negated comparison also turns away NaN.
    if (!(distance > 0.0f) || !std::isfinite(distance) || lc.r + lc.g + lc.b <= 0.0f) return 0;

    const Fit fit = FitView(camera, frame.lightDirection, distance);
    map.lightViewProjection = fit.lightViewProjection;
    map.size = MapSize;
    map.casters.clear();
    for (const DrawItem& d : opaque) {
        if (!d.castShadows) continue;
        // Casters wholly outside the map's square leave no shadow inside it.
        const Vector3 centre = d.model.MultiplyPoint3x4(d.mesh->BoundsCenter());
        // Half the transformed diagonal serves as the caster's radius in metres. One unit in the
        // map is fit.radius metres, so a 5 m caster in a 50 m fit may have its centre as far out
        // as 1.1.
        const float reach = 0.5f * Vector3::Distance(d.model.MultiplyPoint3x4(d.mesh->BoundsMin()),
                                                     d.model.MultiplyPoint3x4(d.mesh->BoundsMax()));
        const Vector3 p = fit.lightViewProjection.MultiplyPoint3x4(centre);
        const float margin = 1.0f + reach / fit.radius;
        if (std::fabs(p.x) > margin || std::fabs(p.y) > margin) continue;
        map.casters.push_back({d.mesh, d.model});
    }
    if (map.casters.empty() || !device.DrawShadowMap(map)) return 0;
    // The axes must be set before the loop, because InLightSpace reads them.
    lightAlong = frame.lightDirection.Normalized();
    Across(lightAlong, lightRight, lightUp);
    for (const ShadowMapDraw::Caster& c : map.casters) {
        Vector3 lo, hi;
        WorldBox(*c.mesh, c.model, lo, hi);
        reach.push_back(InLightSpace(lo, hi));
    }
    active = true;
    const float texel = 2.0f * fit.radius / static_cast<float>(MapSize);
    frame.shadowMatrix = fit.lightViewProjection;
    frame.shadowStrength = 1.0f;
    // One and a half texels in metres, so the offset grows with the area a texel covers.
    frame.shadowNormalOffset = 1.5f * texel;
    frame.shadowDepthBias = 0.0003f;
    frame.shadowDistance = distance;
    return static_cast<int>(map.casters.size());
}

// The extents are plain dot products from the world origin, not from the map's centre, so boxes
// compare directly with one another. A smaller near means closer to the light.
ShadowPass::Reach ShadowPass::InLightSpace(Vector3 lo, Vector3 hi) const {
    Reach r{INFINITY, -INFINITY, INFINITY, -INFINITY, INFINITY, -INFINITY};
    for (int k = 0; k < 8; ++k) {
        const Vector3 p{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z};
        const float x = Vector3::Dot(p, lightRight), y = Vector3::Dot(p, lightUp), z = Vector3::Dot(p, lightAlong);
        r.x0 = std::min(r.x0, x);
        r.x1 = std::max(r.x1, x);
        r.y0 = std::min(r.y0, y);
        r.y1 = std::max(r.y1, y);
        r.near = std::min(r.near, z);
        r.far = std::max(r.far, z);
    }
    return r;
}

bool ShadowPass::Reaches(Vector3 lo, Vector3 hi) const {
    if (!active) return false;
    const Reach box = InLightSpace(lo, hi);
    // The lookup's filter and its offsets reach a little past a caster's outline (m).
    constexpr float Margin = 0.5f;
    // Depth is tested on one side only, because a shadow goes on behind its caster without end.
    // For a caster starting at depth 10, a box ending at 9.4 is ruled out and one ending at 9.6 is
    // kept.
    for (const Reach& c : reach)
        if (box.x0 <= c.x1 + Margin && box.x1 >= c.x0 - Margin && box.y0 <= c.y1 + Margin &&
            box.y1 >= c.y0 - Margin && box.far >= c.near - Margin)
            return true;
    return false;
}

bool ShadowPass::Reaches(const Mesh& mesh, const Matrix4x4& model) const {
    if (!active) return false;
    Vector3 lo, hi;
    WorldBox(mesh, model, lo, hi);
    return Reaches(lo, hi);
}

// Tests one box around all the instances, so a shadow falling in a gap between them also counts.
// An empty span returns early, as it would leave the box inside out.
bool ShadowPass::Reaches(const Mesh& mesh, std::span<const Matrix4x4> transforms) const {
    if (!active || transforms.empty()) return false;
    Vector3 lo(INFINITY, INFINITY, INFINITY), hi = -lo;
    for (const Matrix4x4& m : transforms) {
        Vector3 a, b;
        WorldBox(mesh, m, a, b);
        lo = Vector3::Min(lo, a);
        hi = Vector3::Max(hi, b);
    }
    return Reaches(lo, hi);
}
