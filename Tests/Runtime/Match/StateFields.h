#pragma once
// Every field of a saved world, each with a change away from what a running match holds, for tests
// that must notice a field left out of a save, a load, a step or a comparison.
#include "Runtime/Match/SimWorld.h"

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace StateFields {
using S = SimWorld::State;

/// The value's bytes: equal bytes are a bit-exact match (no tolerance, -0 apart from 0).
template <class T> std::string Bytes(const T& v) {
    if constexpr (std::is_same_v<T, std::string>) {
        return v;
    } else {
        static_assert(std::is_trivially_copyable_v<T>);
        std::string out(sizeof(T), '\0');
        std::memcpy(out.data(), &v, sizeof(T));
        return out;
    }
}

struct Field {
    std::string name;
    /// moves the field away from what it held
    std::function<void(S&)> change;
    std::function<std::string(const S&)> read;
    /// SimWorld::Compare must see a change of it
    bool compared;
};

/// The rows, for car index `car`, pad index `pad` (both must exist in the states used).
inline std::vector<Field> All(size_t car, size_t pad) {
    std::vector<Field> f;
    auto row = [&](std::string name, auto member, auto value, bool compared) {
        f.push_back({name, [member, value](S& s) { member(s) = value(member(s)); },
                     [member](const S& s) { return Bytes(member(const_cast<S&>(s))); }, compared});
    };
#define VORBUND_CAR(field, to, compared)                                                                     \
    row(                                                                                                     \
        "car " #field, [car](S & s) -> auto& { return s.cars[car].field; },                                  \
        [](auto old) { return decltype(old)(to); }, compared)
    using V = Vector3;
    VORBUND_CAR(pos, old + V(1, 0.5f, 1), true);
    VORBUND_CAR(vel, V(3, 1, -2), true);
    VORBUND_CAR(spin, V(0.5f, -0.25f, 0.125f), true);
    VORBUND_CAR(rot, (Quaternion{0, 0, 1, 0}), true);
    VORBUND_CAR(asleep, !old, false);
    VORBUND_CAR(boost, 77.5f, true);
    VORBUND_CAR(maxSpin, 9.25f, false);
    VORBUND_CAR(jumpTimer, 0.125f, false);
    VORBUND_CAR(airTimer, 0.625f, false);
    VORBUND_CAR(flipTime, 0.25f, true);
    VORBUND_CAR(flipRate, 3.5f, false);
    VORBUND_CAR(flipDuration, 0.75f, false);
    VORBUND_CAR(stuckTime, 0.375f, false);
    VORBUND_CAR(sinceContact, 1.5f, false);
    VORBUND_CAR(supersonicHold, 0.5f, false);
    VORBUND_CAR(bumpCooldown, 0.125f, true);
    VORBUND_CAR(knockTimer, 0.25f, true);
    VORBUND_CAR(demoTimer, 1.75f, false);
    VORBUND_CAR(flipAxis, V(1, 0, 0), false);
    VORBUND_CAR(surfaceNormal, V(0, 0, 1), false);
    VORBUND_CAR(envNormal, V(1, 0, 0), false);
    VORBUND_CAR(preVel, V(1, 2, 3), false);
    VORBUND_CAR(preSpin, V(0.25f, 0.5f, 0.75f), false);
    VORBUND_CAR(jumpHeldLast, !old, true);
    VORBUND_CAR(hasJumped, !old, true);
    VORBUND_CAR(hasSecondJump, !old, true);
    VORBUND_CAR(jumping, !old, true);
    VORBUND_CAR(supersonic, !old, true);
    VORBUND_CAR(stuck, !old, false);
    VORBUND_CAR(demolished, !old, true);
    VORBUND_CAR(frozen, !old, true);
#undef VORBUND_CAR
    row(
        "car last bumped", [car](S & s) -> auto& { return s.lastBumped[car]; },
        [car](int) { return car == 0 ? 1 : 0; }, true);
#define VORBUND_OF(part, field, to, compared)                                                                \
    row(                                                                                                     \
        #part " " #field,                                                                                    \
        [pad](S & s) -> auto& {                                                                              \
            (void)pad;                                                                                       \
            return s.part.field;                                                                             \
        },                                                                                                   \
        [](auto old) { return decltype(old)(to); }, compared)
    VORBUND_OF(ball, pos, old + V(2, 1, 0), true);
    VORBUND_OF(ball, vel, V(4, 0, 1), true);
    VORBUND_OF(ball, spin, V(1, 0, 0), true);
    VORBUND_OF(ball, rot, (Quaternion{0, 1, 0, 0}), true);
    VORBUND_OF(ball, asleep, !old, false);
    VORBUND_OF(ball, kinematic, !old, false);
    VORBUND_OF(ball, frozen, !old, false);
    VORBUND_OF(ball, touchedBefore, 3, false);
    VORBUND_OF(ball, touchingNow, 2, true);
    VORBUND_OF(ball, lastHitSpeed, 12.5f, false);
    VORBUND_OF(ball, kick, V(0, 3, 0), true);
    row(
        "ball last touch", [](S & s) -> auto& { return s.ballLastTouch; }, [](int) { return 1; }, true);
    row(
        "pad readyIn", [pad](S & s) -> auto& { return s.pads[pad].readyIn; }, [](float) { return 2.5f; },
        true);
    row(
        "pad sinceTaken", [pad](S & s) -> auto& { return s.pads[pad].sinceTaken; },
        [](float) { return 1.5f; }, false);
    row(
        "pad waiting", [pad](S & s) -> auto& { return s.pads[pad].waiting; }, [](bool b) { return !b; },
        true);
    VORBUND_OF(match, phase, MatchManager::Phase::Ended, true);
    VORBUND_OF(match, timeLeft, 42.5f, true);
    VORBUND_OF(match, overtimeTime, 7.25f, false);
    VORBUND_OF(match, phaseTimer, 1.5f, false);
    VORBUND_OF(match, overtime, !old, false);
    VORBUND_OF(match, freePlay, !old, false);
    VORBUND_OF(match, waitingForFloor, !old, false);
    VORBUND_OF(match, blue, 3, true);
    VORBUND_OF(match, orange, 2, true);
    VORBUND_OF(match, kickoffIndex, 2, false);
    VORBUND_OF(match, lastCount, 2, false);
    VORBUND_OF(match, lastSecond, 17, false);
    VORBUND_OF(match, winner, std::string("Orange"), false);
    VORBUND_OF(blast, active, !old, true);
    VORBUND_OF(blast, origin, V(1, 2, 3), false);
    VORBUND_OF(blast, waveTime, 0.25f, false);
    VORBUND_OF(blast, waveRadius, 15.0f, false);
    VORBUND_OF(blast, hitMask, 5, true);
#undef VORBUND_OF
    return f;
}

/// The first field in which two states differ, bit for bit, over every car and pad; "" when none.
inline std::string FirstDifference(const S& a, const S& b) {
    if (a.cars.size() != b.cars.size() || a.pads.size() != b.pads.size()) return "array sizes";
    // The rows of the ball, the match and the blast repeat for every car and pad: a little waste.
    for (size_t car = 0; car < a.cars.size(); ++car)
        for (const Field& f : All(car, 0))
            if (f.read(a) != f.read(b)) return f.name + " of car " + std::to_string(car);
    for (size_t pad = 0; pad < a.pads.size(); ++pad)
        for (const Field& f : All(0, pad))
            if (f.read(a) != f.read(b)) return f.name + " of pad " + std::to_string(pad);
    return "";
}

// A new field in a record needs a row above: these catch a record that grew without one.
static_assert(sizeof(CarController::State) == 200, "a car state field without a row");
static_assert(sizeof(BallController::State) == 104, "a ball state field without a row");
static_assert(sizeof(BoostPad::State) == 12, "a pad state field without a row");
static_assert(sizeof(GoalBlast::State) == 28, "a goal blast state field without a row");
static_assert(sizeof(MatchManager::State) == 72, "a match state field without a row");
} // namespace StateFields
