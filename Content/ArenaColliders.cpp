#include "Content/ArenaColliders.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/MeshCollider.h"
#include "Runtime/Match/ArenaBounds.h"

#include <cmath>
#include <utility>

namespace {
using AB = ArenaBounds;
constexpr float R = ArenaColliders::TransitionRadius;
constexpr float T = ArenaColliders::SlabThickness;
constexpr float P = ArenaColliders::PostSize;
/// Flat strips carried on past each curve, so that the curve's last seam lies inside a flat face.
constexpr float Strip = 1.0f;
/// Segments of a quarter-circle transition and of a rounded corner.
constexpr int CurveSegments = 8;
constexpr int CornerSegments = 16;
/// Longest edge along a straight wall (m): long thin triangles make poor contacts.
constexpr float StraightStep = 4.0f;

/// A point of the wall's cross-section: d outward from the wall plane (negative inside), y up.
struct ProfilePoint {
    float d, y;
};
using Profile = std::vector<ProfilePoint>;

/// cos and sin of a quarter-turn fraction k / n, exact at the ends so that pieces meet exactly.
std::pair<float, float> QuarterCosSin(int k, int n) {
    if (k == 0) return {1.0f, 0.0f};
    if (k == n) return {0.0f, 1.0f};
    const float a = 0.5f * Mathf::PI * static_cast<float>(k) / static_cast<float>(n);
    return {std::cos(a), std::sin(a)};
}

void AddLowerCurve(Profile& p) {
    for (int k = 0; k <= CurveSegments; ++k) {
        const auto [c, s] = QuarterCosSin(k, CurveSegments);
        p.push_back({-R + R * s, R - R * c});
    }
}
void AddUpperCurve(Profile& p) {
    for (int k = 0; k <= CurveSegments; ++k) {
        const auto [c, s] = QuarterCosSin(k, CurveSegments);
        p.push_back({-R + R * c, AB::Ceil - R + R * s});
    }
}
/// Floor strip, floor-to-wall curve, wall strip.
Profile LowerProfile() {
    Profile p{{-R - Strip, 0.0f}};
    AddLowerCurve(p);
    p.push_back({0.0f, R + Strip});
    return p;
}
/// Wall strip, wall-to-ceiling curve, ceiling strip.
Profile UpperProfile() {
    Profile p{{0.0f, AB::Ceil - R - Strip}};
    AddUpperCurve(p);
    p.push_back({-R - Strip, AB::Ceil});
    return p;
}
/// A rounded corner from floor to ceiling: the wall itself is part of the curve there.
Profile CornerProfile() {
    Profile p{{-R - Strip, 0.0f}};
    AddLowerCurve(p);
    AddUpperCurve(p);
    p.push_back({-R - Strip, AB::Ceil});
    return p;
}

/// Where a profile sits: a point on the wall plane at floor height, and the wall's outward normal.
struct Station {
    Vector3 base, out;
    Vector3 At(ProfilePoint q) const { return base + out * q.d + Vector3::Up() * q.y; }
};

std::vector<Station> Straight(Vector3 from, Vector3 to, Vector3 out) {
    const int n = std::max(1, static_cast<int>(std::ceil(Vector3::Distance(from, to) / StraightStep)));
    std::vector<Station> s;
    for (int i = 0; i <= n; ++i)
        s.push_back({Vector3::LerpUnclamped(from, to, static_cast<float>(i) / static_cast<float>(n)), out});
    return s;
}

/// A corner around centre c (x, z), starting at the outward direction of quarter q (0: +x, 1: +z,
/// 2: -x, 3: -z) and turning a quarter towards the next.
std::vector<Station> Corner(Vector3 c, int q) {
    std::vector<Station> s;
    for (int k = 0; k <= CornerSegments; ++k) {
        auto [cs, sn] = QuarterCosSin(k, CornerSegments);
        Vector3 out;
        switch (q) {
        case 0:
            out = {cs, 0.0f, sn};
            break;
        case 1:
            out = {-sn, 0.0f, cs};
            break;
        case 2:
            out = {-cs, 0.0f, -sn};
            break;
        default:
            out = {sn, 0.0f, -cs};
            break;
        }
        s.push_back({c + out * AB::CornerR, out});
    }
    return s;
}

class MeshBuilder {
public:
    explicit MeshBuilder(ArenaColliders::Mesh& m) : mesh(m) {}

    /// The profile swept along the stations, as a grid of quads.
    void Sweep(const Profile& p, const std::vector<Station>& path) {
        for (size_t i = 0; i + 1 < path.size(); ++i)
            for (size_t j = 0; j + 1 < p.size(); ++j) {
                const Vector3 a = path[i].At(p[j]), b = path[i + 1].At(p[j]);
                const Vector3 c = path[i + 1].At(p[j + 1]), d = path[i].At(p[j + 1]);
                Triangle(a, b, c);
                Triangle(a, c, d);
            }
    }
    /// Closes the end of a floor-to-wall curve where it stops at a goal mouth: the face between the
    /// curve and the wall's foot.
    void Cap(const Station& s) {
        const Vector3 foot = s.At({0.0f, 0.0f});
        Profile curve;
        AddLowerCurve(curve);
        for (size_t k = 0; k + 1 < curve.size(); ++k)
            Triangle(foot, s.At(curve[k]), s.At(curve[k + 1]));
    }

private:
    /// Adds a triangle turned to face into the arena.
    void Triangle(Vector3 a, Vector3 b, Vector3 c) {
        const Vector3 n = Vector3::Cross(b - a, c - a);
        const Vector3 centroid = (a + b + c) / 3.0f;
        const Vector3 inward = Vector3{0.0f, AB::Ceil * 0.5f, 0.0f} - centroid;
        if (Vector3::Dot(n, inward) < 0.0f) std::swap(b, c);
        const auto base = static_cast<uint32_t>(mesh.vertices.size());
        mesh.vertices.insert(mesh.vertices.end(), {a, b, c});
        mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2});
    }
    ArenaColliders::Mesh& mesh;
};

ArenaColliders::Box MinMaxBox(std::string name, Vector3 mn, Vector3 mx) {
    return {std::move(name), (mn + mx) * 0.5f, mx - mn, Quaternion::Identity()};
}

void AddTransitions(ArenaColliders::Mesh& m) {
    MeshBuilder b(m);
    const float cx = AB::HX - AB::CornerR, cz = AB::HZ - AB::CornerR;
    const Profile lower = LowerProfile(), upper = UpperProfile(), corner = CornerProfile();
    // Side walls.
    for (float sx : {1.0f, -1.0f}) {
        const auto path = Straight({sx * AB::HX, 0.0f, -cz}, {sx * AB::HX, 0.0f, cz}, {sx, 0.0f, 0.0f});
        b.Sweep(lower, path);
        b.Sweep(upper, path);
    }
    // End walls: the lower curve stops at the goal mouth, the upper one runs across above it.
    for (float sz : {1.0f, -1.0f}) {
        const Vector3 out{0.0f, 0.0f, sz};
        b.Sweep(upper, Straight({-cx, 0.0f, sz * AB::HZ}, {cx, 0.0f, sz * AB::HZ}, out));
        for (float sx : {1.0f, -1.0f}) {
            const auto path =
                Straight({sx * AB::GoalHalf, 0.0f, sz * AB::HZ}, {sx * cx, 0.0f, sz * AB::HZ}, out);
            b.Sweep(lower, path);
            b.Cap(path.front());
        }
    }
    // Rounded corners, each a quarter turn from a side wall to an end wall.
    b.Sweep(corner, Corner({cx, 0.0f, cz}, 0));
    b.Sweep(corner, Corner({-cx, 0.0f, cz}, 1));
    b.Sweep(corner, Corner({-cx, 0.0f, -cz}, 2));
    b.Sweep(corner, Corner({cx, 0.0f, -cz}, 3));
}

void AddCornerBacking(std::vector<ArenaColliders::Box>& boxes) {
    const float cx = AB::HX - AB::CornerR, cz = AB::HZ - AB::CornerR;
    const float step = 0.5f * Mathf::PI / CornerSegments;
    const float width = 2.0f * (AB::CornerR + T) * std::tan(step * 0.5f) + 0.2f;
    const Vector3 centres[4] = {{cx, 0, cz}, {-cx, 0, cz}, {-cx, 0, -cz}, {cx, 0, -cz}};
    for (int q = 0; q < 4; ++q)
        for (int k = 0; k < CornerSegments; ++k) {
            const float phi = step * (static_cast<float>(q * CornerSegments + k) + 0.5f);
            const Vector3 out{std::cos(phi), 0.0f, std::sin(phi)};
            const Vector3 c = centres[q] + out * (AB::CornerR + T * 0.5f) + Vector3::Up() * (AB::Ceil * 0.5f);
            // Local x along the outward direction: a turn of -phi about up takes +x there.
            boxes.push_back({"CornerBack" + std::to_string(q) + "." + std::to_string(k),
                             c,
                             {T, AB::Ceil + 2.0f * T, width},
                             Quaternion::AngleAxis(-phi * Mathf::Rad2Deg, Vector3::Up())});
        }
}

void AddSlabs(std::vector<ArenaColliders::Box>& boxes) {
    const float cx = AB::HX - AB::CornerR, cz = AB::HZ - AB::CornerR;
    const float outX = AB::HX + T, outZ = AB::HZ + AB::GoalD + T;
    boxes.push_back(MinMaxBox("Floor", {-outX, -T, -outZ}, {outX, 0.0f, outZ}));
    boxes.push_back(MinMaxBox("Ceiling", {-outX, AB::Ceil, -outZ}, {outX, AB::Ceil + T, outZ}));
    boxes.push_back(MinMaxBox("SideWall+X", {AB::HX, -T, -cz - 1.0f}, {AB::HX + T, AB::Ceil + T, cz + 1.0f}));
    boxes.push_back(
        MinMaxBox("SideWall-X", {-AB::HX - T, -T, -cz - 1.0f}, {-AB::HX, AB::Ceil + T, cz + 1.0f}));
    for (float sz : {1.0f, -1.0f}) {
        const std::string g = sz > 0.0f ? "+Z" : "-Z";
        // z from the goal line outwards, as a min/max pair for this end.
        auto zs = [sz](float near, float far) {
            return std::pair{std::min(sz * near, sz * far), std::max(sz * near, sz * far)};
        };
        const auto [w0, w1] = zs(AB::HZ, AB::HZ + T);
        const float mouth = AB::GoalHalf + P;
        boxes.push_back(MinMaxBox("EndWall" + g + "+X", {mouth, -T, w0}, {cx + 1.0f, AB::Ceil + T, w1}));
        boxes.push_back(MinMaxBox("EndWall" + g + "-X", {-cx - 1.0f, -T, w0}, {-mouth, AB::Ceil + T, w1}));
        boxes.push_back(MinMaxBox("Lintel" + g, {-mouth, AB::GoalH + P, w0}, {mouth, AB::Ceil + T, w1}));
        const auto [p0, p1] = zs(AB::HZ, AB::HZ + P);
        boxes.push_back(
            MinMaxBox("Goal" + g + ".Post+X", {AB::GoalHalf, 0.0f, p0}, {mouth, AB::GoalH + P, p1}));
        boxes.push_back(
            MinMaxBox("Goal" + g + ".Post-X", {-mouth, 0.0f, p0}, {-AB::GoalHalf, AB::GoalH + P, p1}));
        boxes.push_back(
            MinMaxBox("Goal" + g + ".Crossbar", {-mouth, AB::GoalH, p0}, {mouth, AB::GoalH + P, p1}));
        const auto [g0, g1] = zs(AB::HZ, AB::HZ + AB::GoalD + T);
        const float outer = AB::GoalHalf + T;
        boxes.push_back(
            MinMaxBox("Goal" + g + ".Side+X", {AB::GoalHalf, -T, g0}, {outer, AB::GoalH + T, g1}));
        boxes.push_back(
            MinMaxBox("Goal" + g + ".Side-X", {-outer, -T, g0}, {-AB::GoalHalf, AB::GoalH + T, g1}));
        boxes.push_back(MinMaxBox("Goal" + g + ".Roof", {-outer, AB::GoalH, g0}, {outer, AB::GoalH + T, g1}));
        const auto [b0, b1] = zs(AB::HZ + AB::GoalD, AB::HZ + AB::GoalD + T);
        boxes.push_back(MinMaxBox("Goal" + g + ".Back", {-outer, -T, b0}, {outer, AB::GoalH + T, b1}));
    }
}
} // namespace

ArenaColliders::Data ArenaColliders::Build() {
    Data d;
    AddSlabs(d.boxes);
    AddCornerBacking(d.boxes);
    d.meshes.push_back({"Transitions", {}, {}});
    AddTransitions(d.meshes.back());
    return d;
}

PhysicMaterial ArenaColliders::Material() {
    PhysicMaterial m;
    m.name = "Arena";
    // Slippery, and winning the friction combine by its minimum mode: a ball pushed along the floor
    // slides a long while before it rolls, instead of losing 2/7 of its speed to the roll at once.
    m.dynamicFriction = m.staticFriction = 0.03f;
    m.frictionCombine = PhysicMaterialCombine::Minimum;
    m.bounciness = 0.0f;
    return m;
}

GameObject* ArenaColliders::Create(Scene& scene) {
    const Data d = Build();
    const PhysicMaterial material = Material();
    GameObject* root = GameObject::Create("ArenaColliders", scene);
    for (const Box& b : d.boxes) {
        GameObject* go = GameObject::Create(b.name, scene);
        go->transform().SetParent(&root->transform(), false);
        go->transform().SetLocalPosition(b.center);
        go->transform().SetLocalRotation(b.rotation);
        auto* box = go->AddComponent<BoxCollider>();
        box->SetSize(b.size);
        box->SetMaterial(material);
    }
    for (const Mesh& m : d.meshes) {
        GameObject* go = GameObject::Create(m.name, scene);
        go->transform().SetParent(&root->transform(), false);
        auto* mesh = go->AddComponent<MeshCollider>();
        mesh->SetMesh(m.vertices, m.indices);
        mesh->SetMaterial(material);
    }
    return root;
}

void ArenaColliders::Triangles(const Data& data, std::vector<Vector3>& vertices,
                               std::vector<uint32_t>& indices) {
    for (const Mesh& m : data.meshes) {
        const auto base = static_cast<uint32_t>(vertices.size());
        vertices.insert(vertices.end(), m.vertices.begin(), m.vertices.end());
        for (uint32_t i : m.indices)
            indices.push_back(base + i);
    }
    // Faces of a unit cube, each wound so that Cross(b - a, c - a) points out.
    static const int faces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                                    {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    for (const Box& b : data.boxes) {
        const auto base = static_cast<uint32_t>(vertices.size());
        for (int i = 0; i < 8; ++i) {
            const Vector3 corner{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f};
            vertices.push_back(b.center + b.rotation * Vector3::Scale(corner, b.size));
        }
        for (const auto& f : faces)
            indices.insert(indices.end(),
                           {base + f[0], base + f[1], base + f[2], base + f[0], base + f[2], base + f[3]});
    }
}
