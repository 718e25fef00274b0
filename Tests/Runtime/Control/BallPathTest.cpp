/*
 * Checks the ball prediction, a static table of positions and velocities one sixtieth of a second
 * apart, against known motions: rest, the speed cap, goals, walls, corners and single bounces.
 * Predict fills the table at once, while Update fills it at most once per physics step, so the
 * last tests also pin how Physics counts steps. The table is shared by the whole program, and each
 * test therefore starts and ends with a reset.
 */
#include "Runtime/Control/BallPath.h"
#include "Engine/Physics/Physics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
class BallPathTest : public ::testing::Test {
protected:
    // The prediction is static and outlives a test, so it is reset on both sides; otherwise an
    // Update could find a table already made for the current step and keep it.
    void SetUp() override { BallPath::ResetStatics(); }
    void TearDown() override { BallPath::ResetStatics(); }
};

/// Index of the first point whose |z| exceeds limit; -1 when none.
int FirstBeyond(float limit) {
    // The absolute value lets one helper serve both goals. The comparison is strict, so a point
    // exactly at the limit does not count.
    for (int i = 0; i < BallPath::Points; ++i)
        if (std::fabs(BallPath::pos[static_cast<size_t>(i)].z) > limit) return i;
    return -1;
}
} // namespace

TEST_F(BallPathTest, BallAtRestStaysOnTheFloor) {
    BallPath::Predict({3, 1, -7}, {0, 0, 0});
    for (int i = 0; i < BallPath::Points; ++i) {
        EXPECT_FLOAT_EQ(BallPath::pos[static_cast<size_t>(i)].y, 1.0f) << i;
        EXPECT_FLOAT_EQ(BallPath::pos[static_cast<size_t>(i)].z, -7.0f) << i;
    }
    EXPECT_EQ(BallPath::goalAt, -1);
}

TEST_F(BallPathTest, SpeedIsCappedFromTheFirstPoint) {
    BallPath::Predict({0, 8, 0}, {100, 0, 0});
    // 100 m/s is cut to 60 before the first move, so one point later the ball is 60 / 60 = 1 m on
    // rather than 1.67 m.
    EXPECT_NEAR(BallPath::vel[1].Magnitude(), 60.0f, 1e-3f);
    EXPECT_NEAR(BallPath::pos[1].x, 1.0f, 1e-3f);
    EXPECT_LE(BallPath::vel[20].Magnitude(), 60.0f + 1e-3f);
}

TEST_F(BallPathTest, RollingIntoEitherGoalMarksTheFirstPointPastTheLine) {
    for (float dir : {-1.0f, 1.0f}) {
        BallPath::Predict({2, 1, 20 * dir}, {0, 0, 25 * dir});
        const int expected = FirstBeyond(46.1f);
        ASSERT_GT(expected, 0);
        EXPECT_EQ(BallPath::goalAt, expected);
        EXPECT_EQ(BallPath::goalSide, dir);
        // No net: the path runs on behind the line.
        EXPECT_GT(std::fabs(BallPath::pos[180].z), 50.0f);
        EXPECT_GT(BallPath::vel[180].z * dir, 20.0f);
    }
}

TEST_F(BallPathTest, BackWallBesideTheMouthBouncesAndScoresNothing) {
    // x = 15 lies outside the goal mouth, so the ball has to meet the back wall instead of
    // scoring.
    BallPath::Predict({15, 1, -30}, {0, 0, -20});
    EXPECT_EQ(BallPath::goalAt, -1);
    // The centre is stopped at exactly 44, which a strict test against 44 would miss; the limit
    // sits a millimetre inside.
    const int hit = FirstBeyond(43.999f);
    ASSERT_GT(hit, 0);
    EXPECT_FLOAT_EQ(BallPath::pos[static_cast<size_t>(hit)].z, -44.0f);
    // The approach speed after this step's drag, reflected at 0.55.
    const float before = BallPath::vel[static_cast<size_t>(hit - 1)].z * (1.0f - 0.03f / 60.0f);
    EXPECT_NEAR(BallPath::vel[static_cast<size_t>(hit)].z, -0.55f * before, 1e-3f);
    for (int i = hit; i < BallPath::Points; ++i)
        EXPECT_LE(std::fabs(BallPath::pos[static_cast<size_t>(i)].z), 44.0f) << i;
}

TEST_F(BallPathTest, HighBallOverTheMouthHitsTheWallAbove) {
    BallPath::Predict({0, 9, -30}, {0, 4.2f, -25});
    EXPECT_EQ(BallPath::goalAt, -1);
    // A ball that set off toward -z and ends with positive z speed has come back off the wall; one
    // that slipped over the mouth would still move toward -z.
    EXPECT_GT(BallPath::vel[180].z, 0.0f);
}

TEST_F(BallPathTest, CornerKeepsTheBallOnItsCircle) {
    BallPath::Predict({26, 1, 36}, {18, 0, 18});
    bool touched = false;
    for (int i = 1; i < BallPath::Points; ++i) {
        const Vector3 p = BallPath::pos[static_cast<size_t>(i)];
        // The arc is centred on (21, 32) with radius 12, so it ends at x = 33 and z = 44. Outside
        // that quadrant the flat walls apply, and the distance to the centre means nothing.
        if (std::fabs(p.x) <= 21.0f || std::fabs(p.z) <= 32.0f) continue;
        const Vector3 d{p.x - 21.0f, 0.0f, p.z - 32.0f};
        EXPECT_LE(d.Magnitude(), 12.0f + 1e-3f) << i;
        // The first point within a millimetre of the circle is the contact. From there the
        // velocity may run along the wall or inward, so its product with the outward vector must
        // not be positive.
        if (!touched && d.Magnitude() > 12.0f - 1e-3f) {
            touched = true;
            EXPECT_LE(Vector3::Dot(BallPath::vel[static_cast<size_t>(i)], d), 1e-3f)
                << "still moving out at " << i;
        }
    }
    EXPECT_TRUE(touched);
}

TEST_F(BallPathTest, BounceTable) {
    struct Row {
        const char* what;
        Vector3 v, n, expected;
    };
    const float roll = 5.0f / 7.0f;
    // A fast hit returns 0.55 of the normal speed, and friction takes up to 0.35 x 1.55 x that
    // speed from the slide. At 4 m/s down and 20 along, the loss is 2.17, leaving 17.83. At 10
    // down and 1 along that limit would exceed the slide itself, so the speed stops falling at the
    // rolling value of 5/7.
    const Row rows[] = {
        {"moving away", {1, 5, 0}, {0, 1, 0}, {1, 5, 0}},
        {"slow into the floor: slides on", {3, -1.5f, 0}, {0, 1, 0}, {3, 0, 0}},
        {"fast head-on", {0, -10, 0}, {0, 1, 0}, {0, 5.5f, 0}},
        {"fast and grazing: rolling floor", {1, -10, 0}, {0, 1, 0}, {roll, 5.5f, 0}},
        {"fast with a long slide", {20, -4, 0}, {0, 1, 0}, {20 * (1 - 1.55f * 0.35f * 4 / 20), 2.2f, 0}},
        {"side wall", {-10, 0, 0}, {1, 0, 0}, {5.5f, 0, 0}},
    };
    for (const Row& r : rows) {
        const Vector3 got = BallPath::Bounce(r.v, r.n);
        EXPECT_NEAR(got.x, r.expected.x, 1e-4f) << r.what;
        EXPECT_NEAR(got.y, r.expected.y, 1e-4f) << r.what;
        EXPECT_NEAR(got.z, r.expected.z, 1e-4f) << r.what;
    }
}

TEST_F(BallPathTest, OnePredictionPerPhysicsStep) {
    BallPath::Update({0, 1, 0}, {0, 0, 10});
    const Vector3 first = BallPath::pos[60];
    BallPath::Update({5, 3, 5}, {0, 0, -10});
    EXPECT_EQ(BallPath::pos[60], first);
    EXPECT_EQ(BallPath::pos[0], (Vector3{0, 1, 0}));

    // Moving the step counter on is what lets the next Update replace the table; the same call was
    // ignored a moment ago.
    Physics::Simulate(1.0f / 120.0f);
    BallPath::Update({5, 3, 5}, {0, 0, -10});
    EXPECT_EQ(BallPath::pos[0], (Vector3{5, 3, 5}));
    EXPECT_LT(BallPath::pos[60].z, 0.0f);
}

TEST_F(BallPathTest, StepCounterIgnoresRefusedSteps) {
    const uint64_t before = Physics::StepCount();
    // A zero or NaN step moves nothing, and counting it would make the prediction look out of
    // date.
    Physics::Simulate(0.0f);
    Physics::Simulate(std::nanf(""));
    EXPECT_EQ(Physics::StepCount(), before);
    Physics::Simulate(1.0f / 120.0f);
    EXPECT_EQ(Physics::StepCount(), before + 1);
}
