#pragma once
#include "Engine/Core/Vector3.h"

class BallController;
class Scene;

/// Makes the ball object: a body, its sphere collider and the BallController, at its kickoff spot.
class BallBuilder {
public:
    static BallController* Build(Scene& scene, Vector3 kickoffPosition = {0.0f, 1.0f, 0.0f});
};
