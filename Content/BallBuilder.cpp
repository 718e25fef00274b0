/*
 * Assembles the ball in the given scene and uses the kickoff position twice, as the starting pose
 * and as the controller's kickoffPosition, so the two agree.
 */
#include "Content/BallBuilder.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/Physics/SphereCollider.h"
#include "Runtime/Match/BallController.h"

BallController* BallBuilder::Build(Scene& scene, Vector3 kickoffPosition) {
    GameObject* ball = GameObject::Create("Ball", scene);
    ball->transform().SetPosition(kickoffPosition);
    ball->AddComponent<Rigidbody>();
    ball->AddComponent<SphereCollider>();
    auto* controller = ball->AddComponent<BallController>();
    controller->kickoffPosition = kickoffPosition;
    return controller;
}
