#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"

#include <string>

class Collider;
class MatchManager;

/// A goal volume: reports a goal when the ball's centre is inside its box on this peer's authority.
class GoalTrigger : public Component {
public:
    void Awake() override;
    void OnTriggerEnter(Collider& other) override { Check(other); }
    void OnTriggerStay(Collider& other) override { Check(other); }

    /// the team whose goal this is
    std::string team = "Blue";
    Handle<MatchManager> match;

private:
    void Check(Collider& other);
    Handle<Collider> box;
};
