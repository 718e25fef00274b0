/*
 * Paints two ball looks by giving a sphere builder a function from direction to colour. The meshes
 * are shared, and both public entry points go through BallObject, so a prefab ball and the
 * built-in one are drawn alike.
 */
#include "Content/BallModels.h"

#include "Content/ContentMaterials.h"
#include "Content/Palette.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Render/MeshBuilder.h"
#include "Engine/Render/Renderer.h"
#include "Runtime/Match/GamePhysics.h"

#include <array>
#include <cmath>
#include <string>

namespace {
constexpr Color PanelDark{0.1f, 0.12f, 0.16f, 1.0f};
constexpr Color GoreA{0.98f, 0.78f, 0.1f, 1.0f};
constexpr Color GoreB{0.1f, 0.55f, 0.35f, 1.0f};

/// The twelve corners of an icosahedron: panel centres spread evenly over the ball.
std::array<Vector3, 12> PanelCentres() {
    // The golden ratio: the cyclic arrangements of (0, ±1, ±p) are an icosahedron's corners.
    const float p = (1.0f + std::sqrt(5.0f)) * 0.5f;
    std::array<Vector3, 12> v = {Vector3{-1, p, 0}, {1, p, 0}, {-1, -p, 0}, {1, -p, 0},
                                 {0, -1, p},        {0, 1, p}, {0, -1, -p}, {0, 1, -p},
                                 {p, 0, -1},        {p, 0, 1}, {-p, 0, -1}, {-p, 0, 1}};
    for (Vector3& d : v)
        d = d.Normalized();
    return v;
}

Color Ball01(Vector3 d) {
    static const std::array<Vector3, 12> centres = PanelCentres();
    // For a unit d, 0.93 is the cosine of about 21.6 degrees; neighbouring centres lie about 63.4
    // degrees apart, so the dark patches never touch.
    for (const Vector3& c : centres)
        if (Vector3::Dot(d, c) > 0.93f) return PanelDark;
    return Palette::Chalk;
}

Color Ball02(Vector3 d) {
    if (std::fabs(d.y) > 0.9f) return Palette::Chalk;
    const float a = std::atan2(d.z, d.x) + Mathf::PI;
    // Each gore spans 60 degrees. Direction (0, 0, 1) gives a = 270 degrees, 4.5 gores, index 4
    // and GoreA; (0, 0, -1) gives 1.5, index 1 and GoreB.
    const int gore = static_cast<int>(a / (Mathf::PI / 3.0f));
    return gore % 2 == 0 ? GoreA : GoreB;
}

std::shared_ptr<Mesh> BallMesh(bool second) {
    // The first call builds both meshes, whichever is asked for; later calls return the same ones.
    static const std::shared_ptr<Mesh> one =
        MeshBuilder().PaintedSphere({}, GamePhysics::BallRadius, Ball01, 40, 80).Build("ball01");
    static const std::shared_ptr<Mesh> two =
        MeshBuilder().PaintedSphere({}, GamePhysics::BallRadius, Ball02, 40, 80).Build("ball02");
    return second ? two : one;
}

GameObject* BallObject(const char* name, Scene& scene, bool second) {
    GameObject* go = GameObject::Create(name, scene);
    go->AddComponent<MeshRenderer>(BallMesh(second), ContentMaterials::VertexLit());
    return go;
}
} // namespace

std::shared_ptr<const Prefab> BallModels::Template(std::string_view id) {
    if (id != "ball01" && id != "ball02") return nullptr;
    const bool second = id == "ball02";
    // Captures the bool instead of the string_view, so the factory does not depend on the caller's
    // characters staying alive.
    return Prefab::Make(std::string(id), [second](Scene& scene) {
        GameObject* root = GameObject::Create("ball", scene);
        GameObject* model = BallObject("Model", scene, second);
        model->transform().SetParent(&root->transform(), false);
        return root;
    });
}

GameObject* BallModels::BuildBuiltIn(Transform& ball) {
    GameObject* model = BallObject("Ball_Model", ball.gameObject().GetScene(), false);
    model->transform().SetParent(&ball, false);
    return model;
}
