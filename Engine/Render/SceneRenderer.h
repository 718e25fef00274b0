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
    /// By queue, then back to front.
    std::vector<DrawItem> transparent;
    void Clear() {
        opaque.clear();
        instanced.clear();
        transparent.clear();
    }
};

struct RenderStats {
    int drawCalls = 0;
    int instancedCalls = 0;
    int instances = 0;
    int triangles = 0;
    /// Particles drawn by the particle pass.
    int particles = 0;
    /// Meshes drawn into the shadow map; 0 when the frame had no shadows.
    int shadowCasters = 0;
};

/// Draws the loaded scenes through a camera on a device: the opaque pass, the instanced draws, then the
/// transparent pass sorted back to front, then the particles.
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
    /// under runs after the clear and before the scene (backdrop canvases), over after the scene and
    /// before the debug text. Either may be empty.
    void SetScreenPasses(ScreenPass under, ScreenPass over) {
        underPass = std::move(under);
        overPass = std::move(over);
    }

    /// The draw lists for camera at the given target aspect; pure scene walk, no device needed.
    static void Collect(const Camera& camera, FrameDraws& out);
    /// The drawn world matrix of a transform (pose provider included).
    static Matrix4x4 DrawnMatrix(const Transform& t);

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
    void Draw(Camera& camera, const RenderTarget& target);
    void DrawOverlays();
    RenderDevice& device;
    ScreenPass underPass, overPass;
    FrameDraws draws;
    ParticlePass particles;
    ShadowPass shadows;
    std::vector<ScreenVertex> overlayVertices;
    RenderStats stats;
    void TakeScreenshot();
    std::string screenshotPath;
    std::optional<std::string> screenshotOutcome;
};
