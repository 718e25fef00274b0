#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"

#include <string>

class Collider;
class MatchManager;

/// Box behind a goal line. Once the ball centre enters it, the goal is reported, but only by the
/// device that has authority over the match.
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
