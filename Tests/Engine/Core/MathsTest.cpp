/*
 * Checks vector, quaternion and scalar maths against results that can be worked out by hand.
 * Rotations are judged by where they send known axes, or by the angle between two routes to the
 * same turn, with tolerances for float error. The tests share no state, though the format test
 * changes the process-wide number locale and has to put it back.
 */
#include "Engine/Core/Format.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Core/Quaternion.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {
void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
// Compares by angle, since q and -q turn a vector alike and a check of components could fail on
// equal rotations.
bool SameRotation(Quaternion a, Quaternion b, float tolDeg = 0.01f) {
    return Quaternion::Angle(a, b) < tolDeg;
}
} // namespace

TEST(Maths, AxisConventions) {
    // Yaw +90 takes forward (+Z) to right (+X); roll +90 lifts right (+X) to up.
    ExpectNear(Quaternion::AngleAxis(90, Vector3::Up()) * Vector3::Forward(), Vector3::Right());
    ExpectNear(Quaternion::AngleAxis(90, Vector3::Forward()) * Vector3::Right(), Vector3::Up());
    // Positive pitch about right (+X) tips the nose down, so climbing needs a negative angle.
    ExpectNear(Quaternion::AngleAxis(90, Vector3::Right()) * Vector3::Forward(), Vector3::Down());
    ExpectNear(Vector3::Cross(Vector3::Right(), Vector3::Up()), Vector3::Forward());
}

TEST(Maths, PoseRollsFirstThenYaws) {
    // Roll 90 then yaw 90: the car's right side points up and its nose points along +X.
    const Quaternion q = Quaternion::YawRoll(90, 90);
    ExpectNear(q * Vector3::Forward(), Vector3::Right());
    // Roll lifts right to up, which lies on the yaw axis and so stays put. Yawing first would send
    // right to -Z, where the roll about Z could no longer lift it.
    ExpectNear(q * Vector3::Right(), Vector3::Up());
    // In a product the right-hand factor acts first, so the roll stands on the right.
    EXPECT_TRUE(SameRotation(q, Quaternion::AngleAxis(90, Vector3::Up()) *
                                    Quaternion::AngleAxis(90, Vector3::Forward())));
    // A yaw of 180 with no roll faces -Z.
    ExpectNear(Quaternion::YawRoll(180, 0) * Vector3::Forward(), Vector3::Back());
}

TEST(Maths, SignedAngleSign) {
    struct Case {
        Vector3 from, to, axis;
        float expected;
    } cases[] = {
        {Vector3::Forward(), Vector3::Right(), Vector3::Up(), 90},
        {Vector3::Forward(), Vector3::Left(), Vector3::Up(), -90},
        {Vector3::Forward(), Vector3::Right(), Vector3::Down(), -90},
        {Vector3::Forward(), Vector3::Forward(), Vector3::Up(), 0},
        {Vector3::Forward(), Vector3{1, 0, 1}, Vector3::Up(), 45},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Vector3::SignedAngle(c.from, c.to, c.axis), c.expected, 1e-3f);
    // The unsigned angle takes no axis, and opposite vectors give its largest value.
    EXPECT_NEAR(Vector3::Angle(Vector3::Forward(), Vector3::Back()), 180.0f, 1e-3f);
}

TEST(Maths, LookRotation) {
    struct Case {
        Vector3 forward, up;
    } cases[] = {{Vector3::Forward(), Vector3::Up()},
                 {Vector3::Right(), Vector3::Up()},
                 {Vector3{1, 2, -3}, Vector3::Up()},
                 {Vector3::Back(), Vector3::Up()},
                 {Vector3::Up(), Vector3::Up()}};
    for (const Case& c : cases) {
        const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        ExpectNear(q * Vector3::Forward(), c.forward.Normalized());
        // When forward is parallel to up, the turned up vector is perpendicular to c.up and the
        // dot product is 0, so the last case is left out of this check.
        if (Vector3::Cross(c.up, c.forward).SqrMagnitude() > 1e-6f) {
            EXPECT_GT(Vector3::Dot(q * Vector3::Up(), c.up), 0.0f);
        }
    }
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::Right()), Quaternion::Euler(0, 90, 0)));
}

TEST(Maths, EulerRoundTrips) {
    // Angles such as a yaw of 200 or a pitch of -30 may come back as another triple for the same
    // turn, so the loop compares rotations and not angles.
    const Vector3 cases[] = {{0, 0, 0}, {10, 20, 30}, {-30, 200, 45}, {80, 0, 0}, {0, 359, 1}, {45, 90, -90}};
    for (Vector3 e : cases) {
        const Quaternion q = Quaternion::Euler(e);
        EXPECT_TRUE(SameRotation(Quaternion::Euler(q.EulerAngles()), q)) << fmt::format("{}", e);
    }
    ExpectNear(Quaternion::Euler(10, 20, 30).EulerAngles(), {10, 20, 30}, 1e-3f);
}

TEST(Maths, SlerpInverseAndFromTo) {
    const Quaternion a = Quaternion::Euler(0, 0, 0), b = Quaternion::Euler(0, 90, 0);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)));
    const Quaternion q = Quaternion::Euler(12, 34, 56);
    const Vector3 v{1, 2, 3};
    ExpectNear(Quaternion::Inverse(q) * (q * v), v);
    ExpectNear(Quaternion::FromToRotation(Vector3::Up(), Vector3{1, 1, 0}) * Vector3::Up(),
               Vector3{1, 1, 0}.Normalized());
    // Opposite vectors have a zero cross product and so fix no turning axis; the check asks just
    // where up lands.
    ExpectNear(Quaternion::FromToRotation(Vector3::Up(), Vector3::Down()) * Vector3::Up(), Vector3::Down());
}

TEST(Maths, ScalarHelpers) {
    // Lerp holds t = 1.5 at 1 and stops at 10, while the unclamped form gives 0 + 10 * 1.5 = 15.
    EXPECT_EQ(Mathf::Lerp(0, 10, 1.5f), 10.0f);
    EXPECT_EQ(Mathf::LerpUnclamped(0, 10, 1.5f), 15.0f);
    EXPECT_EQ(Mathf::MoveTowards(0, 10, 3), 3.0f);
    // A full step would reach 12, so the move stops at the target.
    EXPECT_EQ(Mathf::MoveTowards(9, 10, 3), 10.0f);
    EXPECT_EQ(Mathf::Clamp(5.0f, 0.0f, 1.0f), 1.0f);
    float vel = 0;
    float x = 0;
    // 600 steps of 1/60 are 10 seconds against a smoothing time of 0.2. The velocity must be
    // carried from call to call in vel.
    for (int i = 0; i < 600; ++i)
        x = Mathf::SmoothDamp(x, 1, vel, 0.2f, 1.0f / 60);
    EXPECT_NEAR(x, 1.0f, 1e-4f);
    ExpectNear(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 4), {4, 0, 0});
}

TEST(Maths, VectorFormatIgnoresLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the returned text, so it is copied before the locale
    // changes.
    std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // may be absent; the format must not care either way
    // The float nearest to 1.005 lies just below it, so two decimals give 1.00 and not 1.01.
    EXPECT_EQ(fmt::format("{}", Vector3{1.005f, -2.5f, 30}), "(1.00, -2.50, 30.00)");
    std::setlocale(LC_NUMERIC, saved.c_str());
}
