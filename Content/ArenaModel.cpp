#include "Content/ArenaModel.h"

#include "Content/ArenaColliders.h"
#include "Content/ArenaShell.h"
#include "Content/ContentMaterials.h"
#include "Content/Palette.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Render/MeshBuilder.h"
#include "Engine/Render/Renderer.h"
#include "Runtime/Match/ArenaBounds.h"

#include <cmath>
#include <string>
#include <vector>

namespace {
using AB = ArenaBounds;
constexpr float Cx = AB::HX - AB::CornerR;
constexpr float Cz = AB::HZ - AB::CornerR;

/// Lift of the markings above the floor (m), enough to win the depth test from far away.
constexpr float MarkLift = 0.02f;
constexpr float LineWidth = 0.45f;
/// The halfway line is the one most often seen edge on, from the chase camera: wider (m).
constexpr float HalfwayWidth = 0.7f;
constexpr float NetMesh = 0.6f;
constexpr float NetCord = 0.05f;
/// Nets hang this far inside the goal's walls (m).
constexpr float NetInset = 0.15f;

Color HalfFloor(float side, int band) {
    return ArenaShell::FloorColor({0, 0, side * ArenaShell::BandDepth() * (static_cast<float>(band) + 0.5f)});
}

/// Floor tiles across the field: a frame's shadows fall on a few of them, and only those look up
/// the shadow map.
constexpr int TilesAcross = 3;

/// The field in two team halves, each in bands of alternating shade cut into tiles, with the goal
/// floors; one builder per tile.
std::vector<MeshBuilder> Floor() {
    std::vector<MeshBuilder> tiles;
    const float width = AB::HX * 2.0f / TilesAcross;
    for (float side : {1.0f, -1.0f}) {
        // The straight part up to the corner arcs in bands, then the strip between the arcs, then the arcs.
        for (int band = 0; band < 4; ++band)
            for (int i = 0; i < TilesAcross; ++i)
                tiles.emplace_back().Quad({-AB::HX + width * (static_cast<float>(i) + 0.5f), 0,
                                           side * ArenaShell::BandDepth() * (static_cast<float>(band) + 0.5f)},
                                          {width, ArenaShell::BandDepth()}, HalfFloor(side, band));
        MeshBuilder& mb = tiles.emplace_back();
        const Color end = HalfFloor(side, 4);
        mb.Quad({0, 0, side * (Cz + AB::CornerR * 0.5f)}, {Cx * 2.0f, AB::CornerR}, end);
        for (float sx : {1.0f, -1.0f}) {
            // Quarter disc facing out of the field's corner: the angle runs from +x toward +z.
            const float start = sx > 0 ? (side > 0 ? 0.0f : 270.0f) : (side > 0 ? 90.0f : 180.0f);
            mb.Ring({sx * Cx, 0, side * Cz}, 0.0f, AB::CornerR, end, Quaternion::Identity(), 16, start, 90.0f);
        }
        // The goal's floor, one shade deeper.
        mb.Quad({0, 0.005f, side * (AB::HZ + AB::GoalD * 0.5f)}, {AB::GoalHalf * 2.0f, AB::GoalD}, end * 0.7f);
    }
    return tiles;
}

/// An outline of a box on the floor in front of a goal: half width, depth from the goal line.
void GoalBox(MeshBuilder& mb, float side, float half, float depth, Color c) {
    const float y = MarkLift;
    mb.Quad({0, y, side * (AB::HZ - depth)}, {half * 2.0f + LineWidth, LineWidth}, c);
    for (float sx : {1.0f, -1.0f})
        mb.Quad({sx * half, y, side * (AB::HZ - depth * 0.5f)}, {LineWidth, depth}, c);
}

void Markings(MeshBuilder& mb) {
    const float y = MarkLift;
    const Color line = Palette::Chalk;
    // Halfway line and centre circle with its spot.
    mb.Quad({0, y, 0}, {AB::HX * 2.0f, HalfwayWidth}, line);
    mb.Ring({0, y, 0}, 9.0f, 9.0f + LineWidth, line, Quaternion::Identity(), 96);
    mb.Ring({0, y, 0}, 2.2f, 2.2f + LineWidth * 0.6f, line, Quaternion::Identity(), 48);
    mb.Disc({0, y, 0}, 0.6f, line, Quaternion::Identity(), 24);
    for (float side : {1.0f, -1.0f}) {
        const Color team = side > 0 ? Palette::Blue : Palette::Orange;
        // The goal line in the colour of the team that defends it, and the boxes in front of the goal.
        mb.Quad({0, y, side * (AB::HZ - LineWidth * 0.5f)}, {AB::GoalHalf * 2.0f, LineWidth}, team);
        GoalBox(mb, side, AB::GoalHalf + 4.0f, 9.0f, line);
        GoalBox(mb, side, AB::GoalHalf + 0.8f, 3.5f, line);
        // An arc on the big box's front edge, and the kickoff marks in team colour.
        mb.Ring({0, y, side * (AB::HZ - 9.0f)}, 5.0f, 5.0f + LineWidth, line, Quaternion::Identity(), 40,
                side > 0 ? 180.0f : 0.0f, 180.0f);
        mb.Disc({0, y, side * 24.0f}, 0.5f, team, Quaternion::Identity(), 20);
        for (float sx : {1.0f, -1.0f})
            mb.Disc({sx * 8.0f, y, side * 20.0f}, 0.35f, team, Quaternion::Identity(), 16);
    }
}

/// A box given by its corners, in world space.
void MinMaxBox(MeshBuilder& mb, Vector3 lo, Vector3 hi, Color c) {
    mb.Box((lo + hi) * 0.5f, hi - lo, c);
}

/// Goal frame: the two posts and the crossbar, where the colliders have them.
void GoalFrame(MeshBuilder& mb, float side) {
    constexpr float P = ArenaColliders::PostSize;
    const float z0 = side > 0 ? AB::HZ : -AB::HZ - P, z1 = z0 + P;
    const float mouth = AB::GoalHalf + P;
    const Color c = Color::White();
    for (float sx : {1.0f, -1.0f}) {
        const float x0 = sx > 0 ? AB::GoalHalf : -mouth;
        MinMaxBox(mb, {x0, 0, z0}, {x0 + P, AB::GoalH + P, z1}, c);
    }
    MinMaxBox(mb, {-mouth, AB::GoalH, z0}, {mouth, AB::GoalH + P, z1}, c);
}

/// A vertical quad from a to b (floor points) between heights y0 and y1, facing along normal.
void WallQuad(MeshBuilder& mb, Vector3 a, Vector3 b, float y0, float y1, Vector3 normal, Color c) {
    const uint32_t i0 = mb.AddVertex({{a.x, y0, a.z}, normal, c, {0, 0}});
    const uint32_t i1 = mb.AddVertex({{b.x, y0, b.z}, normal, c, {1, 0}});
    const uint32_t i2 = mb.AddVertex({{b.x, y1, b.z}, normal, c, {1, 1}});
    const uint32_t i3 = mb.AddVertex({{a.x, y1, a.z}, normal, c, {0, 1}});
    mb.AddTriangle(i0, i1, i2);
    mb.AddTriangle(i0, i2, i3);
}

/// The goal box's walls and roof seen from inside, dark in the team colour with a glowing strip at the back.
void GoalInterior(MeshBuilder& mb, float side, Color team) {
    const float z0 = side * AB::HZ, z1 = side * (AB::HZ + AB::GoalD);
    const Color wall{team.r * 0.22f + 0.04f, team.g * 0.22f + 0.04f, team.b * 0.22f + 0.05f, 1.0f};
    WallQuad(mb, {-AB::GoalHalf, 0, z1}, {AB::GoalHalf, 0, z1}, 0.0f, AB::GoalH, {0, 0, -side}, wall);
    WallQuad(mb, {-AB::GoalHalf, 0, z1 - side * 0.01f}, {AB::GoalHalf, 0, z1 - side * 0.01f}, 0.0f, 0.35f,
             {0, 0, -side}, team);
    for (float sx : {1.0f, -1.0f})
        WallQuad(mb, {sx * AB::GoalHalf, 0, z0}, {sx * AB::GoalHalf, 0, z1}, 0.0f, AB::GoalH, {-sx, 0, 0}, wall);
    mb.Quad({0, AB::GoalH, (z0 + z1) * 0.5f}, {AB::GoalHalf * 2.0f, AB::GoalD}, wall * 0.8f,
            Quaternion::AngleAxis(180.0f, Vector3::Forward()));
}

/// Cords of a net across one face of the goal: a grid on the plane through origin spanned by u and v
/// (lengths lu, lv), seen from both sides.
void NetFace(MeshBuilder& mb, Vector3 origin, Vector3 u, float lu, Vector3 v, float lv, Color c) {
    const Vector3 n = Vector3::Cross(u, v).Normalized();
    auto cord = [&](Vector3 from, Vector3 along, float length, Vector3 across) {
        for (float facing : {1.0f, -1.0f}) {
            const Vector3 a = from - across * (NetCord * 0.5f), b = from + across * (NetCord * 0.5f);
            const uint32_t i0 = mb.AddVertex({a, n * facing, c, {}});
            const uint32_t i1 = mb.AddVertex({b, n * facing, c, {}});
            const uint32_t i2 = mb.AddVertex({b + along * length, n * facing, c, {}});
            const uint32_t i3 = mb.AddVertex({a + along * length, n * facing, c, {}});
            mb.AddTriangle(i0, i1, i2);
            mb.AddTriangle(i0, i2, i3);
        }
    };
    for (float s = 0.0f; s <= lu + 1e-3f; s += NetMesh)
        cord(origin + u * s, v, lv, u);
    for (float s = 0.0f; s <= lv + 1e-3f; s += NetMesh)
        cord(origin + v * s, u, lu, v);
}

void GoalNet(MeshBuilder& mb, float side) {
    const Color c = Color::White();
    const float half = AB::GoalHalf - NetInset, height = AB::GoalH - NetInset;
    const float z0 = side * (AB::HZ + ArenaColliders::PostSize), z1 = side * (AB::HZ + AB::GoalD - NetInset);
    const float depth = std::fabs(z1 - z0);
    const Vector3 back{0, 0, side};
    NetFace(mb, {-half, 0, z1}, Vector3::Right(), 2.0f * half, Vector3::Up(), height, c);
    for (float sx : {1.0f, -1.0f})
        NetFace(mb, {sx * half, 0, z0}, back, depth, Vector3::Up(), height, c);
    NetFace(mb, {-half, height, z0}, Vector3::Right(), 2.0f * half, back, depth, c);
}

GameObject* Part(const char* name, Transform& parent, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat,
                 bool castShadows = false) {
    GameObject* go = GameObject::Create(name, parent.gameObject().GetScene());
    go->transform().SetParent(&parent, false);
    go->AddComponent<MeshRenderer>(std::move(mesh), std::move(mat))->castShadows = castShadows;
    return go;
}
} // namespace

GameObject* ArenaModel::Build(Scene& scene) {
    GameObject* root = GameObject::Create("ArenaModel", scene);
    Transform& t = root->transform();
    const auto lit = ContentMaterials::VertexLit();

    GameObject* floor = GameObject::Create("Floor", scene);
    floor->transform().SetParent(&t, false);
    std::vector<MeshBuilder> tiles = Floor();
    for (size_t i = 0; i < tiles.size(); ++i)
        Part(("Tile" + std::to_string(i)).c_str(), floor->transform(), tiles[i].Build("ArenaFloor"), lit);
    MeshBuilder marks;
    Markings(marks);
    Part("FieldMarkings", t, marks.Build("FieldMarkings"), lit);
    ArenaShell::Build(t);

    for (float side : {1.0f, -1.0f}) {
        const bool orange = side < 0;
        const Color team = orange ? Palette::Orange : Palette::Blue;
        GameObject* goal = GameObject::Create(orange ? "Goal_Orange" : "Goal_Blue", scene);
        goal->transform().SetParent(&t, false);
        MeshBuilder frame;
        GoalFrame(frame, side);
        // The frame stands on the floor: it throws its shadow like the cars do.
        Part("Frame", goal->transform(), frame.Build("GoalFrame"), ContentMaterials::Frame(team), true);
        MeshBuilder inside;
        GoalInterior(inside, side, team);
        Part("Interior", goal->transform(), inside.Build("GoalInterior"), lit);
        MeshBuilder net;
        GoalNet(net, side);
        Part("Net", goal->transform(), net.Build("GoalNet"),
             ContentMaterials::Net(Color::Lerp(team, Color::White(), 0.45f).WithAlpha(0.7f)));
    }
    return root;
}
