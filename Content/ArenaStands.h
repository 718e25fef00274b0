#pragma once
#include "Engine/Core/Vector3.h"

#include <vector>

class CrowdRenderer;
class Transform;

/// The stands around the arena and the spectators on them: stepped tiers outside both side walls and
/// behind both goals, and three groups of figures (Blue shirts on the Blue half, Orange on the Orange
/// half, neutral ones spread over both) drawn by one crowd renderer.
class ArenaStands {
public:
    struct Seat {
        /// where the figure's feet are, world (m)
        Vector3 position;
        /// 0 Blue, 1 Orange, 2 neutral
        int group = 0;
    };
    /// Every occupied seat, the same on every call.
    static std::vector<Seat> Seats();
    /// "Stands" and "Crowd" (with its renderer) under root; returns the crowd.
    static CrowdRenderer* Build(Transform& root);
};
