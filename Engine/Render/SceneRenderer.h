#pragma once
#include "Engine/Core/Matrix4x4.h"
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Vector3.h"
#include "Engine/Render/Image.h"
#include "Engine/Render/ParticlePass.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/ShadowPass.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class Camera;
class Transform;

/// Everything one camera draws in a frame, in draw order.
struct FrameDraws {
    /// By queue, then shader and material (fewer state changes).
    std::vector<DrawItem> opaque;
    /// The immediate instanced draws of the frame.
    std::vector<const InstancedDraw*> instanced;
    /// For each instanced draw: whether a shadow can fall on it this frame.
    std::vector<bool> instancedShadowed;
    /// By queue, then back to front.
    std::vector<DrawItem> transparent;
    void Clear() {
        opaque.clear();
        instanced.clear();
        instancedShadowed.clear();
        transparent.clear();
    }
};

struct RenderStats {
    /// Where the scene was drawn: the output itself, or an offscreen buffer copied to it.
    RenderTarget scene;
    int drawCalls = 0;
    /// Renderers left out because they lie wholly outside the camera's view.
    int drawsCulled = 0;
    /// Instanced draws of the frame and their instances, as they were asked for.
    int instancedCalls = 0;
    int instances = 0;
    /// Of those instances, the ones left out because they lie wholly outside the camera's view.
    int instancesCulled = 0;
    int triangles = 0;
    /// Particles drawn by the particle pass.
    int particles = 0;
    /// Meshes drawn into the shadow map; 0 when the frame had no shadows.
    int shadowCasters = 0;
    /// Draws that looked up the shadow map: those a caster's shadow could reach.
    int shadowReceivers = 0;
};

/// Draws the loaded scenes through a camera on a device: the opaque pass, the instanced draws, then the
/// transparent pass sorted back to front, then the particles. The render pipeline's settings
/// (RenderSettings::Pipeline) decide the scene's buffer: at the render scale, with their samples and
/// colour format, then copied up to the output; screen drawing (debug text) goes on the output at its
/// full size.
class SceneRenderer {
public:
    /// A drawn world pose for a transform that differs from its simulated one (interpolated physics
    /// bodies). Returns false to use the transform as it is. Children follow the given pose.
    using PoseProvider =
        std::function<bool(const Transform& t, Vector3& worldPosition, Quaternion& worldRotation)>;
    static void SetPoseProvider(PoseProvider provider);

    explicit SceneRenderer(RenderDevice& device) : device(device) {}

    /// Flat drawing over the whole target (the UI canvases), given the target's size in pixels.
    using ScreenPass = std::function<void(RenderDevice& device, int width, int height)>;
    /// under runs after the clear and before the scene (backdrop canvases), in the scene's buffer at
    /// its size; over after the scene has been copied to the output, at the output's size, before the
    /// debug text. Either may be empty.
    void SetScreenPasses(ScreenPass under, ScreenPass over) {
        underPass = std::move(under);
        overPass = std::move(over);
    }

    /// The draw lists for camera at the given target aspect; pure scene walk, no device needed.
    static void Collect(const Camera& camera, FrameDraws& out);
    /// The drawn world matrix of a transform (pose provider included).
    static Matrix4x4 DrawnMatrix(const Transform& t);

    /// The buffer the scene is drawn into for an output: the output itself when the pipeline asks for
    /// its full size, one sample and 8-bit colour (or there is no pipeline), else an offscreen one.
    static RenderTarget SceneTarget(const RenderTarget& output);
    /// Render scales outside this range are taken as its ends.
    static constexpr float MinScale = 0.1f, MaxScale = 2.0f;

    /// Builds every variant of every shader (each keyword set, plain and instanced; transparent
    /// shaders with both blends) and draws every renderer of the loaded scenes once, hidden ones too,
    /// in the buffer formats a window frame of width x height uses or may switch to, and makes that
    /// frame's buffers, so that no program, driver code, mesh or buffer is first made during play.
    /// Nothing is shown. Returns the variants prepared.
    int WarmUp(int width, int height);

    /// Renders into the window's back buffer (without a camera: clears to black), with the frame's debug
    /// text over the scene; then forgets the frame's immediate draws and text.
    void Render(Camera* camera, int width, int height);
    /// Renders one frame offscreen at width x height, debug text included, and reads it back; false on the
    /// null device. The frame's immediate draws and text stay queued for the window's frame.
    bool RenderToImage(Camera& camera, int width, int height, Image& out);
    /// Writes the next window frame to a PNG once it is drawn.
    void RequestScreenshot(std::string path) {
        screenshotPath = std::move(path);
        screenshotOutcome.reset();
    }
    bool ScreenshotPending() const { return !screenshotPath.empty(); }
    /// How the last requested screenshot went: nothing until its frame is drawn, then "" when the
    /// file was written, else why it was not (also logged as an error).
    const std::optional<std::string>& ScreenshotOutcome() const { return screenshotOutcome; }

    const RenderStats& LastStats() const { return stats; }
    RenderDevice& Device() { return device; }

private:
    /// The scene into its buffer, copied to output when that is another one.
    void DrawScene(Camera& camera, const RenderTarget& output);
    /// Every shader variant on the device's current target; returns how many.
    int PrepareShaders();
    /// Every renderer of the loaded scenes once, hidden ones too; returns how many.
    int DrawEveryRenderer();
    void DrawOverlays();
    RenderDevice& device;
    ScreenPass underPass, overPass;
    FrameDraws draws;
    ParticlePass particles;
    ShadowPass shadows;
    std::vector<ScreenVertex> overlayVertices;
    RenderStats stats;
    /// Leaves the shadow lookup on only for the draws a caster's shadow can reach this frame.
    void MarkShadowReceivers();
    /// The instances of the instanced draw being drawn that the camera can see; reused every frame.
    InstancedDraw visibleInstances;
    void TakeScreenshot();
    std::string screenshotPath;
    std::optional<std::string> screenshotOutcome;
};
