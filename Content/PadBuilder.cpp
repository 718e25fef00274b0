/*
 * Turns a list of spots into pad objects, each with a collider, a BoostPad and a child holding its
 * art. The art is assembled from meshes made once per kind and materials made once for all pads,
 * so a further pad costs only objects and renderers. Build calls BuildArt, which fetches both
 * shared sets and hangs each piece through ArtPart. Dress is a separate, later step that adds the
 * look component to a finished pad.
 */
#include "Content/PadBuilder.h"

#include "Content/ContentMaterials.h"
#include "Content/PadShaders.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Physics/SphereCollider.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/MeshBuilder.h"
#include "Engine/Render/Renderer.h"
#include "Runtime/Match/BoostPad.h"
#include "Runtime/Presentation/BoostPadLook.h"

#include <fmt/format.h>

#include <cmath>
#include <memory>
#include <string>

namespace {
constexpr Color Amber{1.0f, 0.7f, 0.15f, 1.0f};
constexpr Color Metal{0.17f, 0.18f, 0.21f, 1.0f};
constexpr Color Plate{0.08f, 0.09f, 0.11f, 1.0f};

/// Sizes of one kind of pad (m), scaled to its trigger.
struct Kind {
    const char* prefix;
    // These are radii, except orbY, the height of the orb's centre, and halo, the full side of the
    // card. A ringOut of 0 means the kind has no recharge ring.
    float base, trimIn, pool, ringIn, ringOut, orbY, orb, shell, arc, halo;
    int lights;
    /// Segments round the flat parts and the hoops, and rings and segments of the spheres: 34 pads
    /// stand in every view, so each keeps few triangles.
    int round, sphereRings, sphereSegments;
};
// From the centre outwards the flat parts must not overlap: the recharge ring spans 1.02 to 1.32,
// the dark plate under it ends at 1.45 (trimIn less 0.05), the trim spans 1.5 to 1.66 and the base
// ends at 1.7.
constexpr Kind Big{"PadBig", 1.7f, 1.5f, 2.4f, 1.02f, 1.32f, 0.95f, 0.42f, 0.56f, 0.66f, 2.6f, 8, 32, 9, 14};
constexpr Kind Small{"PadSmall", 0.9f, 0.76f, 1.4f, 0.0f, 0.0f, 0.6f, 0.24f, 0.33f, 0.4f, 1.4f, 4, 20, 7, 10};

/// Flat disc facing up at height y, its texture square spanning the disc.
void UvDisc(MeshBuilder& mb, float radius, float y, Color c, int segments) {
    // The centre vertex sits at texture coordinate (0.5, 0.5), the point from which the glow
    // shader fades, so the light pool is brightest in the middle.
    const uint32_t centre = mb.AddVertex({{0, y, 0}, Vector3::Up(), c, {0.5f, 0.5f}});
    for (int i = 0; i < segments; ++i) {
        uint32_t rim[2];
        for (int k = 0; k < 2; ++k) {
            // The angle starts at +z and turns towards +x; k picks the near or far corner of the
            // segment, and the last far corner lands on the full turn, closing the disc.
            const float a = 2.0f * Mathf::PI * static_cast<float>(i + k) / static_cast<float>(segments);
            const float x = std::sin(a), z = std::cos(a);
            rim[k] = mb.AddVertex({{x * radius, y, z * radius}, Vector3::Up(), c, {0.5f + x * 0.5f, 0.5f + z * 0.5f}});
        }
        mb.AddTriangle(centre, rim[0], rim[1]);
    }
}

/// Flat ring facing along normal; u runs 0..1 clockwise from +z seen from above, v from inside out.
void UvRing(MeshBuilder& mb, float inner, float outer, float y, Color c, Vector3 normal = Vector3::Up(),
            int segments = 48) {
    for (int i = 0; i < segments; ++i) {
        // Segments share no vertices, so the last of 48 runs from u = 47/48 to 1. Sharing the
        // first segment's vertices would make u fall back to 0 there and spoil the fill at the
        // seam.
        const float u0 = static_cast<float>(i) / static_cast<float>(segments);
        const float u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
        const Vector3 d0{std::sin(2.0f * Mathf::PI * u0), 0, std::cos(2.0f * Mathf::PI * u0)};
        const Vector3 d1{std::sin(2.0f * Mathf::PI * u1), 0, std::cos(2.0f * Mathf::PI * u1)};
        const Vector3 up{0, y, 0};
        const uint32_t a = mb.AddVertex({up + d0 * inner, normal, c, {u0, 0}});
        const uint32_t b = mb.AddVertex({up + d0 * outer, normal, c, {u0, 1}});
        const uint32_t e = mb.AddVertex({up + d1 * outer, normal, c, {u1, 1}});
        const uint32_t f = mb.AddVertex({up + d1 * inner, normal, c, {u1, 0}});
        mb.AddTriangle(a, b, e);
        mb.AddTriangle(a, e, f);
    }
}

/// A thin hoop around the origin, tilted by rot, seen from both sides.
void Hoop(MeshBuilder& mb, float radius, float width, Quaternion rot, Color c, int segments) {
    // Two rings in the same place, the second turned half round about x to face the other way. The
    // radius is the middle of the band: 0.66 with width 0.05 covers 0.635 to 0.685.
    for (float side : {1.0f, -1.0f})
        mb.Ring({}, radius - width * 0.5f, radius + width * 0.5f, c,
                rot * Quaternion::AngleAxis(side > 0 ? 0.0f : 180.0f, Vector3::Right()), segments);
}

/// A square card facing -z, seen from both sides, its texture square across it.
void Card(MeshBuilder& mb, float size) {
    // Half the side each way centres the card on the origin, so the glow's brightest point falls
    // on the orb's centre; a size of 2.6 gives corners at 1.3.
    const float h = size * 0.5f;
    for (float facing : {-1.0f, 1.0f}) {
        const Vector3 n{0, 0, facing};
        const uint32_t a = mb.AddVertex({{-h, -h, 0}, n, Color::White(), {0, 0}});
        const uint32_t b = mb.AddVertex({{h, -h, 0}, n, Color::White(), {1, 0}});
        const uint32_t c = mb.AddVertex({{h, h, 0}, n, Color::White(), {1, 1}});
        const uint32_t d = mb.AddVertex({{-h, h, 0}, n, Color::White(), {0, 1}});
        mb.AddTriangle(a, b, c);
        mb.AddTriangle(a, c, d);
    }
}

std::shared_ptr<Material> Emissive(Color base, Color emission, const char* name) {
    auto m = Material::Lit(base, name);
    m->SetColor("_EmissionColor", emission);
    m->EnableKeyword("EMISSION");
    return m;
}

// Looks the shader up by name, so it has to be registered before this is called.
std::shared_ptr<Material> Shaded(const char* shader, Color c, const char* name) {
    auto m = std::make_shared<Material>(Shader::Find(shader), name);
    m->SetColor("_BaseColor", c);
    return m;
}

/// Materials shared by every pad: per-pad state goes into each renderer's overrides.
struct PadMaterials {
    std::shared_ptr<Material> neon, orb, arcs, pool, shell, halo, ring;
    static const PadMaterials& Get() {
        // Filled once, on the first call, and shared from then on: changing one of these materials
        // changes it on every pad.
        static const PadMaterials m = [] {
            // Must come first, as the Shaded calls below look these shaders up by name.
            PadShaders::Register();
            PadMaterials p;
            p.neon = Emissive({0.3f, 0.2f, 0.05f, 1}, {1.0f, 0.62f, 0.12f, 1}, "PadNeon");
            p.orb = Emissive({1.0f, 0.75f, 0.25f, 1}, {0.85f, 0.5f, 0.08f, 1}, "PadOrb");
            p.arcs = Emissive(Amber, {1.0f, 0.85f, 0.45f, 1}, "PadArcs");
            p.pool = Shaded(PadShaders::Glow, {1.0f, 0.6f, 0.1f, 0.45f}, "PadLightPool");
            p.shell = Shaded(PadShaders::Glow, {1.0f, 0.7f, 0.2f, 0.9f}, "PadShell");
            // Only the shell uses the rim variant, which works from normals; the pool and the halo
            // keep the fade from the centre of their texture coordinates.
            p.shell->EnableKeyword("_RIM");
            p.halo = Shaded(PadShaders::Glow, {1.0f, 0.75f, 0.3f, 0.5f}, "PadHalo");
            // No "_Fill" is set here, so the shader's default of 1, a full ring, applies unless a
            // renderer overrides it.
            p.ring = Shaded(PadShaders::RadialFill, Amber.WithAlpha(0.95f), "PadRecharge");
            p.ring->SetColor("_EmptyColor", {0.12f, 0.12f, 0.14f, 0.6f});
            return p;
        }();
        return m;
    }
};

/// The meshes of one kind of pad, made once.
struct PadMeshes {
    // The ring stays null for a kind without one; the others are set for both kinds.
    std::shared_ptr<Mesh> base, trims, lights, pool, ring, orb, arcs, shell, halo;
    static PadMeshes Make(const Kind& k) {
        PadMeshes m;
        MeshBuilder base;
        base.Cylinder({0, 0.05f, 0}, k.base, 0.1f, Metal, Quaternion::Identity(), k.round);
        // The base's top is at 0.1 m, and the flat layers lie just above it at different heights
        // (plate 0.101, trim 0.105, recharge ring 0.115) so that no two share a plane and flicker.
        UvDisc(base, k.trimIn - 0.05f, 0.101f, Plate, k.round);
        m.base = base.Build(std::string(k.prefix) + "_Base");
        MeshBuilder trims;
        UvRing(trims, k.trimIn, k.base - 0.04f, 0.105f, Color::White(), Vector3::Up(), k.round);
        m.trims = trims.Build(std::string(k.prefix) + "_NeonTrims");
        MeshBuilder lights;
        for (int i = 0; i < k.lights; ++i) {
            // The half step puts the first light between the axes: with 8 lights they stand at
            // 22.5, 67.5 degrees and so on.
            const float a = 2.0f * Mathf::PI * (static_cast<float>(i) + 0.5f) / static_cast<float>(k.lights);
            // The centre is 6 cm outside the base and the box reaches 7 cm inwards, so each light
            // sinks 1 cm into the rim and leaves no gap. The turn by the same angle keeps it
            // square to the rim.
            const Vector3 at{std::sin(a) * (k.base + 0.06f), 0.05f, std::cos(a) * (k.base + 0.06f)};
            lights.Box(at, {0.14f, 0.08f, 0.14f}, Color::White(), Quaternion::AngleAxis(a * Mathf::Rad2Deg, Vector3::Up()));
        }
        m.lights = lights.Build(std::string(k.prefix) + "_BaseLights");
        MeshBuilder pool;
        // The pool lies below the base's top but is wider, so only its outer part is seen: on a
        // big pad from 1.7 to 2.4 m, where the glow has already fallen to under a tenth.
        UvDisc(pool, k.pool, 0.012f, Color::White(), k.round);
        m.pool = pool.Build(std::string(k.prefix) + "_LightPool");
        if (k.ringOut > 0.0f) {
            MeshBuilder ring;
            UvRing(ring, k.ringIn, k.ringOut, 0.115f, Color::White(), Vector3::Up(), 48);
            m.ring = ring.Build(std::string(k.prefix) + "_RechargeRing");
        }
        m.orb = MeshBuilder()
                    .Sphere({}, k.orb, Color::White(), k.sphereRings, k.sphereSegments)
                    .Build(std::string(k.prefix) + "_Orb");
        MeshBuilder arcs;
        // The hoops tilt about different axes and the second is 8 percent smaller, so they cross
        // without lying in one another. Both stay outside the shell: on a big pad the smaller
        // one's inner edge is at about 0.587 against 0.56.
        Hoop(arcs, k.arc, 0.05f, Quaternion::AngleAxis(60.0f, Vector3::Right()), Color::White(), k.round);
        Hoop(arcs, k.arc * 0.92f, 0.04f, Quaternion::AngleAxis(-55.0f, Vector3::Forward()), Color::White(),
             k.round);
        m.arcs = arcs.Build(std::string(k.prefix) + "_OrbEnergyArcs");
        m.shell = MeshBuilder()
                      .Sphere({}, k.shell, Color::White(), k.sphereRings, k.sphereSegments)
                      .Build(std::string(k.prefix) + "_FresnelShell");
        MeshBuilder halo;
        Card(halo, k.halo);
        m.halo = halo.Build(std::string(k.prefix) + "_HaloBillboard");
        return m;
    }
    static const PadMeshes& Of(bool big) {
        // The first call makes the meshes of both kinds, whichever is asked for; later calls only
        // pick one.
        static const PadMeshes b = Make(Big), s = Make(Small);
        return big ? b : s;
    }
};

GameObject* ArtPart(Transform& parent, const Kind& k, const char* part, std::shared_ptr<const Mesh> mesh,
                    std::shared_ptr<Material> material, Vector3 at = {}) {
    // The pad look finds the parts by these names, so a part renamed here must be renamed there
    // too.
    GameObject* go = GameObject::Create(std::string(k.prefix) + "_" + part, parent.gameObject().GetScene());
    go->transform().SetParent(&parent, false);
    go->transform().SetLocalPosition(at);
    auto* r = go->AddComponent<MeshRenderer>(std::move(mesh), std::move(material));
    // Light and glass: nothing here throws a shadow.
    r->castShadows = false;
    return go;
}

void BuildArt(Transform& visual, bool big) {
    const Kind& k = big ? Big : Small;
    const PadMeshes& m = PadMeshes::Of(big);
    const PadMaterials& mat = PadMaterials::Get();
    // The base carries its metal and plate colours in its vertices, so one mesh and one material
    // do for both. The other meshes have white vertices and take their colour from the material.
    ArtPart(visual, k, "Base", m.base, ContentMaterials::VertexLit());
    ArtPart(visual, k, "NeonTrims", m.trims, mat.neon);
    ArtPart(visual, k, "BaseLights", m.lights, mat.neon);
    ArtPart(visual, k, "LightPool", m.pool, mat.pool);
    if (m.ring) ArtPart(visual, k, "RechargeRing", m.ring, mat.ring)->SetActive(false);
    // The four parts round the orb are built about their own origin and placed at this one point,
    // so turning or scaling one leaves its centre where it is.
    const Vector3 orbAt{0, k.orbY, 0};
    ArtPart(visual, k, "Orb", m.orb, mat.orb, orbAt);
    ArtPart(visual, k, "OrbEnergyArcs", m.arcs, mat.arcs, orbAt);
    ArtPart(visual, k, "FresnelShell", m.shell, mat.shell, orbAt);
    ArtPart(visual, k, "HaloBillboard", m.halo, mat.halo, orbAt);
}
} // namespace

std::vector<BoostPad*> PadBuilder::Build(Scene& scene, std::span<const Spot> spots) {
    GameObject* parent = GameObject::Create("BOOST_PADS", scene);
    // Holds plain pointers in the order of the spots; the components belong to their pad objects,
    // so the pointers are good only while those live.
    std::vector<BoostPad*> pads;
    int index = 0;
    for (const Spot& spot : spots) {
        // One counter runs over both kinds, so the number is the spot's index: big, small, big
        // gives PadBig_00, PadSmall_01, PadBig_02.
        GameObject* pad =
            GameObject::Create(fmt::format("{}_{:02}", spot.big ? "PadBig" : "PadSmall", index++), scene);
        pad->transform().SetParent(&parent->transform(), false);
        // Set as a world position after parenting, because joining a parent this way keeps local
        // values and not the place in the world.
        pad->transform().SetPosition(spot.position);
        GameObject* visual = GameObject::Create("visual", scene);
        visual->transform().SetParent(&pad->transform(), false);
        BuildArt(visual->transform(), spot.big);
        pad->AddComponent<SphereCollider>();
        auto* bp = pad->AddComponent<BoostPad>(spot.big);
        bp->visual = visual;
        pads.push_back(bp);
    }
    return pads;
}

BoostPadLook* PadBuilder::Dress(BoostPad& pad) {
    GameObject& go = pad.gameObject();
    // An existing look is reused, so dressing a pad twice does not stack two looks on it.
    BoostPadLook* look = go.GetComponent<BoostPadLook>();
    if (!look) look = go.AddComponent<BoostPadLook>();
    // A pad without art still gets a look, but the look's model is left as it was.
    if (pad.visual) look->model = &pad.visual->transform();
    return look;
}
