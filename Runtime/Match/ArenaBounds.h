#pragma once
#include "Engine/Core/Vector3.h"

/// The arena's dimensions (m) and how far a point lies outside the playable volume.
struct ArenaBounds {
    /// half width of the field (x)
    static constexpr float HX = 34.0f;
    /// centre line to goal line distance (z)
    static constexpr float HZ = 45.0f;
    /// ceiling height
    static constexpr float Ceil = 18.4f;
    /// radius of the four rounded vertical corners
    static constexpr float CornerR = 13.0f;
    /// half width of a goal box
    static constexpr float GoalHalf = 8.4f;
    /// height of a goal box
    static constexpr float GoalH = 6.3f;
    /// how deep each goal box reaches past its line
    static constexpr float GoalD = 8.2f;

    /// Metres by which p lies outside the union of the field (with rounded corners) and both goal
    /// boxes; 0 inside.
    static float Outside(Vector3 p);
};
