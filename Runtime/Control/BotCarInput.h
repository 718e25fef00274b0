#pragma once
#include "Engine/Core/Handle.h"
#include "Engine/Core/Transform.h"
#include "Engine/Core/Vector3.h"
#include "Runtime/Control/BotOld.h"
#include "Runtime/Match/CarInput.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class BoostPad;
class CarController;
class Rigidbody;

/// The computer driver of a car. Every 0.1 s it plans from the shared ball prediction (who reaches the
/// ball when, then the first plan that fits: kickoff, save, support, defend, clear, boost, attack), and
/// on every step it turns the plan into controls: ground driving with unsticking and take-off, the air
/// hit, or landing. With oldBot set the old simple bot drives instead.
class BotCarInput : public CarInputComponent {
public:
    /// The plan kinds, printed by name (StateName).
    enum class State { Kickoff = 0, Attack = 1, Clear = 2, Defend = 3, Boost = 4, Support = 5 };

    /// time between plans (s)
    static constexpr float ThinkEvery = 0.1f;
    /// highest ball centre met without jumping (m)
    static constexpr float ReachHeight = 2.4f;
    /// highest ball centre an attack searches without an aerial (m)
    static constexpr float JumpMax = 5.0f;
    /// highest ball centre an attack searches with an aerial (m)
    static constexpr float AerialMax = 11.0f;
    /// how far back from the ball centre, along the shot, the car touches the ball (m)
    static constexpr float NoseReach = 1.8f;
    /// entries of a rise table: heights 0, 0.25, ... 12 m
    static constexpr int RiseEntries = 49;
    /// a rise-table entry for a height never reached (s)
    static constexpr float Never = 99.0f;

    using RiseTableData = std::array<float, RiseEntries>;

    static const char* StateName(State s);

    BotCarInput();
    bool IsBot() const override { return true; }
    CarControls Read() override;

    void Awake() override;
    void Start() override { Setup(); }
    /// Finds the cars (the match's list when the scene has a match with cars, else every car of the
    /// scene, inactive ones included), mates, foes, pads and the ball body. Runs when the scene starts.
    void Setup();

    // Planning, every ThinkEvery seconds
    void Think();
    /// Whether c takes part right now: non-null, active, enabled, not demolished.
    static bool Playing(const CarController* c);
    static Vector3 Flat(Vector3 v) { return v.Flat(); }
    /// First ball-path index car c can reach in time; t = when the ball is there (s), need = the car's
    /// own travel estimate (s). Stops before any point at or after a predicted goal.
    static int FindMeet(const CarController& c, float& t, float& need, bool shoot, Vector3 aim, float maxH);
    /// Seconds for a car at pos heading fwd (flat unit) at speed (m/s) to reach p.
    static float TravelTime(Vector3 pos, Vector3 fwd, float speed, bool boost, Vector3 p);
    /// Seconds from take-off until the car's height gain reaches h (m); Never when it cannot.
    static float RiseTime(float h, bool boost);
    /// Entry k: the first time (s) at which a take-off reaches 0.25 k m; Never when it does not.
    static RiseTableData RiseTable(bool boost);
    /// Flat unit direction to hit a ball at ballAt moving at ballVel so that it goes toward aim.
    static Vector3 ShotDir(Vector3 ballAt, Vector3 ballVel, Vector3 aim);
    /// dir, or the direction along a wall when the contact point for dir would lie inside that wall.
    static Vector3 AlongWalls(Vector3 ballAt, Vector3 dir, Vector3 aim);
    /// to, or the front of the goal mouth while the car is inside a goal box and to is not.
    Vector3 OutOfGoal(Vector3 to) const;
    /// to moved inside the walls (the goal boxes count as inside).
    static Vector3 InField(Vector3 to);
    /// Point to drive to for a shot at aim; speed = the speed to drive at (m/s).
    Vector3 Shoot(Vector3 aim, float hitSpeed, float& speed);
    /// Highest speed (m/s) whose turning circle fits radius r (m), 4..22.
    static float SpeedForRadius(float r);
    /// Kickoff split: true when mate m should take the ball at b instead of this car (at pos).
    bool KickoffIsMates(const CarController& m, Vector3 pos, Vector3 b) const;
    /// The ready pad worth a detour on the way to goingTo; nullptr when none is.
    BoostPad* BestPad(Vector3 goingTo) const;
    /// Waiting spot for defence: 5 m out from our goal, moved toward the side the ball is on.
    Vector3 Home() const;
    /// to, or a point beside the ball when the ball lies alongside the way there.
    Vector3 Avoid(Vector3 to, Vector3 b) const;

    // Turning the current plan into controls, every step
    CarControls DriveTo(Vector3 to, float speed, bool boostOk) const;
    CarControls Unstick(CarControls c);
    /// Whether to start an air hit now.
    bool TakeOff();
    CarControls AirHit();
    CarControls Land();
    /// Pitch, steer (yaw) and roll that turn the nose toward dir with the roof up.
    void PointNose(CarControls& c, Vector3 dir) const;

    float wantSpeedNow() const { return wantSpeed; }
    bool InAirHit() const { return airHit; }
    CarController* Car() const { return car.Get(); }
    const std::vector<Handle<CarController>>& Mates() const { return mates; }
    const std::vector<Handle<CarController>>& Foes() const { return foes; }
    CarController* Opponent() const { return opponent.Get(); }
    int MyIndex() const { return myIndex; }
    float Side() const { return side; }
    Vector3 OwnGoal() const { return ownGoal; }

    // Set by the scene when it places the bot
    /// the ball object
    Handle<Transform> ball;
    /// a point on the goal line this bot attacks (world, m)
    Vector3 opponentGoal;
    /// read by the old bot only: it boosts when set
    bool aggressive = true;
    /// drive with the old bot instead
    bool oldBot = false;

    // What the bot is doing now: written by Think and the driver each step, inspected by tests
    State state = State::Kickoff;
    std::string plan;
    /// time left before the planned touch at meetPoint (s)
    float meetTime = 0.0f;
    /// where the driver steers to (world, m)
    Vector3 target;
    /// where the ball centre will be at the planned touch (world, m)
    Vector3 meetPoint;
    /// predicted ball velocity there (m/s)
    Vector3 meetVel;
    /// unit shot direction of the air hit
    Vector3 airShot{0.0f, 0.0f, 1.0f};
    /// this car's estimate to reach meetPoint (s)
    float meetNeed = 0.0f;
    /// speed to drive at (m/s; 22 = full)
    float wantSpeed = 0.0f;
    bool mayBoost = false;

private:
    void FindLists();
    void Support(CarController* bestMate, float mateTime, Vector3 ballPos);
    bool MateGoes(const CarController* bestMate, float mateTime) const;
    static const RiseTableData& Rise(bool boost);
    static float StepLength();

    Handle<CarController> car;
    Handle<Rigidbody> rb;
    Handle<CarController> opponent;
    Handle<Rigidbody> ballRb;
    std::vector<Handle<CarController>> mates;
    std::vector<Handle<CarController>> foes;
    std::vector<Handle<CarController>> indexOf;
    int myIndex = -1;
    std::vector<Handle<BoostPad>> pads;
    BotOld old;
    /// which end is ours: -1 for the goal at -z, +1 for the goal at +z
    float side = 1.0f;
    Vector3 ownGoal;
    /// until the next plan (s)
    float thinkTimer = 0.0f;
    /// since the last plan (s). Counted in steps rather than read off the clock, so that a decision
    /// never depends on how long the process has run.
    float sinceThought = 0.0f;
    /// full throttle without moving (s)
    float stuckTimer = 0.0f;
    /// reversing out (s)
    float reverseTimer = 0.0f;
    /// +1 or -1: the side of the ball hit at kickoff
    float kickoffSide = 1.0f;
    /// since the air hit began, and until the ball is due (s); counted in steps like sinceThought
    float airElapsed = 0.0f;
    float airLeft = 0.0f;
    bool jumpPress = false;
    bool airHit = false;
    bool airDouble = false;
    bool airBoostOk = false;
    bool airTouched = false;

    friend class BotCarInputTestAccess;
};
