#include "Content/ArenaShell.h"

#include "Content/ArenaColliders.h"
#include "Content/ContentMaterials.h"
#include "Content/Palette.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Render/MeshBuilder.h"
#include "Engine/Render/Renderer.h"
#include "Runtime/Match/ArenaBounds.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {
using AB = ArenaBounds;
constexpr float R = ArenaColliders::TransitionRadius;
constexpr float Cx = AB::HX - AB::CornerR;
constexpr float Cz = AB::HZ - AB::CornerR;
/// Segments of a drawn quarter curve across the wall, and of a quarter corner along it.
constexpr int CurveSegments = 10;
constexpr int CornerSegments = 24;
/// Along a straight wall: the drawn step and the panel length (m).
constexpr float Step = 2.0f;
constexpr float PanelLength = 6.0f;
/// Corner stations per panel.
constexpr int CornerPanel = 3;
/// Opaque strips between the curves and the glass (m).
constexpr float TrimBand = 0.45f;
constexpr float RailBand = 0.35f;

constexpr Color Wall{0.3f, 0.33f, 0.38f, 1.0f};
constexpr Color WallUpper{0.36f, 0.38f, 0.44f, 1.0f};
constexpr Color Rail{0.85f, 0.88f, 0.95f, 1.0f};
constexpr Color Rib{0.18f, 0.19f, 0.22f, 1.0f};
constexpr Color CeilingColor{0.42f, 0.44f, 0.5f, 1.0f};
constexpr Color CeilingLight{0.95f, 0.96f, 1.0f, 1.0f};

/// A point of the wall's cross-section: d outward from the wall plane (negative inside), y up, and the
/// surface normal in that plane, pointing into the arena.
struct ProfilePoint {
    float d, y, nd, ny;
};

/// A place along a wall: the wall plane's foot, its outward direction, the team half and the panel.
struct Station {
    Vector3 base, out;
    bool blue;
    int panel;
    Vector3 At(float d, float y) const { return base + out * d + Vector3::Up() * y; }
    Vector3 Normal(const ProfilePoint& p) const { return (out * p.nd + Vector3::Up() * p.ny).Normalized(); }
};

std::vector<ProfilePoint> LowerCurve() {
    std::vector<ProfilePoint> p;
    for (int k = 0; k <= CurveSegments; ++k) {
        const float a = 0.5f * Mathf::PI * static_cast<float>(k) / CurveSegments;
        p.push_back({-R + R * std::sin(a), R - R * std::cos(a), -std::sin(a), std::cos(a)});
    }
    return p;
}

std::vector<ProfilePoint> UpperCurve() {
    std::vector<ProfilePoint> p;
    for (int k = 0; k <= CurveSegments; ++k) {
        const float a = 0.5f * Mathf::PI * static_cast<float>(k) / CurveSegments;
        p.push_back({-R + R * std::cos(a), AB::Ceil - R + R * std::sin(a), -std::cos(a), -std::sin(a)});
    }
    return p;
}

std::vector<ProfilePoint> Flat(float y0, float y1) {
    return {{0.0f, y0, -1.0f, 0.0f}, {0.0f, y1, -1.0f, 0.0f}};
}

std::vector<Station> Straight(Vector3 from, Vector3 to, Vector3 out, bool blue) {
    const float length = Vector3::Distance(from, to);
    const int n = std::max(1, static_cast<int>(std::ceil(length / Step)));
    std::vector<Station> s;
    for (int i = 0; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        // A station on a panel edge belongs to the panel it opens.
        const int panel = static_cast<int>(std::floor(t * length / PanelLength + 1e-3f));
        s.push_back({Vector3::LerpUnclamped(from, to, t), out, blue, panel});
    }
    return s;
}

/// A rounded corner around centre c, its outward direction turning from angle a0 to a1 (degrees,
/// 0 = +x, 90 = +z).
std::vector<Station> Corner(Vector3 c, float a0, float a1) {
    std::vector<Station> s;
    for (int k = 0; k <= CornerSegments; ++k) {
        const float a = (a0 + (a1 - a0) * static_cast<float>(k) / CornerSegments) * Mathf::Deg2Rad;
        const Vector3 out{std::cos(a), 0.0f, std::sin(a)};
        s.push_back({c + out * AB::CornerR, out, c.z > 0.0f, k / CornerPanel});
    }
    return s;
}

using Paint = std::function<Color(const Station&, const ProfilePoint&)>;

/// The profile swept along the stations as quads; each quad takes the paint of its first station.
void Sweep(MeshBuilder& mb, const std::vector<ProfilePoint>& profile, const std::vector<Station>& path,
           const Paint& paint) {
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const Station& a = path[i];
        const Station& b = path[i + 1];
        for (size_t j = 0; j + 1 < profile.size(); ++j) {
            const ProfilePoint& p = profile[j];
            const ProfilePoint& q = profile[j + 1];
            const Color cp = paint(a, p), cq = paint(a, q);
            const uint32_t v0 = mb.AddVertex({a.At(p.d, p.y), a.Normal(p), cp, {}});
            const uint32_t v1 = mb.AddVertex({b.At(p.d, p.y), b.Normal(p), cp, {}});
            const uint32_t v2 = mb.AddVertex({b.At(q.d, q.y), b.Normal(q), cq, {}});
            const uint32_t v3 = mb.AddVertex({a.At(q.d, q.y), a.Normal(q), cq, {}});
            mb.AddTriangle(v0, v1, v2);
            mb.AddTriangle(v0, v2, v3);
        }
    }
}

Color Shade(Color c, const Station& s) {
    return c * (s.panel % 2 == 0 ? 1.0f : 0.86f);
}


/// The lower curve runs from the floor's colour at its foot to the wall's at its top.
Color LowerPaint(const Station& s, const ProfilePoint& p) {
    const float t = Mathf::Clamp01(p.y / R);
    return Color::Lerp(ArenaShell::FloorColor(s.base), Shade(Wall, s), t * t);
}

Color UpperPaint(const Station& s, const ProfilePoint&) {
    return Shade(WallUpper, s);
}

/// The pieces of the wall, each a path with the profile sections it carries.
struct Piece {
    std::string name;
    std::vector<Station> path;
    /// with the lower curve (not over a goal mouth)
    bool lower = true;
};

std::vector<Piece> Pieces() {
    std::vector<Piece> out;
    for (float sx : {1.0f, -1.0f}) {
        const std::string x = sx > 0 ? "+X" : "-X";
        // Each side wall in two halves, so the team trims change at the halfway line.
        out.push_back({"Side" + x + "Blue", Straight({sx * AB::HX, 0, 0}, {sx * AB::HX, 0, Cz}, {sx, 0, 0}, true)});
        out.push_back(
            {"Side" + x + "Orange", Straight({sx * AB::HX, 0, -Cz}, {sx * AB::HX, 0, 0}, {sx, 0, 0}, false)});
    }
    for (float sz : {1.0f, -1.0f}) {
        const bool blue = sz > 0;
        const std::string z = blue ? "+Z" : "-Z";
        const Vector3 outward{0, 0, sz};
        const float wz = sz * AB::HZ;
        out.push_back({"End" + z + "+X", Straight({AB::GoalHalf, 0, wz}, {Cx, 0, wz}, outward, blue)});
        out.push_back({"End" + z + "-X", Straight({-Cx, 0, wz}, {-AB::GoalHalf, 0, wz}, outward, blue)});
        out.push_back(
            {"End" + z + "Goal", Straight({-AB::GoalHalf, 0, wz}, {AB::GoalHalf, 0, wz}, outward, blue), false});
    }
    out.push_back({"Corner+X+Z", Corner({Cx, 0, Cz}, 0.0f, 90.0f)});
    out.push_back({"Corner-X+Z", Corner({-Cx, 0, Cz}, 90.0f, 180.0f)});
    out.push_back({"Corner-X-Z", Corner({-Cx, 0, -Cz}, 180.0f, 270.0f)});
    out.push_back({"Corner+X-Z", Corner({Cx, 0, -Cz}, 270.0f, 360.0f)});
    return out;
}

/// The face that closes the lower curve where it stops at a goal mouth, facing into the mouth.
void MouthCap(MeshBuilder& mb, const Station& s, Vector3 facing) {
    const std::vector<ProfilePoint> curve = LowerCurve();
    const uint32_t foot = mb.AddVertex({s.At(0, 0), facing, ArenaShell::FloorColor(s.base), {}});
    for (size_t k = 0; k + 1 < curve.size(); ++k) {
        const uint32_t a = mb.AddVertex({s.At(curve[k].d, curve[k].y), facing, LowerPaint(s, curve[k]), {}});
        const uint32_t b =
            mb.AddVertex({s.At(curve[k + 1].d, curve[k + 1].y), facing, LowerPaint(s, curve[k + 1]), {}});
        mb.AddTriangle(foot, a, b);
    }
}

/// Thin upright ribs between the glass panes, at every panel edge.
void Ribs(MeshBuilder& mb, const std::vector<Station>& path, float y0, float y1) {
    for (size_t i = 0; i < path.size(); ++i) {
        if (i > 0 && i + 1 < path.size() && path[i].panel == path[i - 1].panel) continue;
        const Station& s = path[i];
        const Vector3 centre = s.At(-0.06f, (y0 + y1) * 0.5f);
        mb.Box(centre, {0.22f, y1 - y0, 0.12f}, Rib, Quaternion::LookRotation(s.out));
    }
}

void Trim(MeshBuilder& mb, const std::vector<Station>& path, float y0, float y1, Color c, bool byTeam) {
    Sweep(mb, Flat(y0, y1), path, [&](const Station& s, const ProfilePoint&) {
        return byTeam ? Palette::Team(s.blue ? "Blue" : "Orange") : c;
    });
}

GameObject* Part(Transform& parent, const std::string& name, std::shared_ptr<Mesh> mesh,
                 std::shared_ptr<Material> material) {
    GameObject* go = GameObject::Create(name, parent.gameObject().GetScene());
    go->transform().SetParent(&parent, false);
    auto* r = go->AddComponent<MeshRenderer>(std::move(mesh), std::move(material));
    // The shell would shade the whole field from the light above: only what stands on the floor
    // throws shadows.
    r->castShadows = false;
    return go;
}

/// A down-facing rounded rectangle: the ceiling's flat part inside the upper curves, at height y.
void CeilingPlate(MeshBuilder& mb, float inset, float y, Color c) {
    const Quaternion down = Quaternion::AngleAxis(180.0f, Vector3::Forward());
    const float hx = AB::HX - inset, r = AB::CornerR - inset;
    mb.Quad({0, y, 0}, {2.0f * hx, 2.0f * Cz}, c, down);
    for (float sz : {1.0f, -1.0f}) {
        mb.Quad({0, y, sz * (Cz + r * 0.5f)}, {2.0f * Cx, r}, c, down);
        for (float sx : {1.0f, -1.0f}) {
            // Turned upside down, the ring's sweep runs mirrored in x: start where it lands on this corner.
            const float start = sx > 0 ? (sz > 0 ? 90.0f : 180.0f) : (sz > 0 ? 0.0f : 270.0f);
            mb.Ring({sx * Cx, y, sz * Cz}, 0.0f, r, c, down, 12, start, 90.0f);
        }
    }
}

/// Light panels in a grid under the ceiling, inside its flat part.
void CeilingLights(MeshBuilder& mb) {
    const Quaternion down = Quaternion::AngleAxis(180.0f, Vector3::Forward());
    const float y = AB::Ceil - 0.03f;
    for (int ix = -2; ix <= 2; ++ix)
        for (int iz = -5; iz <= 5; ++iz) {
            const Vector3 c{static_cast<float>(ix) * 11.0f, y, static_cast<float>(iz) * 7.6f};
            if (std::fabs(c.x) > AB::HX - R - 3.0f || std::fabs(c.z) > AB::HZ - R - 3.0f) continue;
            mb.Quad(c, {6.0f, 1.2f}, CeilingLight, down);
        }
}
} // namespace

Color ArenaShell::FloorColor(Vector3 at) {
    const Color team = at.z >= 0.0f ? Palette::Blue : Palette::Orange;
    const Color base{team.r * 0.36f + 0.03f, team.g * 0.36f + 0.03f, team.b * 0.36f + 0.04f, 1.0f};
    const int band = std::min(4, static_cast<int>(std::fabs(at.z) / BandDepth()));
    return base * (band % 2 == 0 ? 1.0f : 0.88f);
}

float ArenaShell::BandDepth() {
    return Cz / 4.0f;
}

float ArenaShell::GlassTop() {
    return AB::Ceil - R - RailBand;
}

void ArenaShell::Build(Transform& parent) {
    MeshBuilder walls, trims, ribs;
    const std::vector<ProfilePoint> lower = LowerCurve(), upper = UpperCurve();
    // Over the goal mouths the wall starts above the crossbar.
    const float overGoal = AB::GoalH + ArenaColliders::PostSize;
    for (const Piece& piece : Pieces()) {
        const float bottom = piece.lower ? R : overGoal;
        if (piece.lower) {
            Sweep(walls, lower, piece.path, LowerPaint);
            Trim(trims, piece.path, R, R + TrimBand, Color::White(), true);
        } else {
            Trim(trims, piece.path, bottom, bottom + TrimBand, Color::White(), true);
        }
        Trim(trims, piece.path, GlassTop(), GlassTop() + RailBand, Rail, false);
        Sweep(walls, upper, piece.path, UpperPaint);
        Ribs(ribs, piece.path, bottom + TrimBand, GlassTop());
        MeshBuilder glass;
        Sweep(glass, Flat(bottom + TrimBand, GlassTop()), piece.path,
              [](const Station&, const ProfilePoint&) { return Color::White(); });
        Part(parent, "Glass_" + piece.name, glass.Build("Glass_" + piece.name), ContentMaterials::Glass());
    }
    // The lower curve's ends at the goal mouths.
    for (float sz : {1.0f, -1.0f})
        for (float sx : {1.0f, -1.0f}) {
            const Station at{{sx * AB::GoalHalf, 0, sz * AB::HZ}, {0, 0, sz}, sz > 0, 0};
            MouthCap(walls, at, {-sx, 0, 0});
        }
    Part(parent, "Walls", walls.Build("ArenaWalls"), ContentMaterials::VertexLit());
    Part(parent, "Trims", trims.Build("ArenaTrims"), ContentMaterials::VertexUnlit());
    Part(parent, "Ribs", ribs.Build("ArenaRibs"), ContentMaterials::VertexLit());

    MeshBuilder ceiling;
    CeilingPlate(ceiling, R, AB::Ceil, CeilingColor);
    // Facing away from the light, the ceiling takes no direct light a shadow could take away.
    Part(parent, "Ceiling", ceiling.Build("ArenaCeiling"), ContentMaterials::VertexLit())
        ->GetComponent<MeshRenderer>()
        ->receiveShadows = false;
    MeshBuilder lights;
    CeilingLights(lights);
    Part(parent, "CeilingLights", lights.Build("ArenaCeilingLights"), ContentMaterials::VertexUnlit());
}
