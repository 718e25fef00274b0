/*
 * Sets up the lobby stage in code: ambient and key light, camera, a plinth with its band and an
 * empty display object. The camera and the two transforms then go to LobbyStage, and the stage in
 * turn to LobbyMenu, so each component is handed objects that already exist.
 */
#include "Content/LobbyScene.h"

#include "Content/Palette.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Quaternion.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Light.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/MeshBuilder.h"
#include "Engine/Render/Renderer.h"
#include "Runtime/Screens/LobbyMenu.h"
#include "Runtime/Screens/LobbyStage.h"

namespace {
GameObject* Part(Scene& scene, const char* name, Transform& parent, std::shared_ptr<Mesh> mesh, Color c, Vector3 at) {
    GameObject* go = GameObject::Create(name, scene);
    // Joins the parent first, keeping local values, so the offset below is read in the parent's
    // space and the part follows its turning.
    go->transform().SetParent(&parent, false);
    go->transform().SetLocalPosition(at);
    go->AddComponent<MeshRenderer>(std::move(mesh), Material::Lit(c, name));
    return go;
}
} // namespace

void LobbyScene::Build(Scene& scene) {
    // The lighting settings are static and outlast a scene, so they are reset before this scene
    // sets its own.
    SceneLighting::Reset();
    SceneLighting::ambientSky = {0.42f, 0.47f, 0.6f, 1.0f};
    SceneLighting::ambientGround = {0.16f, 0.16f, 0.2f, 1.0f};

    GameObject* camObject = GameObject::Create("Stage Camera", scene);
    Camera* cam = camObject->AddComponent<Camera>();
    cam->fieldOfView = 45.0f;
    cam->nearClipPlane = 0.1f;
    cam->farClipPlane = 60.0f;
    cam->backgroundColor = {0.03f, 0.05f, 0.1f, 1.0f};

    GameObject* key = GameObject::Create("Key Light", scene);
    key->transform().SetRotation(Quaternion::LookRotation(Vector3{-0.4f, -0.8f, 0.45f}));
    key->AddComponent<Light>()->intensity = 0.9f;

    // The plinth's top is the seat; the glowing band round its side is a "Ring", never a seat.
    GameObject* table = GameObject::Create("TURNTABLE", scene);
    Part(scene, "Plinth", table->transform(), Primitives::Cylinder(TableRadius, TableHeight), Palette::Carbon,
         {0.0f, TableHeight * 0.5f, 0.0f});
    // 3 cm wider than the plinth but only 4 cm high, so it shows as a band from 0.04 to 0.08 m up
    // the side.
    Part(scene, "Turntable Ring", table->transform(), Primitives::Cylinder(TableRadius + 0.03f, 0.04f),
         Palette::Blue * 1.2f, {0.0f, TableHeight * 0.5f, 0.0f});

    GameObject* display = GameObject::Create("DISPLAY", scene);

    GameObject* stageObject = GameObject::Create("STAGE", scene);
    LobbyStage* stage = stageObject->AddComponent<LobbyStage>();
    stage->cam = cam;
    stage->turntable = &table->transform();
    stage->display = &display->transform();

    GameObject::Create("LOBBY", scene)->AddComponent<LobbyMenu>()->SetStage(stage);
}
