#include "Engine/Render/SceneRenderer.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/DebugText.h"
#include "Engine/Render/Graphics.h"
#include "Engine/Render/Light.h"
#include "Engine/Render/Renderer.h"

#include <algorithm>
#include <unordered_map>

namespace {
SceneRenderer::PoseProvider poseProvider;

class MatrixCache {
public:
    Matrix4x4 Get(const Transform& t) {
        auto it = cache.find(&t);
        if (it != cache.end()) return it->second;
        Matrix4x4 m;
        Vector3 p;
        Quaternion q;
        if (poseProvider && poseProvider(t, p, q))
            m = Matrix4x4::TRS(p, q, t.LossyScale());
        else {
            m = Matrix4x4::TRS(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
            if (t.Parent()) m = Get(*t.Parent()) * m;
        }
        cache.emplace(&t, m);
        return m;
    }

private:
    std::unordered_map<const Transform*, Matrix4x4> cache;
};

FrameConstants FrameFor(const Camera& camera) {
    FrameConstants f;
    f.viewProjection = camera.ViewProjection();
    f.cameraPosition = camera.transform().Position();
    f.lightColor = Color::Black();
    if (Light* light = SceneManager::FindObjectOfType<Light>()) {
        f.lightDirection = light->transform().Forward().Normalized();
        f.lightColor = light->color * light->intensity;
    }
    f.ambientSky = SceneLighting::ambientSky;
    f.ambientGround = SceneLighting::ambientGround;
    if (SceneLighting::fog) {
        f.fogColor = SceneLighting::fogColor.WithAlpha(1.0f);
        f.fogStart = SceneLighting::fogStart;
        f.fogEnd = SceneLighting::fogEnd;
    }
    return f;
}
} // namespace

void SceneRenderer::SetPoseProvider(PoseProvider provider) {
    poseProvider = std::move(provider);
}

Matrix4x4 SceneRenderer::DrawnMatrix(const Transform& t) {
    MatrixCache cache;
    return cache.Get(t);
}

void SceneRenderer::Collect(const Camera& camera, FrameDraws& out) {
    out.Clear();
    MatrixCache cache;
    const Vector3 eye = camera.transform().Position();
    const Vector3 forward = camera.transform().Forward();
    SceneManager::ForEachComponent([&](Component& c) {
        auto* r = dynamic_cast<MeshRenderer*>(&c);
        if (!r || !r->IsVisible()) return;
        DrawItem d;
        d.mesh = r->mesh.get();
        d.material = r->material.get();
        d.overrides = r->HasPropertyBlock() ? &r->PropertyBlock() : nullptr;
        d.model = cache.Get(r->transform());
        d.queue = r->material->RenderQueueValue();
        d.depth = Vector3::Dot(d.model.MultiplyPoint3x4(d.mesh->BoundsCenter()) - eye, forward);
        d.castShadows = r->castShadows;
        (RenderQueue::IsTransparent(d.queue) ? out.transparent : out.opaque).push_back(d);
    });
    std::stable_sort(out.opaque.begin(), out.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.material->GetShader() != b.material->GetShader())
            return a.material->GetShader() < b.material->GetShader();
        return a.material < b.material;
    });
    std::stable_sort(out.transparent.begin(), out.transparent.end(),
                     [](const DrawItem& a, const DrawItem& b) {
                         if (a.queue != b.queue) return a.queue < b.queue;
                         return a.depth > b.depth;
                     });
    for (const InstancedDraw& d : Graphics::Queued())
        out.instanced.push_back(&d);
}

void SceneRenderer::Draw(Camera& camera, const RenderTarget& target) {
    camera.SetTargetSize(target.width, target.height);
    Collect(camera, draws);
    stats = {};
    FrameConstants frame = FrameFor(camera);
    stats.shadowCasters = shadows.Render(camera, draws.opaque, device, frame);
    device.Begin(target, camera.backgroundColor, frame);
    if (underPass) underPass(device, target.width, target.height);
    for (const DrawItem& d : draws.opaque) {
        device.Draw(d);
        stats.drawCalls++;
        stats.triangles += d.mesh->TriangleCount();
    }
    for (const InstancedDraw* d : draws.instanced) {
        device.DrawInstanced(*d);
        stats.instancedCalls++;
        stats.instances += static_cast<int>(d->transforms.size());
        stats.triangles += d->mesh->TriangleCount() * static_cast<int>(d->transforms.size());
    }
    for (const DrawItem& d : draws.transparent) {
        device.Draw(d);
        stats.drawCalls++;
        stats.triangles += d.mesh->TriangleCount();
    }
    particles.Render(camera, device, stats);
    if (overPass) overPass(device, target.width, target.height);
}

void SceneRenderer::DrawOverlays() {
    // Headless: nothing to see, and no reason to load fonts.
    if (device.IsNull()) return;
    if (const Texture* atlas = DebugText::Build(overlayVertices)) device.DrawScreen(*atlas, overlayVertices);
}

void SceneRenderer::TakeScreenshot() {
    Image shot;
    std::string why;
    if (device.IsNull())
        why = "nothing is drawn without a display";
    else if (!device.ReadPixels(shot))
        why = "the frame could not be read back";
    else if (shot.WritePng(screenshotPath, &why))
        Log::Infof("RENDER screenshot {} ({}x{})", screenshotPath, shot.width, shot.height);
    if (!why.empty()) Log::Errorf("RENDER no screenshot {}: {}", screenshotPath, why);
    screenshotOutcome = why;
    screenshotPath.clear();
}

void SceneRenderer::Render(Camera* camera, int width, int height) {
    const RenderTarget target{width, height, false};
    if (camera)
        Draw(*camera, target);
    else {
        stats = {};
        device.Begin(target, Color::Black(), FrameConstants{});
        if (underPass) underPass(device, width, height);
        if (overPass) overPass(device, width, height);
    }
    DrawOverlays();
    if (!screenshotPath.empty()) TakeScreenshot();
    device.End();
    Graphics::ClearQueue();
    DebugText::ClearQueue();
}

bool SceneRenderer::RenderToImage(Camera& camera, int width, int height, Image& out) {
    if (width <= 0 || height <= 0) return false;
    Draw(camera, {width, height, true});
    DrawOverlays();
    const bool ok = device.ReadPixels(out);
    device.End();
    return ok;
}
