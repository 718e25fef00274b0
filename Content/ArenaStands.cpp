#include "Content/ArenaStands.h"

#include "Content/ContentMaterials.h"
#include "Content/Palette.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/MeshBuilder.h"
#include "Engine/Render/Renderer.h"
#include "Runtime/Match/ArenaBounds.h"
#include "Runtime/Presentation/CrowdRenderer.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

namespace {
using AB = ArenaBounds;

/// Tiers: each row is a step this deep and this much higher than the one in front (m).
constexpr float RowDepth = 1.1f;
constexpr float RowRise = 0.8f;
constexpr float SeatPitch = 0.9f;
constexpr int SideRows = 14;
constexpr int EndRows = 10;
/// The first side row stands clear of the wall slabs behind the arena's side walls (m).
constexpr float SideFront = AB::HX + 13.0f;
/// The first end row stands behind the slabs at the goals' backs (m).
constexpr float EndFront = AB::HZ + AB::GoalD + 11.0f;
constexpr float SideHalfLength = AB::HZ - 5.0f;
constexpr float EndHalfWidth = AB::HX - 6.0f;
constexpr float FirstStep = 1.5f;
/// The end stands start higher and rise steeper, so that they show over the goals.
constexpr float EndFirstStep = 3.0f;
constexpr float EndRowRise = 1.1f;

constexpr Color Concrete{0.36f, 0.37f, 0.4f, 1.0f};
constexpr Color SeatRow{0.16f, 0.17f, 0.2f, 1.0f};
constexpr Color Skin{0.86f, 0.68f, 0.52f, 1.0f};
constexpr Color Trousers{0.14f, 0.15f, 0.19f, 1.0f};
constexpr Color Neutral{0.82f, 0.82f, 0.78f, 1.0f};

/// A fixed hash of a seat: the same crowd on every build.
uint32_t Hash(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}
float Unit(uint32_t h) {
    return static_cast<float>(h & 0xFFFFu) / 65535.0f;
}

/// Who sits in a seat on the half with the given sign of z: mostly that team's fans, some neutral.
int GroupFor(float z, uint32_t h) {
    if (Unit(h >> 8) < 0.3f) return 2;
    return z >= 0.0f ? 0 : 1;
}

/// One row of seats from a to b (world, feet height included).
void Row(std::vector<ArenaStands::Seat>& out, Vector3 a, Vector3 b, uint32_t block, uint32_t row) {
    const int n = static_cast<int>(Vector3::Distance(a, b) / SeatPitch);
    for (int i = 0; i <= n; ++i) {
        const uint32_t h = Hash(block, row, static_cast<uint32_t>(i));
        // Most seats are taken; each team's fans stay within one instanced draw.
        if (Unit(h) > 0.78f) continue;
        Vector3 p = Vector3::LerpUnclamped(a, b, static_cast<float>(i) / static_cast<float>(std::max(n, 1)));
        p.x += (Unit(h >> 4) - 0.5f) * 0.15f;
        p.z += (Unit(h >> 12) - 0.5f) * 0.15f;
        out.push_back({p, GroupFor(p.z, h)});
    }
}

float StepTop(int row) {
    return FirstStep + RowRise * static_cast<float>(row);
}
float EndStepTop(int row) {
    return EndFirstStep + EndRowRise * static_cast<float>(row);
}

/// The tiers as boxes down to the floor, each with a dark seat strip along its front edge.
std::shared_ptr<Mesh> StandsMesh() {
    MeshBuilder mb;
    for (float s : {1.0f, -1.0f}) {
        for (int r = 0; r < SideRows; ++r) {
            const float top = StepTop(r), x = s * (SideFront + RowDepth * (static_cast<float>(r) + 0.5f));
            mb.Box({x, top * 0.5f, 0}, {RowDepth, top, 2.0f * SideHalfLength + 2.0f}, Concrete);
            mb.Box({x - s * 0.35f, top + 0.2f, 0}, {0.3f, 0.4f, 2.0f * SideHalfLength + 2.0f}, SeatRow);
        }
        for (int r = 0; r < EndRows; ++r) {
            const float top = EndStepTop(r), z = s * (EndFront + RowDepth * (static_cast<float>(r) + 0.5f));
            mb.Box({0, top * 0.5f, z}, {2.0f * EndHalfWidth + 2.0f, top, RowDepth}, Concrete);
            mb.Box({0, top + 0.2f, z - s * 0.35f}, {2.0f * EndHalfWidth + 2.0f, 0.4f, 0.3f}, SeatRow);
        }
    }
    return mb.Build("Stands");
}

/// A standing spectator holding a scarf up in the shirt's colour, feet at the origin. Thousands of
/// them are drawn every frame, so each is 30 triangles: a body shading from trousers to shirt, a head
/// and the scarf, none with the bottom face nobody sees.
std::shared_ptr<Mesh> Figure(Color shirt, const std::string& name) {
    MeshBuilder mb;
    mb.Box({0, 0.71f, 0}, {0.44f, 1.42f, 0.26f}, shirt);
    mb.Box({0, 1.55f, 0}, {0.24f, 0.26f, 0.24f}, Skin);
    mb.Box({0, 1.85f, 0}, {0.7f, 0.12f, 0.08f}, shirt);
    std::shared_ptr<Mesh> m = mb.Build(name);
    for (Vertex& v : m->vertices)
        if (v.position.y < 0.01f) v.color = Trousers;
    std::vector<uint32_t> kept;
    for (size_t i = 0; i + 2 < m->indices.size(); i += 3)
        if (m->vertices[m->indices[i]].normal.y > -0.5f)
            kept.insert(kept.end(), {m->indices[i], m->indices[i + 1], m->indices[i + 2]});
    m->indices = std::move(kept);
    m->MarkChanged();
    return m;
}
} // namespace

std::vector<ArenaStands::Seat> ArenaStands::Seats() {
    std::vector<Seat> out;
    for (int si = 0; si < 2; ++si) {
        const float s = si == 0 ? 1.0f : -1.0f;
        for (int r = 0; r < SideRows; ++r) {
            const float x = s * (SideFront + RowDepth * (static_cast<float>(r) + 0.6f));
            Row(out, {x, StepTop(r), -SideHalfLength}, {x, StepTop(r), SideHalfLength}, static_cast<uint32_t>(si),
                static_cast<uint32_t>(r));
        }
        for (int r = 0; r < EndRows; ++r) {
            const float z = s * (EndFront + RowDepth * (static_cast<float>(r) + 0.6f));
            Row(out, {-EndHalfWidth, EndStepTop(r), z}, {EndHalfWidth, EndStepTop(r), z},
                static_cast<uint32_t>(2 + si), static_cast<uint32_t>(r));
        }
    }
    return out;
}

CrowdRenderer* ArenaStands::Build(Transform& root) {
    Scene& scene = root.gameObject().GetScene();
    GameObject* stands = GameObject::Create("Stands", scene);
    stands->transform().SetParent(&root, false);
    auto* r = stands->AddComponent<MeshRenderer>(StandsMesh(), ContentMaterials::VertexLit());
    // Nothing that casts ever stands between the light and the tiers, so they skip the lookup.
    r->castShadows = false;
    r->receiveShadows = false;

    GameObject* crowd = GameObject::Create("Crowd", scene);
    crowd->transform().SetParent(&root, false);
    auto* renderer = crowd->AddComponent<CrowdRenderer>();
    const std::array<std::pair<const char*, Color>, 3> kinds = {
        {{"Blue", Palette::Blue}, {"Orange", Palette::Orange}, {"Neutral", Neutral}}};
    for (const auto& [name, shirt] : kinds) {
        CrowdRenderer::Group g;
        g.source = std::string(name) + " fans, shirts baked into the figure";
        g.mesh = Figure(shirt, std::string("Fan") + name);
        g.material = Material::Lit(Color::White(), std::string("Crowd") + name);
        renderer->groups.push_back(std::move(g));
    }
    for (const Seat& seat : Seats())
        renderer->groups[static_cast<size_t>(seat.group)].positions.push_back(seat.position);
    return renderer;
}
