#pragma once
#include "Engine/Core/Matrix4x4.h"
#include "Engine/Core/Vector2.h"
#include "Engine/Render/Color.h"
#include "Engine/Render/Image.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

class Texture;

/// One mesh drawn once. The pointers stay valid for the frame that collected it.
struct DrawItem {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    /// Per-renderer overrides; nullptr when none.
    const MaterialPropertyBlock* overrides = nullptr;
    Matrix4x4 model;
    int queue = RenderQueue::Geometry;
    /// Distance along the view axis to the bounds centre (m); sorts the transparent pass.
    float depth = 0.0f;
    /// Drawn into the shadow map as well.
    bool castShadows = false;
    /// Darkened where the shadow map says a caster stands between it and the light.
    bool receiveShadows = true;
};

/// One mesh drawn at up to MaxInstances transforms in one call.
struct InstancedDraw {
    static constexpr int MaxInstances = 1023;
    std::shared_ptr<const Mesh> mesh;
    std::shared_ptr<Material> material;
    MaterialPropertyBlock overrides;
    std::vector<Matrix4x4> transforms;
};

/// What every draw of a frame shares.
struct FrameConstants {
    Matrix4x4 viewProjection;
    Vector3 cameraPosition;
    /// The way the light travels, world space, unit length.
    Vector3 lightDirection{0.0f, -1.0f, 0.0f};
    Color lightColor = Color::White();
    Color ambientSky;
    Color ambientGround;
    /// Alpha 0 = no fog.
    Color fogColor = Color::Clear();
    float fogStart = 0.0f;
    float fogEnd = 1.0f;
    /// Mip levels left off the top of every mipmapped texture: 0 full size, 1 half size.
    int mipmapLimit = 0;
    /// World to the shadow map's clip space (the light's view and projection).
    Matrix4x4 shadowMatrix;
    /// How much of the direct light a shadow takes away, 0..1; 0 = no shadows this frame.
    float shadowStrength = 0.0f;
    /// Receivers look up the map this far off their surface, along the normal (m), and this much
    /// nearer the light in map depth (0..1): no surface shadows itself.
    float shadowNormalOffset = 0.0f;
    float shadowDepthBias = 0.0f;
    /// Shadows fade out towards this distance from the camera (m).
    float shadowDistance = 0.0f;
};

/// One shadow map to draw before the frame: the depth of every caster seen from the light.
struct ShadowMapDraw {
    struct Caster {
        const Mesh* mesh = nullptr;
        Matrix4x4 model;
    };
    /// World to the map's clip space.
    Matrix4x4 lightViewProjection;
    /// Width and height of the square map (texels).
    int size = 2048;
    std::vector<Caster> casters;
};

/// A corner of a triangle drawn flat over the frame.
struct ScreenVertex {
    /// Pixels from the target's top-left corner.
    Vector2 position;
    /// Texture coordinates, (0, 0) at the texture's top-left.
    Vector2 uv;
    /// Multiplies the texture's colour.
    Color color = Color::White();
};

struct RenderTarget {
    int width = 0;
    int height = 0;
    /// Draw into an offscreen buffer of this size instead of the window.
    bool offscreen = false;
    /// Samples per pixel of an offscreen buffer (multisample anti-aliasing); 1 = one sample.
    int samples = 1;
    /// An offscreen buffer with float colour (16 bits a channel) instead of 8 bits: blending keeps
    /// values above 1 and fine steps; the copy to the window clamps them.
    bool hdr = false;

    bool operator==(const RenderTarget&) const = default;
};

/// One program of a shader, drawn with one blend mode: what Prepare builds ahead of play.
struct ShaderVariant {
    const Shader* shader = nullptr;
    /// Sorted, as Material::Keywords gives them.
    std::vector<std::string> keywords;
    BlendMode blend = BlendMode::Opaque;
    bool instanced = false;
    /// Built to look up the shadow map (shaders that receive shadows only).
    bool shadows = false;
};

/// The graphics back end. The GL device draws; the null device (headless runs) accepts everything and
/// draws nothing, so the same frame code runs with and without a display.
class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    virtual const char* Name() const = 0;
    virtual bool IsNull() const { return false; }
    /// The graphics device's name as the driver gives it ("null" for the null device).
    virtual std::string DeviceName() const { return Name(); }
    /// What draws, for the log (device and API version).
    virtual std::string Description() const { return DeviceName(); }
    virtual void Begin(const RenderTarget& target, Color clear, const FrameConstants& frame) = 0;
    virtual void Draw(const DrawItem& item) = 0;
    /// receiveShadows: the batch looks up the shadow map (where the frame has one).
    virtual void DrawInstanced(const InstancedDraw& batch, bool receiveShadows) = 0;
    /// Draws the shadow map that the next frame's lit draws look up; called before Begin. Returns
    /// false when the device keeps no shadow map, and the frame then goes without shadows.
    virtual bool DrawShadowMap(const ShadowMapDraw&) { return false; }
    /// Triangles (three vertices each) over everything drawn so far in the frame: no depth test, alpha
    /// blended, in the order given. Uploads the texture when the device has no copy of its version yet.
    virtual void DrawScreen(const Texture& texture, std::span<const ScreenVertex> triangles) = 0;
    /// The pixels of the current target, top row first; false when the device has none.
    virtual bool ReadPixels(Image& out) = 0;
    /// Copies the offscreen target drawn since Begin into output (the window, or an 8-bit offscreen
    /// buffer of output's size), resolving its samples and scaling it with bilinear filtering. Output
    /// is the current target afterwards: later DrawScreen and ReadPixels go there.
    virtual void ResolveTo(const RenderTarget& output) = 0;
    /// Builds the variant's program and draws one small triangle with it into the current target, so
    /// that neither the program nor the driver's code for that state is made at its first real draw.
    virtual void Prepare(const ShaderVariant& variant) = 0;
    /// Programs linked so far (one per shader, keyword set and instancing).
    virtual int ProgramsBuilt() const = 0;
    virtual void End() = 0;
};

class NullDevice : public RenderDevice {
public:
    const char* Name() const override { return "null"; }
    bool IsNull() const override { return true; }
    void Begin(const RenderTarget&, Color, const FrameConstants&) override {}
    void Draw(const DrawItem&) override {}
    void DrawInstanced(const InstancedDraw&, bool) override {}
    void DrawScreen(const Texture&, std::span<const ScreenVertex>) override {}
    bool ReadPixels(Image&) override { return false; }
    void ResolveTo(const RenderTarget&) override {}
    void Prepare(const ShaderVariant&) override {}
    int ProgramsBuilt() const override { return 0; }
    void End() override {}
};
