/*
 * Builds filled-in world states and reads little-endian values back out of byte buffers, so
 * encoded bytes can be compared with known numbers. Make starts from Blank and fills cars, ball,
 * pads, match and blast in turn, with one running counter feeding the floats apart from the fixed
 * rotations. A float added early in that order therefore shifts the counted values after it.
 */
#pragma once
// Hand-built world states for the codec's tests, benchmarks and fuzz seeds: every field away from its
// default, each float distinct.
#include "Runtime/Match/SimWorld.h"

#include <bit>
#include <cstdint>
#include <span>

namespace NetStates {
/// An all-default state of a world of these sizes, as SimWorld::NewState makes one.
inline SimWorld::State Blank(int cars, int pads) {
    SimWorld::State s;
    s.cars.resize(static_cast<size_t>(cars));
    s.lastBumped.assign(static_cast<size_t>(cars), -1);
    s.pads.resize(static_cast<size_t>(pads));
    return s;
}

/// A state of `cars` cars and `pads` pads whose floats count up from `seed` in steps of 0.25.
inline SimWorld::State Make(int cars, int pads, float seed = 1.0f) {
    float next = seed;
    // Steps before it returns, so with the default seed the first car's pos is (1.25, 1.5, 1.75).
    // A car takes 37 values, which puts the second car's pos.x at 1 + 38 * 0.25 = 10.5.
    auto f = [&] { return next += 0.25f; };
    // Braces evaluate the calls from left to right, which keeps x, y and z in counting order.
    auto v = [&] { return Vector3{f(), f(), f()}; };
    SimWorld::State s = Blank(cars, pads);
    s.tick = 123456;
    for (int i = 0; i < cars; ++i) {
        CarController::State& c = s.cars[static_cast<size_t>(i)];
        c.pos = v();
        // Unit length, as a rotation needs: 4 * 0.25 = 1, and 0.36 + 0.64 = 1 for the ball's
        // below.
        c.rot = Quaternion(0.5f, -0.5f, 0.5f, 0.5f);
        c.vel = v();
        c.spin = v();
        for (float* x : {&c.boost, &c.maxSpin, &c.jumpTimer, &c.airTimer, &c.flipTime, &c.flipRate,
                         &c.flipDuration, &c.stuckTime, &c.sinceContact, &c.supersonicHold, &c.bumpCooldown,
                         &c.knockTimer, &c.demoTimer})
            *x = f();
        for (Vector3* x : {&c.flipAxis, &c.surfaceNormal, &c.envNormal, &c.preVel, &c.preSpin})
            *x = v();
        c.asleep = i % 2 == 0;
        c.jumpHeldLast = true;
        c.hasSecondJump = true;
        c.supersonic = true;
        c.demolished = i == 1;
        c.frozen = true;
        // Names the next car and wraps at the end: three cars give 1, 2, 0.
        s.lastBumped[static_cast<size_t>(i)] = (i + 1) % cars;
    }
    s.ball.pos = v();
    s.ball.rot = Quaternion(0, 0.6f, 0, 0.8f);
    s.ball.vel = v();
    s.ball.spin = v();
    s.ball.kinematic = true;
    s.ball.touchedBefore = 3;
    s.ball.touchingNow = 2;
    s.ball.lastHitSpeed = f();
    s.ballLastTouch = cars - 1;
    for (int j = 0; j < pads; ++j) {
        s.pads[static_cast<size_t>(j)].readyIn = f();
        s.pads[static_cast<size_t>(j)].sinceTaken = f();
        s.pads[static_cast<size_t>(j)].waiting = j % 2 == 1;
    }
    s.match.phase = MatchManager::Phase::GoalScored;
    s.match.timeLeft = f();
    s.match.overtimeTime = f();
    s.match.phaseTimer = f();
    s.match.overtime = true;
    s.match.waitingForFloor = true;
    s.match.blue = 4;
    s.match.orange = 7;
    s.match.kickoffIndex = 2;
    s.match.lastCount = -3;
    s.match.lastSecond = 299;
    s.match.winner = "Orange";
    s.blast.active = true;
    s.blast.origin = v();
    s.blast.waveTime = f();
    s.blast.waveRadius = f();
    s.blast.hitMask = 5;
    return s;
}

inline uint32_t U32At(std::span<const uint8_t> b, size_t at) {
    // Lowest byte first: 78 56 34 12 reads as 0x12345678. The caller keeps at + 4 within b.size().
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
inline float F32At(std::span<const uint8_t> b, size_t at) {
    return std::bit_cast<float>(U32At(b, at));
}
} // namespace NetStates
