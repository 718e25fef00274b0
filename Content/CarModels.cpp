/*
 * Builds car visuals from simple solids: three catalogue looks and a plain built-in body. Template
 * wraps a look in a prefab whose factory makes a root with body, wheels and boost anchor, while
 * BuildBuiltInBody hangs its parts on an existing car and hands back the wheel transforms. Body
 * meshes are cached per look and team side, and one wheel mesh serves every wheel, so repeated
 * cars share geometry. Shapes are placed relative to the collision box from GamePhysics, with the
 * nose towards +z.
 */
#include "Content/CarModels.h"

#include "Content/ContentMaterials.h"
#include "Content/Palette.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Render/MeshBuilder.h"
#include "Engine/Render/Renderer.h"
#include "Runtime/Match/GamePhysics.h"

#include <map>
#include <string>

namespace {
using GP = GamePhysics;
constexpr float W = GP::CarBoxSize.x, H = GP::CarBoxSize.y, L = GP::CarBoxSize.z;
// Heights of the collision box's underside and top in the car's local space; the shapes below are
// stacked from these.
constexpr float Bottom = GP::CarBoxCenter.y - H * 0.5f;
constexpr float Top = GP::CarBoxCenter.y + H * 0.5f;

// A quarter turn about z, which lays an upright cylinder or capsule across the car.
Quaternion AlongX() {
    return Quaternion::AngleAxis(90.0f, Vector3::Forward());
}

/// Tyre, rim and a bright spoke so that a turning wheel shows it turns. Centred on the wheel, axle along x.
std::shared_ptr<Mesh> WheelMesh() {
    static const std::shared_ptr<Mesh> mesh = [] {
        MeshBuilder mb;
        mb.Cylinder({}, GP::WheelRadius, 0.13f, Palette::Tyre, AlongX(), 20);
        // Each part is a little wider than the one before, so it shows on both faces: the rim
        // stands 0.005 proud of the tyre, the spoke 0.0025 proud of the rim.
        mb.Cylinder({}, GP::WheelRadius * 0.55f, 0.14f, Palette::Rim, AlongX(), 16);
        // The spoke runs from 0.05 to 0.55 wheel radii on one side of the axle only, ending at the
        // rim's edge; a centred bar would look the same after half a turn.
        mb.Box({0, GP::WheelRadius * 0.3f, 0}, {0.145f, GP::WheelRadius * 0.5f, 0.03f}, Palette::Chalk);
        return mb.Build("Wheel");
    }();
    return mesh;
}

GameObject* Child(const std::string& name, Transform& parent, Vector3 localPos) {
    GameObject* go = GameObject::Create(name, parent.gameObject().GetScene());
    go->transform().SetParent(&parent, false);
    go->transform().SetLocalPosition(localPos);
    return go;
}

void AddWheels(Transform& root, const std::string& prefix, const std::array<const char*, 4>& names,
               const std::array<int, 4>& anchors) {
    for (size_t i = 0; i < 4; ++i) {
        GameObject* w = Child(prefix + names[i], root, GP::WheelAnchors[static_cast<size_t>(anchors[i])]);
        w->AddComponent<MeshRenderer>(WheelMesh(), ContentMaterials::VertexLit());
    }
}

/// Low wedge-nosed racer with a glass canopy and a rear wing.
void Madar(MeshBuilder& mb, Color team, Color trim) {
    const float deck = Bottom + 0.07f;
    mb.Box({0, deck + 0.07f, -0.1f}, {W, 0.14f, L - 0.3f}, team);
    // The nose spans L/2 - 0.32 to L/2, so it ends flush with the collision box and overlaps the
    // hull, which stops at L/2 - 0.25.
    mb.Wedge({0, deck + 0.045f, L * 0.5f - 0.16f}, {W * 0.96f, 0.09f, 0.32f}, team);
    mb.Box({0, deck - 0.015f, 0}, {W * 0.98f, 0.03f, L - 0.1f}, trim);
    mb.Wedge({0, deck + 0.2f, -0.05f}, {W * 0.62f, 0.12f, 0.5f}, Palette::Glass);
    mb.Box({0, deck + 0.19f, -0.42f}, {W * 0.62f, 0.1f, 0.25f}, team);
    mb.Box({0, deck + 0.145f, 0.2f}, {0.09f, 0.005f, 0.7f}, Palette::Chalk);
    for (float sx : {1.0f, -1.0f})
        mb.Box({sx * 0.22f, Top + 0.03f, -0.7f}, {0.03f, 0.1f, 0.05f}, Palette::Carbon);
    // The wing's underside is at Top + 0.0725 and the posts end at Top + 0.08, so they run into
    // it. The wing lies above the collision box and is only drawn.
    mb.Box({0, Top + 0.085f, -0.72f}, {W * 0.95f, 0.025f, 0.14f}, trim);
    mb.Cylinder({0, deck + 0.06f, -L * 0.5f + 0.05f}, 0.05f, 0.08f, Palette::Steel,
                Quaternion::AngleAxis(90.0f, Vector3::Right()));
}

/// Tall, square muscle car with a big cabin and a round front bumper.
void Nasl(MeshBuilder& mb, Color team, Color trim) {
    const float deck = Bottom + 0.05f;
    mb.Box({0, deck + 0.1f, 0}, {W, 0.2f, L - 0.06f}, team);
    mb.Box({0, deck + 0.27f, -0.15f}, {W * 0.88f, 0.16f, 0.78f}, Palette::Glass);
    // The roof starts 0.0025 below the top of the glass and overhangs it on all four sides.
    mb.Box({0, deck + 0.36f, -0.15f}, {W * 0.9f, 0.025f, 0.82f}, team);
    mb.Cylinder({0, deck + 0.04f, L * 0.5f - 0.05f}, 0.045f, W * 0.96f, trim, AlongX(), 12);
    mb.Box({0, deck + 0.02f, -L * 0.5f + 0.04f}, {W * 0.96f, 0.06f, 0.06f}, trim);
    mb.Box({0, deck + 0.385f, -0.02f}, {W * 0.5f, 0.03f, 0.06f}, Palette::Chalk);
    // The side stripes reach 0.001 beyond the body's flank, enough to show without lying in the
    // same plane.
    for (float sx : {1.0f, -1.0f})
        mb.Box({sx * (W * 0.5f - 0.005f), deck + 0.1f, 0}, {0.012f, 0.05f, L * 0.8f}, Palette::Chalk);
}

/// Open buggy: a flat tub, a roll cage of rounded bars and a tall rear fin.
void Brisko(MeshBuilder& mb, Color team, Color trim) {
    const float deck = Bottom + 0.06f;
    mb.Box({0, deck + 0.05f, 0}, {W * 0.9f, 0.1f, L - 0.2f}, team);
    mb.Wedge({0, deck + 0.05f, L * 0.5f - 0.08f}, {W * 0.9f, 0.1f, 0.16f}, team);
    for (float sx : {1.0f, -1.0f}) {
        mb.Box({sx * (W * 0.5f - 0.03f), deck + 0.02f, 0}, {0.06f, 0.1f, L * 0.7f}, trim);
        mb.Capsule({sx * 0.2f, deck + 0.22f, -0.12f}, 0.025f, 0.36f, Palette::Carbon,
                   Quaternion::AngleAxis(-20.0f, Vector3::Right()));
    }
    mb.Capsule({0, deck + 0.38f, -0.06f}, 0.025f, 0.46f, Palette::Carbon, AlongX());
    // The glass and the fin below both start at deck + 0.09, sunk 0.01 into the tub's top.
    mb.Box({0, deck + 0.14f, -0.2f}, {0.22f, 0.1f, 0.24f}, Palette::Glass);
    mb.Wedge({0, deck + 0.24f, -0.62f}, {0.04f, 0.3f, 0.28f}, trim);
    mb.Box({0, deck + 0.1f, 0.45f}, {0.36f, 0.02f, 0.3f}, Palette::Chalk);
}

std::shared_ptr<Mesh> BodyMesh(std::string_view id, bool orange) {
    static std::map<std::string, std::shared_ptr<Mesh>> cache;
    const std::string key = std::string(id) + (orange ? "_orange" : "_blue");
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    const Color team = orange ? Palette::Orange : Palette::Blue;
    const Color trim = team * 0.45f;
    MeshBuilder mb;
    // The last branch takes every other id, so a new entry in Ids is drawn as Brisko until it gets
    // its own branch. Template rejects unknown ids before they reach this point.
    if (id == "madar")
        Madar(mb, team, trim);
    else if (id == "nasl")
        Nasl(mb, team, trim);
    else
        Brisko(mb, team, trim);
    return cache[key] = mb.Build(key);
}

bool Known(std::string_view id) {
    for (const char* k : CarModels::Ids)
        if (id == k) return true;
    return false;
}
} // namespace

std::shared_ptr<const Prefab> CarModels::Template(std::string_view id, std::string_view team) {
    if (!Known(id)) return nullptr;
    const bool orange = Palette::IsOrange(team);
    const std::string name = std::string(id) + (orange ? "_orange" : "_blue");
    // The id is captured as an owned string because a string_view could outlive its characters.
    // The body mesh is requested inside the factory, so it is built when a car is first made, not
    // when the template is.
    return Prefab::Make(name, [id = std::string(id), orange](Scene& scene) {
        GameObject* root = GameObject::Create(id, scene);
        Transform& t = root->transform();
        Child("Body", t, {})->AddComponent<MeshRenderer>(BodyMesh(id, orange), ContentMaterials::VertexLit());
        // Corner order of the look: FL front +x, FR front -x, BL rear +x, BR rear -x.
        AddWheels(t, id + "_", {"Wheel_FL", "Wheel_FR", "Wheel_BL", "Wheel_BR"}, {0, 1, 2, 3});
        Child("Boost_Anchor", t, {0, BoostAnchorY, BoostAnchorZ});
        return root;
    });
}

std::array<Transform*, 4> CarModels::BuildBuiltInBody(Transform& car, std::string_view team) {
    const bool orange = Palette::IsOrange(team);
    const Color c = orange ? Palette::Orange : Palette::Blue;
    static std::map<bool, std::shared_ptr<Mesh>> bodies;
    // A reference into the map: the slot is null on first use for a team side, and assigning to
    // body below fills it for later cars.
    std::shared_ptr<Mesh>& body = bodies[orange];
    if (!body) {
        // The plain collision box with a cabin on top: what a car looks like without a catalogue model.
        MeshBuilder mb;
        // Raising the centre by 0.03 and cutting the height by 0.06 keeps the drawn top exactly at
        // Top and lifts the underside to Bottom + 0.06.
        mb.Box(GP::CarBoxCenter + Vector3{0, 0.03f, 0}, {W, H - 0.06f, L}, c);
        mb.Box({0, Top + 0.06f, -0.15f}, {W * 0.7f, 0.12f, 0.6f}, Palette::Glass);
        mb.Box({0, Top + 0.005f, 0.45f}, {W * 0.3f, 0.01f, 0.5f}, Palette::Chalk);
        body = mb.Build(orange ? "C-01_orange" : "C-01_blue");
    }
    Child("C-01", car, {})->AddComponent<MeshRenderer>(body, ContentMaterials::VertexLit());
    std::array<Transform*, 4> wheels{};
    // Anchor 0 is called FR here but Wheel_FL in the catalogue looks, so match wheels by index,
    // not by name.
    const std::array<const char*, 4> names = {"C-01 Wheel FR", "C-01 Wheel FL", "C-01 Wheel RR",
                                              "C-01 Wheel RL"};
    for (size_t i = 0; i < 4; ++i) {
        GameObject* w = Child(names[i], car, GP::WheelAnchors[i]);
        w->AddComponent<MeshRenderer>(WheelMesh(), ContentMaterials::VertexLit());
        wheels[i] = &w->transform();
    }
    return wheels;
}
