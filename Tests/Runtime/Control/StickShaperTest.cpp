/*
 * Checks how raw stick input becomes steering, first through static functions fed from tables and
 * then through an object that filters over time. The static functions keep nothing between calls
 * and can be tested in any order. Smooth and Ground do keep state: the first call on a fresh or
 * Reset shaper passes unfiltered, so a test either primes the filter with one call or resets it
 * before expecting an exact value. Ground joins curve, sensitivity, filter and counter-steer in
 * one step.
 */
#include "Runtime/Control/StickShaper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {
using Settings = GameSettings::Data;
// Seconds per simulated step, so loop counts convert to time: 360 steps are 3 s.
constexpr float Step = 1.0f / 120.0f;

/// Default curve share, as a fresh settings record holds it.
const float C = Settings{}.responseCurve;
const float Dz = 0.08f;
} // namespace

TEST(StickShaperTest, DeadZoneCurveAndSpeedCurveTable) {
    // A closed range per row lets exact results (lo equals hi), tolerances and plain upper bounds
    // share one loop.
    struct Row {
        const char* what;
        float got, lo, hi;
    };
    // What lies past the dead zone is stretched to the full range: 0.3 becomes (0.3 - 0.08) / 0.92
    // = 0.239, and 1 stays 1. The 0.1377 in the rows is 0.55 x 0.239 + 0.45 x 0.239 cubed, which
    // fits a share of 0.45.
    const auto x = [](float raw) { return StickShaper::DeadZone({raw, 0.0f}, Dz).x; };
    // 5 m/s is below the 8 m/s where the share starts to grow, so c5 is the plain default curve
    // that c22 is measured against.
    const float c5 = StickShaper::Curve(0.4f, StickShaper::SpeedCurve(C, 5.0f, 0.5f));
    const float c22 = StickShaper::Curve(0.4f, StickShaper::SpeedCurve(C, 22.0f, 0.5f));
    const Row rows[] = {
        {"6 % stick is inside the dead zone", x(0.06f), 0.0f, 0.0f},
        {"exactly the dead-zone length gives nothing", x(0.08f), 0.0f, 0.0f},
        {"10 % already steers a little", StickShaper::Curve(x(0.1f), C), 1e-4f, 0.05f},
        {"30 % stick: fine steer", StickShaper::Curve(x(0.3f), C), 0.1377f - 1e-4f, 0.1377f + 1e-4f},
        {"full stick, full steer", StickShaper::Curve(x(1.0f), C), 1.0f - 1e-6f, 1.0f + 1e-6f},
        {"a stick past full counts as full", StickShaper::DeadZone({3.0f, 4.0f}, Dz).Magnitude(),
         1.0f - 1e-6f, 1.0f + 1e-6f},
        {"negative side mirrors", StickShaper::Curve(x(-0.3f), C), -0.1377f - 1e-4f, -0.1377f + 1e-4f},
        {"below 8 m/s nothing is added", StickShaper::SpeedCurve(C, 7.9f, 1.0f), C, C},
        {"from 23 m/s the full amount", StickShaper::SpeedCurve(C, -30.0f, 1.0f), C + (1 - C) * 0.6f - 1e-6f,
         C + (1 - C) * 0.6f + 1e-6f},
        {"40 % stick at 22 m/s steers less than 0.85 x at 5 m/s", c22 / c5, 0.0f, 0.85f},
        {"full stick at 22 m/s is full lock",
         StickShaper::Curve(1.0f, StickShaper::SpeedCurve(C, 22.0f, 0.5f)), 1.0f - 1e-6f, 1.0f + 1e-6f},
    };
    for (const Row& r : rows) {
        EXPECT_GE(r.got, r.lo) << r.what;
        EXPECT_LE(r.got, r.hi) << r.what;
    }
}

TEST(StickShaperTest, CurveNeverFallsForAnyAllowedShare) {
    // Both ends of the range, a middle value, and the default raised by the full speed amount.
    for (float c : {0.0f, 0.45f, 1.0f, StickShaper::SpeedCurve(C, 40.0f, 1.0f)}) {
        float last = -1.0f;
        for (int i = 0; i <= 100; ++i) {
            const float v = StickShaper::Curve(i * 0.01f, c);
            EXPECT_GE(v, last) << "c " << c << " x " << i * 0.01f;
            last = v;
        }
    }
}

TEST(StickShaperTest, AirGivesYawAndPitchWithHalfTheCurve) {
    // Half of a 0.45 share is 0.225, so 0.5 gives 0.775 x 0.5 + 0.225 x 0.125 = 0.4156; each axis
    // keeps its own sign.
    const Vector2 a = StickShaper::Air({0.5f, -0.5f}, Settings{});
    EXPECT_NEAR(a.x, 0.4156f, 1e-4f);
    EXPECT_NEAR(a.y, -0.4156f, 1e-4f);
    // A low sensitivity scales yaw only: full pitch stays full.
    Settings low;
    low.steerSensitivity = 0.5f;
    const Vector2 full = StickShaper::Air({1.0f, 1.0f}, low);
    EXPECT_FLOAT_EQ(full.x, 0.5f);
    EXPECT_FLOAT_EQ(full.y, 1.0f);
    Settings high;
    high.steerSensitivity = 2.0f;
    EXPECT_FLOAT_EQ(StickShaper::Air({-1.0f, 0.0f}, high).x, -1.0f); // clamped
}

TEST(StickShaperTest, CounterSteerTable) {
    // Help starts at 6 degrees of slip and is full 25 degrees later: 18.5 gives (18.5 - 6) / 25 =
    // 0.5, and 90 gives no more than 31 would. Strength multiplies that, so -18.5 at 0.6 gives
    // -0.3.
    struct Row {
        float slipDeg, fwdSpeed;
        bool handbrake;
        float strength, want;
    };
    const Row rows[] = {
        {20.0f, -10.0f, false, 1.0f, 0.0f}, // reversing
        {20.0f, 3.9f, false, 1.0f, 0.0f},   // too slow
        {20.0f, 10.0f, true, 1.0f, 0.0f},   // handbrake drift
        {20.0f, 10.0f, false, 0.0f, 0.0f},  // help off
        {6.0f, 10.0f, false, 1.0f, 0.0f},   // a small slip gets nothing
        {18.5f, 10.0f, false, 1.0f, 0.5f},  {-18.5f, 10.0f, false, 0.6f, -0.3f},
        {31.0f, 4.0f, false, 0.8f, 0.8f},   {90.0f, 10.0f, false, 1.0f, 1.0f},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(StickShaper::CounterSteer(r.slipDeg, r.fwdSpeed, r.handbrake, r.strength), r.want, 1e-5f)
            << "slip " << r.slipDeg << " speed " << r.fwdSpeed;
}

TEST(StickShaperTest, SmoothingRemovesThumbTremor) {
    StickShaper sh;
    // A fixed seed with plain bit arithmetic repeats the same noise everywhere; the standard float
    // distributions may differ between libraries.
    std::mt19937 rng(7);
    auto r = [&] { return static_cast<float>(rng() >> 8) / 16777216.0f; }; // uniform in [0, 1)
    sh.Smooth(0.5f, Step, 0.5f);
    double in = 0.0, out = 0.0;
    for (int i = 1; i <= 360; ++i) {
        const float x = 0.5f + 0.03f * (2.0f * r() - 1.0f);
        const float y = sh.Smooth(x, Step, 0.5f);
        // The first 60 steps, 0.5 s, let the filter settle and are left out of the sums.
        if (i > 60) {
            in += (x - 0.5) * (x - 0.5);
            out += (y - 0.5) * (y - 0.5);
        }
    }
    // Compares RMS wobble around 0.5: an output that keeps 0.6 of the input's wobble means 40 %
    // removed.
    const double removed = (1.0 - std::sqrt(out / in)) * 100.0;
    EXPECT_GE(removed, 40.0);
    EXPECT_LE(removed, 100.0);
}

TEST(StickShaperTest, QuickMoveReversalAndReleasePassAtOnce) {
    StickShaper sh;
    for (int i = 0; i < 30; ++i)
        sh.Smooth(0.1f, Step, 0.5f);
    const float first = sh.Smooth(0.8f, Step, 0.5f);
    EXPECT_GT(first, 0.1f);
    EXPECT_LT(first, 0.72f);                              // filtered, not passed through
    EXPECT_GE(sh.Smooth(0.8f, Step, 0.5f), 0.72f);        // 90 % within two steps
    EXPECT_FLOAT_EQ(sh.Smooth(-0.8f, Step, 0.5f), -0.8f); // reversal past 0.15
    sh.Smooth(0.6f, Step, 0.5f);
    EXPECT_EQ(sh.Smooth(0.0f, Step, 0.5f), 0.0f); // let go
    // A small reversal (below 0.15) is still filtered.
    sh.Reset();
    // Sets the state to exactly 0.3. The next call moves by 0.4 and is still filtered, so the 0.15
    // limit is not on the distance moved.
    sh.Smooth(0.3f, Step, 0.5f);
    const float small = sh.Smooth(-0.1f, Step, 0.5f);
    EXPECT_GT(small, -0.1f);
}

TEST(StickShaperTest, SmoothingOffMeansNoFilter) {
    for (float smoothing : {0.001f, 0.0f, -1.0f}) {
        StickShaper sh;
        for (float x : {0.2f, 0.9f, 0.3f, -0.05f, 0.7f})
            EXPECT_EQ(sh.Smooth(x, Step, smoothing), x) << "smoothing " << smoothing;
    }
}

TEST(StickShaperTest, ZeroLengthStepNeverPoisonsTheFilter) {
    StickShaper sh;
    sh.Smooth(0.3f, Step, 0.5f);
    // A rate taken as change over dt would divide by zero here, and a NaN kept in the state would
    // spoil later steps too, hence the finite check after the loop.
    for (float dt : {0.0f, -Step}) {
        const float held = sh.Smooth(0.9f, dt, 0.5f);
        EXPECT_FLOAT_EQ(held, 0.3f); // no time passed: no change
    }
    const float next = sh.Smooth(0.9f, Step, 0.5f);
    EXPECT_TRUE(std::isfinite(next));
    EXPECT_GT(next, 0.3f);
    EXPECT_LT(next, 0.9f);
}

TEST(StickShaperTest, GroundCombinesCurveFilterAndHelp) {
    Settings s;
    StickShaper sh;
    // First step: unfiltered, the 30 % stick's curve.
    EXPECT_NEAR(sh.Ground(StickShaper::DeadZone({0.3f, 0.0f}, Dz), 5.0f, 0.0f, false, Step, s), 0.1377f,
                1e-4f);
    // Counter-steer adds on top and the sum is clamped.
    s.counterSteer = 1.0f;
    // Without this the filter would still hold the 0.1377 from above and could bend the next
    // result.
    sh.Reset();
    EXPECT_FLOAT_EQ(sh.Ground({1.0f, 0.0f}, 10.0f, 40.0f, false, Step, s), 1.0f);
    sh.Reset();
    EXPECT_NEAR(sh.Ground({0.0f, 0.0f}, 10.0f, -18.5f, false, Step, s), -0.5f, 1e-5f);
    // Sensitivity scales before the filter and is clamped.
    s = Settings{};
    s.steerSensitivity = 2.0f;
    sh.Reset();
    // The curve gives about 0.823 for 0.9; doubled that is 1.646, cut to 1.
    EXPECT_FLOAT_EQ(sh.Ground({0.9f, 0.0f}, 5.0f, 0.0f, false, Step, s), 1.0f);
}
