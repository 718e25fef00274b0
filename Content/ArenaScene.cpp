#include "Content/ArenaScene.h"

#include "Content/ArenaModel.h"
#include "Content/BallModels.h"
#include "Content/CarModels.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Light.h"

namespace {
GameObject* Car(Scene& scene, const char* name, const char* team, Vector3 at, float yawDeg) {
    GameObject* car = GameObject::Create(name, scene);
    car->transform().SetPositionAndRotation(at, Quaternion::Euler(0.0f, yawDeg, 0.0f));
    CarModels::BuildBuiltInBody(car->transform(), team);
    return car;
}
} // namespace

void ArenaScene::Build(Scene& scene) {
    ArenaModel::Build(scene);

    GameObject* sun = GameObject::Create("Sun", scene);
    sun->transform().SetRotation(Quaternion::LookRotation(Vector3{0.35f, -0.85f, -0.4f}));
    Light* light = sun->AddComponent<Light>();
    light->intensity = 0.85f;
    light->color = {1.0f, 0.97f, 0.92f, 1.0f};
    SceneLighting::Reset();
    SceneLighting::ambientSky = {0.5f, 0.55f, 0.65f, 1.0f};
    SceneLighting::ambientGround = {0.28f, 0.27f, 0.26f, 1.0f};

    GameObject* cam = GameObject::Create("Main Camera", scene);
    cam->transform().SetPositionAndRotation(CameraPosition,
                                            Quaternion::LookRotation(CameraTarget - CameraPosition));
    Camera* camera = cam->AddComponent<Camera>();
    camera->fieldOfView = 50.0f;
    camera->nearClipPlane = 0.3f;
    camera->farClipPlane = 400.0f;
    camera->backgroundColor = {0.05f, 0.06f, 0.1f, 1.0f};

    Car(scene, "Car_Blue", "Blue", BlueStart, 180.0f);
    Car(scene, "Car_Orange", "Orange", OrangeStart, 0.0f);

    GameObject* ball = GameObject::Create("Ball", scene);
    ball->transform().SetPosition(BallStart);
    BallModels::BuildBuiltIn(ball->transform());
}
