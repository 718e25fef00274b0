#include "Content/ArenaModel.h"

#include "Content/ContentMaterials.h"
#include "Content/Palette.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Render/MeshBuilder.h"
#include "Engine/Render/Renderer.h"
#include "Runtime/Match/ArenaBounds.h"

#include <cmath>

namespace {
using AB = ArenaBounds;

constexpr Color BlueFloor{0.13f, 0.22f, 0.38f, 1.0f};
constexpr Color OrangeFloor{0.38f, 0.22f, 0.12f, 1.0f};
constexpr Color WallColor{0.2f, 0.23f, 0.28f, 1.0f};
constexpr Color WallTop{0.3f, 0.33f, 0.38f, 1.0f};
/// Lift of the markings above the floor (m), enough to win the depth test from far away.
constexpr float MarkLift = 0.02f;
constexpr float LineWidth = 0.3f;
constexpr float TrimHeight = 0.6f;

/// A vertical quad from a to b (floor points) between heights y0 and y1, facing along normal.
void WallQuad(MeshBuilder& mb, Vector3 a, Vector3 b, float y0, float y1, Vector3 normal, Color c) {
    const uint32_t i0 = mb.AddVertex({{a.x, y0, a.z}, normal, c, {0, 0}});
    const uint32_t i1 = mb.AddVertex({{b.x, y0, b.z}, normal, c, {1, 0}});
    const uint32_t i2 = mb.AddVertex({{b.x, y1, b.z}, normal, c, {1, 1}});
    const uint32_t i3 = mb.AddVertex({{a.x, y1, a.z}, normal, c, {0, 1}});
    mb.AddTriangle(i0, i1, i2);
    mb.AddTriangle(i0, i2, i3);
}

/// A wall with a team-coloured trim along its foot and a lighter band along its top.
void Wall(MeshBuilder& mb, Vector3 a, Vector3 b, float y0, float y1, Vector3 normal, Color trim) {
    if (y0 < TrimHeight) {
        WallQuad(mb, a, b, y0, std::min(TrimHeight, y1), normal, trim);
        y0 = TrimHeight;
    }
    if (y1 > y0) WallQuad(mb, a, b, y0, std::min(y1, AB::Ceil - 0.5f), normal, WallColor);
    if (y1 > AB::Ceil - 0.5f) WallQuad(mb, a, b, AB::Ceil - 0.5f, y1, normal, WallTop);
}

Color HalfFloor(float side) {
    return side > 0 ? BlueFloor : OrangeFloor;
}

void Floor(MeshBuilder& mb) {
    const float cx = AB::HX - AB::CornerR, cz = AB::HZ - AB::CornerR;
    for (float side : {1.0f, -1.0f}) {
        const Color c = HalfFloor(side);
        // The straight part up to the corner arcs, then the strip between the arcs, then the arcs.
        mb.Quad({0, 0, side * cz * 0.5f}, {AB::HX * 2.0f, cz}, c);
        mb.Quad({0, 0, side * (cz + AB::CornerR * 0.5f)}, {cx * 2.0f, AB::CornerR}, c);
        for (float sx : {1.0f, -1.0f}) {
            // Quarter disc facing out of the field's corner: the angle runs from +x toward +z.
            const float start = sx > 0 ? (side > 0 ? 0.0f : 270.0f) : (side > 0 ? 90.0f : 180.0f);
            mb.Ring({sx * cx, 0, side * cz}, 0.0f, AB::CornerR, c, Quaternion::Identity(), 16, start, 90.0f);
        }
        // The goal's floor, one shade deeper.
        mb.Quad({0, 0.005f, side * (AB::HZ + AB::GoalD * 0.5f)}, {AB::GoalHalf * 2.0f, AB::GoalD}, c * 0.7f);
    }
}

void Markings(MeshBuilder& mb) {
    const float y = MarkLift;
    const Color line = Palette::Chalk;
    // Halfway line and centre circle with its spot.
    mb.Quad({0, y, 0}, {AB::HX * 2.0f, LineWidth}, line);
    mb.Ring({0, y, 0}, 9.0f, 9.0f + LineWidth, line, Quaternion::Identity(), 96);
    mb.Disc({0, y, 0}, 0.6f, line, Quaternion::Identity(), 24);
    for (float side : {1.0f, -1.0f}) {
        const Color team = side > 0 ? Palette::Blue : Palette::Orange;
        // The goal line in the colour of the team that defends it, and the box in front of the goal.
        mb.Quad({0, y, side * (AB::HZ - LineWidth * 0.5f)}, {AB::GoalHalf * 2.0f, LineWidth}, team);
        const float boxHalf = AB::GoalHalf + 4.0f, boxDepth = 9.0f;
        const float front = side * (AB::HZ - boxDepth);
        mb.Quad({0, y, front}, {boxHalf * 2.0f + LineWidth, LineWidth}, line);
        for (float sx : {1.0f, -1.0f})
            mb.Quad({sx * boxHalf, y, side * (AB::HZ - boxDepth * 0.5f)}, {LineWidth, boxDepth}, line);
        // Kickoff marks on each half, in team colour.
        mb.Disc({0, y, side * 24.0f}, 0.5f, team, Quaternion::Identity(), 20);
    }
}

void Walls(MeshBuilder& mb) {
    const float cx = AB::HX - AB::CornerR, cz = AB::HZ - AB::CornerR;
    for (float side : {1.0f, -1.0f}) {
        const Color trim = side > 0 ? Palette::Blue : Palette::Orange;
        // Side walls along the straight part of this half.
        for (float sx : {1.0f, -1.0f})
            Wall(mb, {sx * AB::HX, 0, 0}, {sx * AB::HX, 0, side * cz}, 0.0f, AB::Ceil, {-sx, 0, 0}, trim);
        // Back wall with the goal mouth cut out.
        const float z = side * AB::HZ;
        const Vector3 in{0, 0, -side};
        Wall(mb, {-cx, 0, z}, {-AB::GoalHalf, 0, z}, 0.0f, AB::Ceil, in, trim);
        Wall(mb, {AB::GoalHalf, 0, z}, {cx, 0, z}, 0.0f, AB::Ceil, in, trim);
        Wall(mb, {-AB::GoalHalf, 0, z}, {AB::GoalHalf, 0, z}, AB::GoalH, AB::Ceil, in, trim);
        // Rounded corners, facing their circle's centre.
        constexpr int Segments = 12;
        for (float sx : {1.0f, -1.0f}) {
            const Vector3 centre{sx * cx, 0, side * cz};
            for (int i = 0; i < Segments; ++i) {
                const float a0 = 0.5f * Mathf::PI * static_cast<float>(i) / Segments;
                const float a1 = 0.5f * Mathf::PI * static_cast<float>(i + 1) / Segments;
                const Vector3 d0{sx * std::cos(a0), 0, side * std::sin(a0)};
                const Vector3 d1{sx * std::cos(a1), 0, side * std::sin(a1)};
                const Vector3 mid = (d0 + d1).Normalized();
                Wall(mb, centre + d0 * AB::CornerR, centre + d1 * AB::CornerR, 0.0f, AB::Ceil, -mid, trim);
            }
        }
    }
}

/// Goal frame: two posts and a crossbar in team colour.
void GoalFrame(MeshBuilder& mb, float side, Color team) {
    const float z = side * AB::HZ;
    constexpr float R = 0.18f;
    for (float sx : {1.0f, -1.0f})
        mb.Cylinder({sx * AB::GoalHalf, AB::GoalH * 0.5f, z}, R, AB::GoalH, team);
    mb.Cylinder({0, AB::GoalH, z}, R, AB::GoalHalf * 2.0f + R * 2.0f, team,
                Quaternion::AngleAxis(90.0f, Vector3::Forward()));
}

/// Goal box walls and roof, both sides drawn, in translucent team colour.
void GoalNet(MeshBuilder& mb, float side) {
    const Color c = Color::White();
    const float z0 = side * AB::HZ, z1 = side * (AB::HZ + AB::GoalD);
    for (float facing : {1.0f, -1.0f}) {
        WallQuad(mb, {-AB::GoalHalf, 0, z1}, {AB::GoalHalf, 0, z1}, 0.0f, AB::GoalH, {0, 0, -side * facing},
                 c);
        for (float sx : {1.0f, -1.0f})
            WallQuad(mb, {sx * AB::GoalHalf, 0, z0}, {sx * AB::GoalHalf, 0, z1}, 0.0f, AB::GoalH,
                     {-sx * facing, 0, 0}, c);
        const float zm = (z0 + z1) * 0.5f;
        mb.Quad({0, AB::GoalH, zm}, {AB::GoalHalf * 2.0f, AB::GoalD}, c,
                facing > 0 ? Quaternion::AngleAxis(180.0f, Vector3::Forward()) : Quaternion::Identity());
    }
}

GameObject* Part(const char* name, Transform& parent, std::shared_ptr<Mesh> mesh,
                 std::shared_ptr<Material> mat) {
    GameObject* go = GameObject::Create(name, parent.gameObject().GetScene());
    go->transform().SetParent(&parent, false);
    go->AddComponent<MeshRenderer>(std::move(mesh), std::move(mat));
    return go;
}
} // namespace

GameObject* ArenaModel::Build(Scene& scene) {
    GameObject* root = GameObject::Create("ArenaModel", scene);
    Transform& t = root->transform();
    const auto lit = ContentMaterials::VertexLit();

    MeshBuilder floor;
    Floor(floor);
    Part("Floor", t, floor.Build("ArenaFloor"), lit);
    MeshBuilder marks;
    Markings(marks);
    Part("FieldMarkings", t, marks.Build("FieldMarkings"), lit);
    MeshBuilder walls;
    Walls(walls);
    Part("Walls", t, walls.Build("ArenaWalls"), lit);

    for (float side : {1.0f, -1.0f}) {
        const bool orange = side < 0;
        const Color team = orange ? Palette::Orange : Palette::Blue;
        GameObject* goal = GameObject::Create(orange ? "Goal_Orange" : "Goal_Blue", scene);
        goal->transform().SetParent(&t, false);
        MeshBuilder frame;
        GoalFrame(frame, side, team);
        Part("Frame", goal->transform(), frame.Build("GoalFrame"), lit);
        MeshBuilder net;
        GoalNet(net, side);
        Part("Net", goal->transform(), net.Build("GoalNet"), ContentMaterials::Net(team.WithAlpha(0.35f)));
    }
    return root;
}
