/*
 * Folds the point into one quadrant with absolute values, then takes the nearer of two volumes,
 * the field and a goal box.
 */
#include "Runtime/Match/ArenaBounds.h"

#include <algorithm>
#include <cmath>

float ArenaBounds::Outside(Vector3 p) {
    const float ax = std::fabs(p.x), az = std::fabs(p.z);

    float f = std::max(ax - HX, az - HZ);
    const float cx = HX - CornerR, cz = HZ - CornerR;
    if (ax > cx && az > cz) {
        // At (34, 1, 45), dx and dz are 13, giving 18.38 - 13 = 5.38 m outside.
        const float dx = ax - cx, dz = az - cz;
        f = std::max(f, std::sqrt(dx * dx + dz * dz) - CornerR);
    }
    const float fy = std::max(p.y - Ceil, -p.y);
    const float field = std::max(f, fy);

    const float g = std::max(ax - GoalHalf, az - (HZ + GoalD));
    const float gy = std::max(p.y - GoalH, -p.y);
    const float goal = std::max(g, gy);

    return std::max(0.0f, std::min(field, goal));
}
