/*
 * Finds the scene's camera, ball and car to follow in one pass over its objects, then binds car
 * and ball to the chase component on the camera's object.
 */
#include "Content/ArenaCamera.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Scene.h"
#include "Engine/Render/Camera.h"
#include "Runtime/Match/BallController.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Presentation/CarCamera.h"

CarCamera* ArenaCamera::Rig(Scene& scene) {
    Camera* camera = nullptr;
    CarController* driven = nullptr;
    CarController* first = nullptr;
    BallController* ball = nullptr;
    for (const auto& go : scene.Objects()) {
        if (!camera) camera = go->GetComponent<Camera>();
        if (!ball) ball = go->GetComponent<BallController>();
        if (CarController* car = go->GetComponent<CarController>()) {
            if (!first) first = car;
            if (!driven && !car->useBot) driven = car;
        }
    }
    if (!camera) return nullptr;
    CarCamera* chase = camera->gameObject().GetComponent<CarCamera>();
    if (!chase) chase = camera->gameObject().AddComponent<CarCamera>();
    // With no cars in the scene this sets nullptr, whereas a missing ball leaves chase->ball as it
    // was.
    chase->car = driven ? driven : first;
    if (ball) chase->ball = &ball->transform();
    return chase;
}
