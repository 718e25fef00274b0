#pragma once
#include "Engine/Core/Event.h"
#include "Engine/Core/Vector3.h"

#include <string>

class CarController;
class BoostPad;

/// Static events of the match. Simulation code raises them and anything that reacts to play (the
/// goal blast, the app, tests) subscribes. Nothing is raised while ticks are replayed.
class GameEvents {
public:
    /// car, and which take-off it was: 1 first jump, 2 double jump, 3 dodge
    static inline Event<CarController*, int> Jumped;
    /// car, contact point, relative speed (m/s, at most 46)
    static inline Event<CarController*, Vector3, float> BallHit;
    static inline Event<BoostPad*, CarController*> PadTaken;
    static inline Event<BoostPad*> PadReady;
    /// 3, 2, 1, then 0 at "GO"
    static inline Event<int> Countdown;
    /// scoring team ("Blue" or "Orange"), ball position
    static inline Event<const std::string&, Vector3> Goal;
    static inline Event<> Overtime;
    /// winner
    static inline Event<const std::string&> MatchEnd;
    static inline Event<> NewMatch;
    /// attacker, victim, demolition
    static inline Event<CarController*, CarController*, bool> Bump;

    static void RaiseJumped(CarController* c, int kind);
    static void RaiseBallHit(CarController* c, Vector3 at, float speed);
    static void RaisePadTaken(BoostPad* p, CarController* c);
    static void RaisePadReady(BoostPad* p);
    static void RaiseCountdown(int n);
    static void RaiseGoal(const std::string& team, Vector3 at);
    static void RaiseOvertime();
    static void RaiseMatchEnd(const std::string& winner);
    static void RaiseNewMatch();
    static void RaiseBump(CarController* a, CarController* v, bool demo);
};
