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
    const Vector3 ref = std::fabs(light.y) < 0.99f ? Vector3::Up() : Vector3::Forward();
    right = Vector3::Cross(ref, light).Normalized();
    up = Vector3::Cross(light, right);
}

float Snap(float v, float step) {
    return std::floor(v / step) * step;
}
} // namespace

ShadowPass::Fit ShadowPass::FitView(const Camera& camera, Vector3 lightDirection, float distance) {
    const Transform& t = camera.transform();
    const Vector3 eye = t.Position(), forward = t.Forward(), up = t.Up(), right = t.Right();
    const float tanHalf = std::tan(0.5f * camera.fieldOfView * Mathf::Deg2Rad);
    const float aspect = camera.Aspect();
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
    float radius = 0.0f;
    for (const Vector3& c : corners)
        radius = std::max(radius, Vector3::Distance(c, centre));
    // A whole number of decimetres keeps the texel grid, and so the shadow edges, steady.
    radius = std::ceil(radius * 10.0f) / 10.0f;

    const Vector3 light = lightDirection.Normalized();
    Vector3 lr, lu;
    Across(light, lr, lu);
    const float texel = 2.0f * radius / static_cast<float>(MapSize);
    const float x = Snap(Vector3::Dot(centre, lr), texel), y = Snap(Vector3::Dot(centre, lu), texel);
    const float z = Vector3::Dot(centre, light);
    centre = lr * x + lu * y + light * z;

    const float zNear = -radius - CasterReach, zFar = radius;
    Fit f;
    f.centre = centre;
    f.radius = radius;
    Matrix4x4& m = f.lightViewProjection;
    const Vector3 rows[3] = {lr / radius, lu / radius, light * (2.0f / (zFar - zNear))};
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
    frame.shadowStrength = 0.0f;
    const RenderSettings* pipeline = RenderSettings::Pipeline();
    const float distance = pipeline ? pipeline->shadowDistance : 0.0f;
    const Color& lc = frame.lightColor;
    if (!(distance > 0.0f) || !std::isfinite(distance) || lc.r + lc.g + lc.b <= 0.0f) return 0;

    const Fit fit = FitView(camera, frame.lightDirection, distance);
    map.lightViewProjection = fit.lightViewProjection;
    map.size = MapSize;
    map.casters.clear();
    for (const DrawItem& d : opaque) {
        if (!d.castShadows) continue;
        // Casters wholly outside the map's square leave no shadow inside it.
        const Vector3 centre = d.model.MultiplyPoint3x4(d.mesh->BoundsCenter());
        const float reach = 0.5f * Vector3::Distance(d.model.MultiplyPoint3x4(d.mesh->BoundsMin()),
                                                     d.model.MultiplyPoint3x4(d.mesh->BoundsMax()));
        const Vector3 p = fit.lightViewProjection.MultiplyPoint3x4(centre);
        const float margin = 1.0f + reach / fit.radius;
        if (std::fabs(p.x) > margin || std::fabs(p.y) > margin) continue;
        map.casters.push_back({d.mesh, d.model});
    }
    if (map.casters.empty() || !device.DrawShadowMap(map)) return 0;
    const float texel = 2.0f * fit.radius / static_cast<float>(MapSize);
    frame.shadowMatrix = fit.lightViewProjection;
    frame.shadowStrength = 1.0f;
    frame.shadowNormalOffset = 1.5f * texel;
    frame.shadowDepthBias = 0.0003f;
    frame.shadowDistance = distance;
    return static_cast<int>(map.casters.size());
}
