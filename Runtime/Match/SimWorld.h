#pragma once
#include "Engine/Core/Handle.h"
#include "Runtime/Match/BallController.h"
#include "Runtime/Match/BoostPad.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/GoalBlast.h"
#include "Runtime/Match/MatchManager.h"

#include <cstdint>
#include <string>
#include <vector>

/// The whole match world in one fixed order, for rollback, replays and the lab: save it, load it, step
/// it from outside, and compare two saved worlds.
class SimWorld {
public:
    /// One saved world. Cross references (a car's last bumped car, the ball's last touch) are kept as
    /// world car indices, so a state never holds an object.
    class State {
    public:
        int64_t tick = 0;
        std::vector<CarController::State> cars;
        BallController::State ball;
        std::vector<BoostPad::State> pads;
        MatchManager::State match;
        GoalBlast::State blast;
        /// world index of each car's last bumped car, -1 for none
        std::vector<int> lastBumped;
        /// world index of the ball's last touch, -1 for none
        int ballLastTouch = -1;
    };

    /// The worst body errors between two states and the first other item that differs.
    struct Diff {
        /// m
        float pos = 0.0f;
        /// degrees
        float rot = 0.0f;
        /// m/s
        float vel = 0.0f;
        /// rad/s
        float spin = 0.0f;
        std::string what;

        bool Within(float posTol, float rotTol, float velTol) const;
        void Grow(const Diff& other);
        std::string ToString() const;
    };

    explicit SimWorld(MatchManager& match);

    State NewState() const;
    void Save(State& state, int64_t tick) const;
    void Load(const State& state) const;
    /// One simulation step in world order; the physics step is the caller's.
    void Step(float dt) const;
    /// Local play's driver takes over: the objects stop stepping themselves, so that every step of this
    /// world, local, replayed or online, runs through Step in one order.
    void TakeFixedSteps() const;
    /// Compares a with b; timers differ beyond timerTol (s). Car labels follow the world's teams.
    Diff Compare(const State& a, const State& b, float timerTol) const;

    const std::vector<Handle<CarController>>& Cars() const { return cars; }
    const std::vector<Handle<BoostPad>>& Pads() const { return pads; }
    BallController* Ball() const { return ball.Get(); }
    MatchManager* Match() const { return match.Get(); }
    GoalBlast* Blast() const { return blast.Get(); }
    /// World index of a car, -1 when it is not one of this world's cars.
    int IndexOf(const CarController* car) const;

private:
    static Diff CompareWith(const State& a, const State& b, float timerTol,
                            const std::vector<std::string>& labels);

    std::vector<Handle<CarController>> cars;
    Handle<BallController> ball;
    std::vector<Handle<BoostPad>> pads;
    Handle<MatchManager> match;
    Handle<GoalBlast> blast;
    std::vector<std::string> labels;
};
