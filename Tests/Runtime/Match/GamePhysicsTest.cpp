/*
 * Pins the numbers behind car handling, ball hits and the arena's shape with tables of inputs and
 * expected results. The functions called are plain calculations without shared state, so the cases
 * can stand in any order. Most rows sit on a breakpoint, halfway between two of them or past an
 * end, where a wrong segment or a missing limit would show.
 */
#include "Runtime/Match/GamePhysics.h"
#include "Runtime/Match/ArenaBounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Values between two points are interpolated: 15 lies halfway from 10 to 20 on the last segment,
// so it gives 5 + 0.5 * (7 - 5) = 6. Outside the table the end values hold.
TEST(GamePhysics, CurveTable) {
    const std::vector<float> x = {0, 10, 10, 20};
    const std::vector<float> y = {1, 2, 5, 7};
    struct Case {
        float v, expected;
    } cases[] = {
        {-5, 1},   // below the first point
        {0, 1},    // on a point
        {5, 1.5f}, // midpoint
        {10, 2},   // on a point shared by a duplicate x: the first segment wins
        {15, 6},   // after the duplicate
        {20, 7},   // last point
        {99, 7},   // above the last point
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(GamePhysics::Curve(x, y, c.v), c.expected) << c.v;
    // A single point gives its own y everywhere, and an empty table gives 0 instead of reading
    // past its end.
    const std::vector<float> one = {3}, oneY = {4};
    EXPECT_EQ(GamePhysics::Curve(one, oneY, -1), 4.0f);
    EXPECT_EQ(GamePhysics::Curve({}, {}, 1), 0.0f);
}

TEST(GamePhysics, CurvatureAndBumps) {
    EXPECT_FLOAT_EQ(GamePhysics::Curvature(0), 0.69f);
    // The sign is dropped, not limited to the first point, which would give 0.69 here.
    EXPECT_FLOAT_EQ(GamePhysics::Curvature(-5), 0.398f);
    EXPECT_FLOAT_EQ(GamePhysics::Curvature(12.5f), (0.235f + 0.138f) / 2);
    EXPECT_FLOAT_EQ(GamePhysics::Curvature(30), 0.088f);
    struct Case {
        float closing, ground, air, hop;
    } cases[] = {
        {0, 0, 0, 0}, {13.4f, 10.5f, 13.3f, 2.7f}, {21, 14.6f, 18.6f, 4.0f}, {30, 14.6f, 18.6f, 4.0f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(GamePhysics::BumpKnock(c.closing, true), c.ground) << c.closing;
        EXPECT_FLOAT_EQ(GamePhysics::BumpKnock(c.closing, false), c.air) << c.closing;
        EXPECT_FLOAT_EQ(GamePhysics::BumpHop(c.closing), c.hop) << c.closing;
    }
}

// Flat up to 5 and from 46 on, with a bend at 23: 14 is halfway between 5 and 23, so it gives
// (0.52 + 0.44) / 2 = 0.48.
TEST(GamePhysics, HitScale) {
    struct Case {
        float r, expected;
    } cases[] = {{0, 0.52f}, {5, 0.52f}, {14, 0.48f}, {23, 0.44f}, {34.5f, 0.34f}, {46, 0.24f}, {60, 0.24f}};
    for (const Case& c : cases)
        EXPECT_NEAR(GamePhysics::HitScale(c.r), c.expected, 1e-6f) << c.r;
}

TEST(GamePhysics, FloatRestLength) {
    // Computed in float, as the suspension does; a double slip would move the resting height.
    const float rest = GamePhysics::WheelRadius + GamePhysics::SuspensionTravel * 0.5f +
                       (GamePhysics::Gravity + GamePhysics::StickyAccel) / GamePhysics::SpringK;
    // Compared exactly on purpose, as a tolerance would hide the rounding that this test is about.
    // The order of the additions matters for the same reason.
    EXPECT_EQ(rest, 0.28797618f);
    const float half = GamePhysics::SuspensionTravel * 0.5f;
    const float ray = half + GamePhysics::WheelRadius + half;
    EXPECT_EQ(ray, 0.33999997f);
    EXPECT_EQ(GamePhysics::FromModelAxes(1, 2, 3), (Vector3{-1, 3, -2}));
}

TEST(ArenaBounds, Outside) {
    // The rounded corner has its centre at (21, 32) and a radius of 13. The point (31, 42) is 10
    // away on both axes, so it is sqrt(200) - 13, about 1.14, outside, while (30, 41) is
    // sqrt(162), about 12.73, from the centre and still inside.
    const float corner = std::sqrt(200.0f) - 13.0f;
    struct Case {
        Vector3 p;
        float expected;
    } cases[] = {
        {{0, 0, 0}, 0},        {{0, 18.4f, 0}, 0},    {{0, 9, 0}, 0},     {{0, 20, 0}, 1.6f},
        {{0, -0.5f, 0}, 0.5f}, {{31, 1, 42}, corner}, {{30, 1, 41}, 0},   {{21, 1, 32}, 0},
        {{0, 1, 50}, 0},       {{0, 7, 50}, 0.7f},    {{9, 1, 50}, 0.6f}, {{35, 1, 0}, 1},
        {{0, 1, 54.2f}, 1},    {{33, 1, 0}, 0},       {{8, 6, 53}, 0},
    };
    for (const Case& c : cases) {
        // Every sign combination of x and z must give the same answer.
        for (float sx : {1.0f, -1.0f})
            for (float sz : {1.0f, -1.0f}) {
                const Vector3 p{c.p.x * sx, c.p.y, c.p.z * sz};
                EXPECT_NEAR(ArenaBounds::Outside(p), c.expected, 1e-5f) << p.x << ", " << p.y << ", " << p.z;
            }
    }
}
