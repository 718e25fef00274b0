/*
 * Runs one test for both the enter and the stay callback, so a shallow first touch is checked
 * again until the ball's centre is inside; repeats after that are dropped by the phase check in
 * MatchManager::Goal.
 */
#include "Runtime/Match/GoalTrigger.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Physics/Collider.h"
#include "Engine/Physics/Rigidbody.h"
#include "Runtime/Match/BallController.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Match/Sim.h"

void GoalTrigger::Awake() {
    box = gameObject().GetComponent<Collider>();
}

void GoalTrigger::Check(Collider& other) {
    if (!Sim::Authority || !match || !box) return;
    BallController* ball = other.gameObject().GetComponent<BallController>();
    if (!ball) return;
    const Vector3 centre = ball->Body() ? ball->Body()->Position() : ball->transform().Position();
    if (box->GetBounds().Contains(centre)) match->Goal(team);
}
