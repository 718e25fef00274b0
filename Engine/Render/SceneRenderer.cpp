/*
 * Walks the loaded scenes into draw lists and plays them on the device, one frame at a time.
 * Collect fills the lists, the shadow pass draws from the opaque one, MarkShadowReceivers trims
 * the shadow flags, and DrawScene then draws what lies in view and copies it to the output.
 * DrawScene leaves the device's frame open: its callers add the debug text, read pixels back if
 * needed and call End. The lists hold bare pointers into renderers and the Graphics queue, so they
 * are good only until those change.
 */
#include "Engine/Render/SceneRenderer.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/DebugText.h"
#include "Engine/Render/Graphics.h"
#include "Engine/Render/Light.h"
#include "Engine/Render/QualitySettings.h"
#include "Engine/Render/RenderSettings.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Render/Texture.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <unordered_map>

namespace {
// Shared by all SceneRenderers, as it is set through a static method; while it is empty,
// transforms are drawn as they are.
SceneRenderer::PoseProvider poseProvider;

// World matrices remembered by transform address. An instance must not outlive a change of pose:
// Collect makes a new one per walk, so siblings share their parent's matrix and nothing goes stale
// between frames.
class MatrixCache {
public:
    Matrix4x4 Get(const Transform& t) {
        auto it = cache.find(&t);
        if (it != cache.end()) return it->second;
        Matrix4x4 m;
        Vector3 p;
        Quaternion q;
        // A provided pose is already in world space, so the parents are left out and the scale has
        // to be the world one.
        if (poseProvider && poseProvider(t, p, q))
            m = Matrix4x4::TRS(p, q, t.LossyScale());
        else {
            m = Matrix4x4::TRS(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
            // Going through Get makes children follow a parent's provided pose. The parent stands
            // on the left: a child at local x 2 under an unrotated, unscaled parent at x 5 lands
            // at x 7.
            if (t.Parent()) m = Get(*t.Parent()) * m;
        }
        // Inserted with a fresh lookup because the recursion may have grown the map, which can
        // invalidate the iterator found above.
        cache.emplace(&t, m);
        return m;
    }

private:
    std::unordered_map<const Transform*, Matrix4x4> cache;
};

/// The camera's view as six planes from the rows of its matrix (w plus or minus x, y, z), with unit
/// normals pointing in.
class ViewVolume {
public:
    explicit ViewVolume(const Matrix4x4& vp) {
        for (int k = 0; k < 6; ++k) {
            // k runs through rows 0, 0, 1, 1, 2, 2 with alternating sign: k = 3 gives row 1 with
            // minus, the plane w - y >= 0.
            const int row = k / 2;
            const float sign = k % 2 == 0 ? 1.0f : -1.0f;
            const Vector3 n{vp(3, 0) + sign * vp(row, 0), vp(3, 1) + sign * vp(row, 1), vp(3, 2) + sign * vp(row, 2)};
            // The floor avoids a division by zero for a degenerate matrix. The offset is divided
            // by the same length, so that Holds gets distances in world units, which it can
            // compare with a radius.
            const float len = std::max(n.Magnitude(), 1e-12f);
            planes[static_cast<size_t>(k)] = {n / len, (vp(3, 3) + sign * vp(row, 3)) / len};
        }
    }
    /// Whether any of a mesh's bounding sphere under a model matrix can be in view.
    bool Holds(const Mesh& mesh, const Matrix4x4& model) const {
        const Vector3 at = model.MultiplyPoint3x4(mesh.BoundsCenter());
        // The widest axis of the transform scales the sphere.
        float scale = 0.0f;
        for (int c = 0; c < 3; ++c)
            scale = std::max(scale, Vector3(model(0, c), model(1, c), model(2, c)).Magnitude());
        // Half the diagonal of the bounds reaches their corners: a unit cube scaled by (1, 2, 1)
        // gets 0.5 * 1.73 * 2 = 1.73.
        const float r = 0.5f * Vector3::Distance(mesh.BoundsMin(), mesh.BoundsMax()) * scale;
        // A sphere is dropped only when it lies wholly behind one of the planes. One near a corner
        // of the view can pass without being visible, which costs a draw but loses nothing.
        return std::all_of(planes.begin(), planes.end(),
                           [&](const Plane& p) { return Vector3::Dot(p.normal, at) + p.offset >= -r; });
    }

private:
    struct Plane {
        Vector3 normal;
        float offset;
    };
    std::array<Plane, 6> planes;
};

/// The instances of a draw that the camera can see, in visible.
void CullInstances(const InstancedDraw& all, const ViewVolume& view, InstancedDraw& visible) {
    visible.mesh = all.mesh;
    visible.material = all.material;
    visible.overrides = all.overrides;
    // Clearing keeps the vector's capacity, so reusing visible saves allocations. The source draw
    // stays whole, as the statistics still need its full count.
    visible.transforms.clear();
    for (const Matrix4x4& m : all.transforms)
        if (view.Holds(*all.mesh, m)) visible.transforms.push_back(m);
}

FrameConstants Plain() {
    FrameConstants f;
    f.mipmapLimit = QualitySettings::globalTextureMipmapLimit;
    return f;
}

FrameConstants FrameFor(const Camera& camera) {
    FrameConstants f = Plain();
    f.viewProjection = camera.ViewProjection();
    f.cameraPosition = camera.transform().Position();
    // Stays black when no light is found. One light counts: the one FindObjectOfType returns.
    f.lightColor = Color::Black();
    if (Light* light = SceneManager::FindObjectOfType<Light>()) {
        f.lightDirection = light->transform().Forward().Normalized();
        f.lightColor = light->color * light->intensity;
    }
    f.ambientSky = SceneLighting::ambientSky;
    f.ambientGround = SceneLighting::ambientGround;
    // With fog off, the fog fields keep the defaults they got in Plain.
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
        // Points at the renderer's own block rather than a copy; null stands for no overrides.
        d.overrides = r->HasPropertyBlock() ? &r->PropertyBlock() : nullptr;
        d.model = cache.Get(r->transform());
        d.queue = r->material->RenderQueueValue();
        // Distance along the view direction, not in a straight line, to the centre of the mesh's
        // bounds; negative behind the camera.
        d.depth = Vector3::Dot(d.model.MultiplyPoint3x4(d.mesh->BoundsCenter()) - eye, forward);
        d.castShadows = r->castShadows;
        d.receiveShadows = r->receiveShadows;
        (RenderQueue::IsTransparent(d.queue) ? out.transparent : out.opaque).push_back(d);
    });
    // The order of the pointers means nothing in itself, it just brings equal shaders and
    // materials together. The stable sort leaves equal items in the order of the scene walk.
    std::stable_sort(out.opaque.begin(), out.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.material->GetShader() != b.material->GetShader())
            return a.material->GetShader() < b.material->GetShader();
        return a.material < b.material;
    });
    std::stable_sort(out.transparent.begin(), out.transparent.end(),
                     [](const DrawItem& a, const DrawItem& b) {
                         if (a.queue != b.queue) return a.queue < b.queue;
                         // Farther first, as blending needs what lies behind to be there already:
                         // depth 12 is drawn before depth 3.
                         return a.depth > b.depth;
                     });
    // These are pointers to the queue's own elements, so the queue has to stay as it is until the
    // frame is drawn.
    for (const InstancedDraw& d : Graphics::Queued())
        out.instanced.push_back(&d);
}

RenderTarget SceneRenderer::SceneTarget(const RenderTarget& output) {
    const RenderSettings* pipeline = RenderSettings::Pipeline();
    if (!pipeline) return output;
    // Clamping can't repair a NaN, so a scale that isn't finite counts as 1.
    const float scale =
        std::isfinite(pipeline->renderScale) ? std::clamp(pipeline->renderScale, MinScale, MaxScale) : 1.0f;
    RenderTarget scene = output;
    // A 1920 x 1080 output at scale 0.75 gives 1440 x 810; the floor of 1 keeps a tiny output from
    // rounding to nothing.
    scene.width = std::max(1, static_cast<int>(std::lround(static_cast<float>(output.width) * scale)));
    scene.height = std::max(1, static_cast<int>(std::lround(static_cast<float>(output.height) * scale)));
    scene.samples = std::max(1, pipeline->msaaSamples);
    scene.hdr = pipeline->hdr;
    // Compared while scene still carries the output's offscreen flag, so that the flag alone can't
    // make the two differ. Callers repeat the comparison to decide whether a copy is needed.
    if (scene == output) return output;
    scene.offscreen = true;
    return scene;
}

void SceneRenderer::DrawScene(Camera& camera, const RenderTarget& output) {
    const RenderTarget scene = SceneTarget(output);
    // Screen points are the output's pixels, whatever size the scene's buffer has.
    camera.SetTargetSize(output.width, output.height);
    Collect(camera, draws);
    stats = {};
    stats.scene = scene;
    FrameConstants frame = FrameFor(camera);
    // Comes before Begin, which takes the frame constants, and before MarkShadowReceivers, which
    // asks shadows what this frame's casters can reach.
    stats.shadowCasters = shadows.Render(camera, draws.opaque, device, frame);
    MarkShadowReceivers();
    device.Begin(scene, camera.backgroundColor, frame);
    // Backdrop canvases lie behind the scene: in its buffer, at its size.
    if (underPass) underPass(device, scene.width, scene.height);
    // Out-of-view draws stay in the lists until here: they still cast into the shadow map.
    const ViewVolume view(camera.ViewProjection());
    auto drawInView = [&](const DrawItem& d) {
        if (!view.Holds(*d.mesh, d.model)) {
            stats.drawsCulled++;
            return;
        }
        device.Draw(d);
        stats.drawCalls++;
        stats.triangles += d.mesh->TriangleCount();
    };
    for (const DrawItem& d : draws.opaque)
        drawInView(d);
    for (size_t i = 0; i < draws.instanced.size(); ++i) {
        const InstancedDraw* d = draws.instanced[i];
        CullInstances(*d, view, visibleInstances);
        const int shown = static_cast<int>(visibleInstances.transforms.size());
        // The shadow flags run parallel to draws.instanced, hence the shared index. With no
        // instance in view the device isn't called, though the draw still counts as asked for.
        if (shown > 0) device.DrawInstanced(visibleInstances, draws.instancedShadowed[i]);
        stats.instancedCalls++;
        stats.instances += static_cast<int>(d->transforms.size());
        stats.instancesCulled += static_cast<int>(d->transforms.size()) - shown;
        // Counts what is shown: of 100 instances with 12 triangles each, 30 in view add 360.
        stats.triangles += d->mesh->TriangleCount() * shown;
    }
    for (const DrawItem& d : draws.transparent)
        drawInView(d);
    // Particles belong to the 3D scene: into its buffer, before the copy.
    particles.Render(camera, device, stats);
    // Equal targets mean that the scene went straight into the output and there is nothing to
    // copy.
    if (!(scene == output)) device.ResolveTo(output);
    // Canvases over the scene at the output's full size.
    if (overPass) overPass(device, output.width, output.height);
}

// Changes the frame's draw items, not the renderers, whose own receiveShadows stay as set. Collect
// and this frame's shadows.Render must have run first.
void SceneRenderer::MarkShadowReceivers() {
    for (std::vector<DrawItem>* pass : {&draws.opaque, &draws.transparent})
        for (DrawItem& d : *pass) {
            // The reach test walks every caster: only for draws whose shader can show a shadow at all.
            d.receiveShadows = d.receiveShadows && d.material->GetShader()->Source().receivesShadows &&
                               shadows.Reaches(*d.mesh, d.model);
            stats.shadowReceivers += d.receiveShadows;
        }
    draws.instancedShadowed.clear();
    for (const InstancedDraw* d : draws.instanced) {
        const bool reached =
            d->material->GetShader()->Source().receivesShadows && shadows.Reaches(*d->mesh, d->transforms);
        // One flag covers the whole instanced draw, tested with its full list of transforms,
        // before culling.
        draws.instancedShadowed.push_back(reached);
        stats.shadowReceivers += reached;
    }
}

int SceneRenderer::WarmUp(int width, int height) {
    if (device.IsNull() || width <= 0 || height <= 0) return 0;
    const auto start = std::chrono::steady_clock::now();
    const RenderTarget output{width, height, false};
    const RenderTarget scene = SceneTarget(output);
    // The frame's own buffers, made and filled once, with the canvases that show (their textures go up).
    device.Begin(scene, Color::Clear(), Plain());
    if (underPass) underPass(device, scene.width, scene.height);
    if (!(scene == output)) device.ResolveTo(output);
    if (overPass) overPass(device, output.width, output.height);
    device.End();
    // The driver's code depends on a buffer's format, not its size: every format a frame may switch
    // to (this one, and the one-sample 8-bit buffer that cheaper settings draw into) is drawn once in
    // a corner of that size.
    constexpr int Corner = 16;
    std::vector<RenderTarget> formats{{Corner, Corner, scene.offscreen, scene.samples, scene.hdr}};
    // The default settings (4 samples, float) add the plain format as a second entry. A buffer
    // that is offscreen for its size alone already has that format.
    if (scene.offscreen && (scene.samples > 1 || scene.hdr))
        formats.push_back({Corner, Corner, true, 1, false});
    int variants = 0, renderers = 0;
    for (const RenderTarget& format : formats) {
        device.Begin(format, Color::Clear(), Plain());
        // Assigned, not added up: each format repeats the same shaders and renderers, and the log
        // and the return value report one round.
        variants = PrepareShaders();
        renderers = DrawEveryRenderer();
        if (format.offscreen) device.ResolveTo({Corner, Corner, false});
        // Made on the first call and kept for later ones.
        static const std::shared_ptr<Texture> white = [] {
            auto t = std::make_shared<Texture>("WarmUpWhite");
            t->pixels.Resize(1, 1);
            std::fill(t->pixels.rgba.begin(), t->pixels.rgba.end(), uint8_t{255});
            return t;
        }();
        const ScreenVertex corner[3] = {{{0, 0}, {0, 0}}, {{2, 0}, {1, 0}}, {{0, 2}, {0, 1}}};
        // Follows ResolveTo, as screen drawing does in a real frame.
        device.DrawScreen(*white, corner);
        device.End();
    }
    Log::Infof(
        "RENDER warm-up: {} shader variants and {} renderers in {} buffer formats for {}x{}{}{} in {:.0f} ms",
        variants, renderers, formats.size(), scene.width, scene.height,
        scene.samples > 1 ? fmt::format(" x{}", scene.samples) : "", scene.hdr ? " float" : "",
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    return variants;
}

int SceneRenderer::PrepareShaders() {
    int variants = 0;
    for (const Shader* shader : Shader::All()) {
        const ShaderSource& src = shader->Source();
        std::vector<BlendMode> blends{src.blend};
        // Materials of a see-through shader pick either blend.
        if (RenderQueue::IsTransparent(src.queue) || src.blend != BlendMode::Opaque)
            blends = {BlendMode::Alpha, BlendMode::Additive};
        // The shadow lookup is switched per draw, so a receiving shader needs a variant with it
        // and one without.
        std::vector<bool> shadowed{false};
        if (src.receivesShadows) shadowed.push_back(true);
        for (const std::vector<std::string>& keywords : shader->KeywordSets())
            for (bool instanced : {false, true})
                for (BlendMode blend : blends)
                    for (bool shadows : shadowed) {
                        // A see-through shader with one keyword that receives shadows comes to 2
                        // keyword sets * 2 draw modes * 2 blends * 2 shadow states = 16 variants;
                        // an opaque one with no keywords or shadows comes to 2.
                        device.Prepare({shader, keywords, blend, instanced, shadows});
                        ++variants;
                    }
    }
    return variants;
}

int SceneRenderer::DrawEveryRenderer() {
    // Under the plain view these land anywhere in a picture nobody sees; what counts is that their
    // meshes are uploaded and their materials' states have been drawn once.
    int renderers = 0;
    SceneManager::ForEachComponent(
        [&](Component& c) {
            auto* r = dynamic_cast<MeshRenderer*>(&c);
            // IsVisible would drop disabled and inactive renderers, which this walk wants too, so
            // only the checks a draw can't do without are made here.
            if (!r || !r->material || !r->mesh || r->mesh->indices.empty()) return;
            DrawItem d;
            d.mesh = r->mesh.get();
            d.material = r->material.get();
            d.overrides = r->HasPropertyBlock() ? &r->PropertyBlock() : nullptr;
            device.Draw(d);
            ++renderers;
        },
        true);
    return renderers;
}

void SceneRenderer::DrawOverlays() {
    // Headless: nothing to see, and no reason to load fonts.
    if (device.IsNull()) return;
    // Build fills overlayVertices and returns the texture they are drawn with; on null there is
    // nothing to draw.
    if (const Texture* atlas = DebugText::Build(overlayVertices)) device.DrawScreen(*atlas, overlayVertices);
}

// Runs after the overlays and before the frame ends, so the picture includes the debug text. An
// empty why means success and becomes the outcome. The path is cleared last because the log lines
// still use it and because an empty path ends the pending state.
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
        DrawScene(*camera, target);
    else {
        // DrawScene, which otherwise resets the statistics, is skipped without a camera; stale
        // counts would remain.
        stats = {};
        stats.scene = target;
        device.Begin(target, Color::Black(), Plain());
        if (underPass) underPass(device, width, height);
        if (overPass) overPass(device, width, height);
    }
    DrawOverlays();
    if (!screenshotPath.empty()) TakeScreenshot();
    device.End();
    // Emptied only after the frame has ended, because draws.instanced points into this queue.
    // Those pointers must not be read again until Collect rebuilds the list.
    Graphics::ClearQueue();
    DebugText::ClearQueue();
}

bool SceneRenderer::RenderToImage(Camera& camera, int width, int height, Image& out) {
    if (width <= 0 || height <= 0) return false;
    // The last value marks the output itself as offscreen. A requested screenshot isn't taken here
    // and stays pending for Render.
    DrawScene(camera, {width, height, true});
    DrawOverlays();
    const bool ok = device.ReadPixels(out);
    // The pixels are read before this, and the frame is closed whether or not the read worked.
    device.End();
    return ok;
}
