/*
 * Drives a bot car by turning the shared ball forecast into a plan, and the plan into controls.
 * Read runs a countdown; when it ends, Think works out when this car, its mates and its opponents
 * could meet the ball, and leaves a state, target, speed, boost permission and meet point in the
 * members. The steps in between follow that plan: DriveTo on a surface, AirHit once TakeOff has
 * begun a jump, and Land for other time in the air. Setup has to run first, because the planner
 * reads the goal, side, lists and ball body it fills.
 */
#include "Runtime/Control/BotCarInput.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Time.h"
#include "Engine/Physics/Physics.h"
#include "Engine/Physics/Rigidbody.h"
#include "Runtime/Control/BallPath.h"
#include "Runtime/Match/ArenaBounds.h"
#include "Runtime/Match/BoostPad.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/GamePhysics.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Match/Sim.h"

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {
constexpr float FullSpeed = 22.0f;
/// a car needs this long to reach a point it would have to turn more than 1.4 rad for (s)
constexpr float SharpTurnPenalty = 1.0f;
/// half the car's width plus a margin: how close to a wall a car's centre gets (m)
constexpr float CarHalfWidth = 0.8f;

float SignOf(float v) {
    return v < 0.0f ? -1.0f : 1.0f;
}

float FlatDistance(Vector3 a, Vector3 b) {
    return (a - b).Flat().Magnitude();
}

/// Angle in radians between two vectors; 0 when either has no length.
float AngleRad(Vector3 a, Vector3 b) {
    return Vector3::Angle(a, b) * Mathf::Deg2Rad;
}

float Clamp1(float v) {
    return Mathf::Clamp(v, -1.0f, 1.0f);
}

/// An index into the path from a time in seconds, rounded half to even; NaN and negatives give 0.
int PathIndex(float seconds) {
    // 60 points a second matches BallPath::Step: 0.5 s gives 30, and 180 is the last point. The
    // test below is written as a negation because NaN fails every comparison.
    const float x = seconds * 60.0f;
    if (!(x > 0.0f)) return 0;
    return static_cast<int>(std::min(std::nearbyint(x), 180.0f));
}
} // namespace

const char* BotCarInput::StateName(State s) {
    switch (s) {
    case State::Kickoff:
        return "Kickoff";
    case State::Attack:
        return "Attack";
    case State::Clear:
        return "Clear";
    case State::Defend:
        return "Defend";
    case State::Boost:
        return "Boost";
    case State::Support:
        return "Support";
    }
    return "?";
}

BotCarInput::BotCarInput() {
    plan.reserve(96);
}

void BotCarInput::Awake() {
    car = gameObject().GetComponent<CarController>();
    rb = gameObject().GetComponent<Rigidbody>();
}

float BotCarInput::StepLength() {
    return Sim::External ? Sim::Dt : Time::fixedDeltaTime;
}

// ---------------------------------------------------------------------------------------------------
// Set-up

void BotCarInput::Setup() {
    if (!car) car = gameObject().GetComponent<CarController>();
    if (!rb) rb = gameObject().GetComponent<Rigidbody>();
    ownGoal = {0.0f, 0.0f, -opponentGoal.z};
    // side is the sign of z at our own goal, so z * side is positive in our half whichever end we
    // defend. With the opponent's goal at +45, side is -1 and a ball at z -20 gives +20.
    side = opponentGoal.z >= 0.0f ? -1.0f : 1.0f;
    FindLists();
    ballRb = ball ? ball->gameObject().GetComponent<Rigidbody>() : nullptr;
}

void BotCarInput::FindLists() {
    std::optional<std::vector<CarController*>> list;
    if (const MatchManager* match = SceneManager::FindObjectOfType<MatchManager>(true);
        match && !match->cars.empty()) {
        // Missing cars keep their places: the list order settles kickoff ties.
        list.emplace();
        for (const Handle<CarController>& c : match->cars)
            list->push_back(c.Get());
    }
    if (!list) list = SceneManager::FindObjectsOfType<CarController>(true);

    indexOf.clear();
    mates.clear();
    foes.clear();
    opponent.Reset();
    myIndex = -1;
    for (CarController* c : *list) {
        indexOf.emplace_back(c);
        // The empty place has already been added to indexOf, so an index still equals the place in
        // the match's list.
        if (!c) continue;
        if (c == car.Get()) {
            myIndex = static_cast<int>(indexOf.size()) - 1;
            continue;
        }
        // Without a car of its own the bot has no team to compare, and the cars found count as
        // foes.
        if (car && c->team == car->team)
            mates.emplace_back(c);
        else
            foes.emplace_back(c);
    }
    if (!foes.empty()) opponent = foes.front();

    pads.clear();
    for (BoostPad* p : SceneManager::FindObjectsOfType<BoostPad>(true))
        pads.emplace_back(p);
}

// ---------------------------------------------------------------------------------------------------
// Planner

bool BotCarInput::Playing(const CarController* c) {
    return c && c->IsActiveAndEnabled() && !c->Demolished;
}

// Tries the plans in order of urgency and returns at the first that fits: kickoff, save, support,
// defend, clear, wait, boost, attack. The order carries meaning, since a later plan may assume the
// earlier tests failed; Attack, for one, is reached only with no shot coming at our goal.
void BotCarInput::Think() {
    // Must come before the searches below, which read the shared path. The age of the plan is set
    // back even when the next test leaves the old plan in place.
    BallPath::Update(ballRb.Get());
    sinceThought = 0.0f;
    // During an air hit the plan is left alone, because AirHit still steers by the airShot chosen
    // at take-off.
    if (airHit || !car || !ballRb) return;
    CarController& me = *car;
    const Vector3 myPos = me.BodyPosition();
    const Vector3 ballPos = ballRb->Position();
    const Vector3 ballVel = ballRb->Velocity();

    // This first estimate ignores the shooting angle and takes ball heights up to ReachHeight;
    // Attack searches again with both.
    int i = FindMeet(me, meetTime, meetNeed, false, Vector3::Zero(), ReachHeight);
    meetPoint = BallPath::pos[static_cast<size_t>(i)];
    meetVel = BallPath::vel[static_cast<size_t>(i)];

    float t = 0.0f, need = 0.0f;
    // FindMeet gives at most 3 s, so 9 here means that no opponent is playing.
    float foeTime = 9.0f;
    for (const Handle<CarController>& f : foes)
        if (Playing(f.Get())) {
            FindMeet(*f, t, need, false, Vector3::Zero(), ReachHeight);
            foeTime = std::min(foeTime, t);
        }
    float mateTime = 9.0f;
    CarController* bestMate = nullptr;
    for (const Handle<CarController>& m : mates)
        if (Playing(m.Get())) {
            FindMeet(*m, t, need, false, Vector3::Zero(), ReachHeight);
            if (t < mateTime) {
                mateTime = t;
                bestMate = m.Get();
            }
        }
    const bool shot = BallPath::goalAt >= 0 && BallPath::goalSide == side;
    mayBoost = true;

    // Kickoff: the ball still on the centre spot.
    if (ballPos.x * ballPos.x + ballPos.z * ballPos.z < 0.1f && ballVel.SqrMagnitude() < 0.01f) {
        if (bestMate && KickoffIsMates(*bestMate, myPos, ballPos)) {
            state = State::Support;
            wantSpeed = FullSpeed;
            mayBoost = false;
            // Looks for a pad on the way to a spot three quarters of the way back to our goal.
            BoostPad* pad = BestPad({myPos.x, 0.0f, 0.75f * ownGoal.z});
            target = pad ? pad->transform().Position() : Home();
            plan = "KICKOFF (2v2): my mate goes, I take boost and stay back";
            return;
        }
        // Flips just on entering the state, so repeated plans in one kickoff keep to the same side
        // of the ball.
        if (state != State::Kickoff) kickoffSide = -kickoffSide;
        state = State::Kickoff;
        wantSpeed = FullSpeed;
        target = ballPos + Vector3{0.9f * kickoffSide, 0.0f, 0.0f};
        plan = "KICKOFF: full boost, hit it a bit off centre";
        return;
    }

    const bool mateGoes = MateGoes(bestMate, mateTime);

    // Save: the ball is predicted in my goal within 2 s.
    if (shot && BallPath::TimeOf(BallPath::goalAt) < 2.0f) {
        // A mate is trusted with the save only if it gets there before the ball is in the goal.
        if (mateGoes && mateTime < BallPath::TimeOf(BallPath::goalAt)) {
            Support(bestMate, mateTime, ballPos);
            return;
        }
        state = State::Clear;
        int n = 0;
        // Walks back from the goal to the latest point at least 4 m short of the goal line. If
        // there is none, n stays 0 and the ball's present place is used.
        for (int k = BallPath::goalAt; k >= 1; --k)
            if (std::fabs(BallPath::pos[static_cast<size_t>(k)].z) <= std::fabs(ownGoal.z) - 4.0f) {
                n = k;
                break;
            }
        meetPoint = BallPath::pos[static_cast<size_t>(n)];
        meetTime = BallPath::TimeOf(n);
        // The hit goes straight out of our goal, which puts the target on the goal side of the
        // ball.
        airShot = {0.0f, 0.0f, -side};
        target = Avoid(meetPoint - airShot * NoseReach, ballPos);
        const float d = FlatDistance(myPos, target);
        // Goes 30 percent faster than needed to arrive in time, within 6 to 22: 10 m in 1 s asks
        // for 13. Within 1.5 m the car stops and waits.
        wantSpeed = d < 1.5f ? 0.0f : Mathf::Clamp(1.3f * d / std::max(meetTime, 0.1f), 6.0f, FullSpeed);
        plan =
            fmt::format("SAVE: shot coming, stand in its way in {:.1f} s{}", meetTime,
                        meetPoint.y > ReachHeight ? fmt::format(", it is {:.1f} m high: go up", meetPoint.y)
                                                  : std::string());
        return;
    }

    if (mateGoes) {
        Support(bestMate, mateTime, ballPos);
        return;
    }

    // Five metres in front of our goal and shifted towards the ball's side: a meet point at x 10
    // gives 4, and 20 is held at 5.
    const Vector3 homeSpot{Mathf::Clamp(0.4f * meetPoint.x, -5.0f, 5.0f), 0.0f, ownGoal.z - 5.0f * side};

    // Defend: the meet point lies between this car and our goal.
    if ((myPos.z - meetPoint.z) * side <= -1.0f && (meetPoint.z * side > 0.0f || foeTime < meetTime)) {
        // With side -1, a car at z 10 and a meet point at z 5 give (10 - 5) * -1 = -5: the ball is
        // nearer our goal than the car is. That alone is not enough; it must also be in our half,
        // or an opponent must be due there first.
        state = State::Defend;
        wantSpeed = FullSpeed;
        target = Avoid(homeSpot, ballPos);
        plan = shot ? "DEFEND: the ball is between me and my goal, back to goal first (SHOT COMING)"
                    : "DEFEND: the ball is between me and my goal, back to goal first";
        return;
    }

    // Clear: a shot coming, or the ball deep in my half.
    if (shot || meetPoint.z * side > 18.0f) {
        state = State::Clear;
        // A ball more than 1 m off the middle goes to the side wall it is nearer to. Closer in, it
        // is sent on in the direction from the car to the ball, and the 0.01 settles a tie.
        const float s =
            std::fabs(meetPoint.x) > 1.0f ? SignOf(meetPoint.x) : SignOf(meetPoint.x - myPos.x + 0.01f);
        const Vector3 aim{s * 34.0f, 0.0f, meetPoint.z - 30.0f * side};
        target = Shoot(aim, FullSpeed, wantSpeed);
        plan = fmt::format("CLEAR: {}, meet it in {:.1f} s, hit it to the side",
                           shot ? "shot coming at my goal" : "ball near my goal", meetTime);
        return;
    }

    // Defend and wait: they get there well before me.
    if (meetTime > foeTime + 0.5f && meetPoint.z * side > -5.0f) {
        state = State::Defend;
        target = homeSpot;
        // Once within 4 m the car aims at the ball with no wanted speed, so it brakes there with
        // its wheels turned towards the ball.
        if (FlatDistance(myPos, target) < 4.0f) {
            target = ballPos;
            wantSpeed = 0.0f;
        } else {
            wantSpeed = FullSpeed;
        }
        plan = fmt::format("DEFEND: they get there first ({:.1f} s, me {:.1f} s), wait in front of my goal",
                           foeTime, meetTime);
        return;
    }

    // Boost: low and with time to spare.
    if (meetTime > 1.5f && me.boost < 30.0f)
        if (BoostPad* pad = BestPad(meetPoint)) {
            // The trip to a pad must not burn the little boost that is left. If no pad is worth
            // it, control falls through to the attack.
            mayBoost = false;
            state = State::Boost;
            wantSpeed = FullSpeed;
            target = pad->transform().Position();
            plan = fmt::format("BOOST: only {:.0f} left and the ball is {:.1f} s away, take the {} pad",
                               me.boost, meetTime, pad->big ? "big" : "small");
            return;
        }

    // Attack: aim along the goal line, off centre to the side away from the ball.
    state = State::Attack;
    const Vector3 aim{Mathf::Clamp(-0.15f * meetPoint.x, -5.0f, 5.0f), 1.0f, opponentGoal.z};
    // Aerial heights are considered only with at least 25 boost and the ball within 30 m of the
    // opponent's goal line; otherwise the search stops at what a jump can reach.
    const float maxH =
        me.boost >= 25.0f && std::fabs(ballPos.z - opponentGoal.z) < 30.0f ? AerialMax : JumpMax;
    // Replaces the first meet point with one that allows for lining up the shot, so meetTime may
    // now be later than the time compared with the others above.
    i = FindMeet(me, meetTime, meetNeed, true, aim, maxH);
    meetPoint = BallPath::pos[static_cast<size_t>(i)];
    meetVel = BallPath::vel[static_cast<size_t>(i)];
    // Within 10 m of the aim point power matters most; from farther out the last metres are held
    // to 13.
    const float hitSpeed = FlatDistance(meetPoint, aim) < 10.0f ? FullSpeed : 13.0f;
    target = Shoot(aim, hitSpeed, wantSpeed);
    plan = fmt::format("ATTACK: meet the ball in {:.1f} s{}, shoot at the goal", meetTime,
                       meetPoint.y > ReachHeight ? fmt::format(" in the AIR at {:.1f} m", meetPoint.y)
                                                 : std::string());
}

bool BotCarInput::MateGoes(const CarController* bestMate, float mateTime) const {
    if (!bestMate) return false;
    if (state != State::Support) return mateTime + 0.3f < meetTime;
    // Two bot mates both supporting would both hang back: then the plain comparison decides, and on
    // equal times the earlier car in the list goes.
    const BotCarInput* other = bestMate->gameObject().GetComponent<BotCarInput>();
    // The mate's state counts only while its bot is the input really driving the car; the old bot
    // does not keep this state.
    const bool mateSupports =
        other && bestMate->Input() == other && !other->oldBot && other->state == State::Support;
    if (!mateSupports) return mateTime < meetTime + 0.3f;
    if (mateTime != meetTime) return mateTime < meetTime;
    return other->myIndex >= 0 && other->myIndex < myIndex;
}

void BotCarInput::Support(CarController* bestMate, float mateTime, Vector3 ballPos) {
    assert(bestMate);
    state = State::Support;
    const CarController& me = *car;
    const Vector3 myPos = me.BodyPosition();
    Vector3 dir = (ownGoal - ballPos).Flat();
    // A ball almost on top of our goal gives no direction, so the way towards our end is used.
    dir = dir.Magnitude() < 0.1f ? Vector3{0.0f, 0.0f, side} : dir.Normalized();
    Vector3 spot = ballPos + dir * 18.0f;
    spot.x = Mathf::Clamp(spot.x, -24.0f, 24.0f);
    spot.z = Mathf::Clamp(spot.z, -40.0f, 40.0f);
    // Stay at most 10 m inside the opponent's half: with side -1, a spot at z 20 is pulled back to
    // z 10.
    if (spot.z * side < -10.0f) spot.z = -10.0f * side;
    BoostPad* pad = me.boost < 40.0f ? BestPad(spot) : nullptr;
    const float d = FlatDistance(myPos, spot);
    const char* how;
    if (pad) {
        target = pad->transform().Position();
        wantSpeed = FullSpeed;
        how = "back via boost";
    } else if (d < 4.0f) {
        target = ballPos;
        wantSpeed = 0.0f;
        how = "back, facing the ball";
    } else {
        target = Avoid(spot, ballPos);
        wantSpeed = FullSpeed;
        how = "back";
    }
    // Boost may be spent only on a long way back that does not already lead over a pad.
    mayBoost = d >= 4.0f && !pad;
    plan = fmt::format("SUPPORT (2v2): {} goes ({:.1f} s, me {:.1f} s), I stay {}",
                       bestMate->gameObject().Name(), mateTime, meetTime, how);
}

// Walks the forecast in steps of 0.05 s and returns the first point the car can reach by the time
// the ball is there. t is when the ball gets there and need is how long the car takes; both are
// written on each return, also when nothing is reachable. Points above maxH are passed over, so a
// high ball can still be met once it comes down.
int BotCarInput::FindMeet(const CarController& c, float& t, float& need, bool shoot, Vector3 aim,
                          float maxH) {
    const Vector3 pos = c.BodyPosition();
    const Vector3 fwd = c.Forward().Flat().Normalized();
    const Vector3 v = c.Body() ? c.Body()->Velocity() : Vector3::Zero();
    // Only speed along the nose helps; reversing or sliding sideways counts as standing still.
    const float speed = std::max(Vector3::Dot(fwd, v), 0.0f);
    const bool boosting = c.boost > 10.0f;
    const float detourSpeed = std::max(speed, 10.0f);
    const int goalAt = BallPath::goalAt;

    for (int i = 0; i < BallPath::Points; i += 3) {
        // Stop at a predicted goal: that ball cannot be reached any more.
        if (goalAt >= 0 && i >= goalAt) break;
        const Vector3 p = BallPath::pos[static_cast<size_t>(i)];
        if (p.y > maxH) continue;
        t = BallPath::TimeOf(i);
        need = TravelTime(pos, fwd, speed, boosting, p);
        if (shoot) {
            const Vector3 dir = ShotDir(p, BallPath::vel[static_cast<size_t>(i)], aim);
            const Vector3 contact = p - dir * NoseReach;
            const float d = FlatDistance(pos, contact);
            // th lies between the shot and the straight line to the contact point, and an arc
            // meeting the shot direction there is th / sin(th) times that line. With th 1 rad and
            // d 10 m the arc is 11.9 m, which adds about 0.19 s at 10 m/s.
            const float th = AngleRad(dir, (contact - pos).Flat());
            // The arc that arrives along the shot is longer than the straight line to the contact.
            if (th > 1.4f)
                need += SharpTurnPenalty;
            else if (th > 0.01f)
                need += d * (th / std::sin(th) - 1.0f) / detourSpeed;
        }
        // The climb may take longer than the drive, and then it sets the time, with 0.1 s to
        // spare.
        if (p.y > ReachHeight) need = std::max(need, RiseTime(p.y - 1.0f, maxH > JumpMax) + 0.1f);
        if (need <= t) return i;
    }
    // Nothing was reachable. Where t is cut to a point before a goal, need stays above it, so
    // Shoot sees no time to spare and asks for full speed.
    need = 3.0f;
    if (goalAt >= 0) {
        // Nothing reachable before the goal: go for the last point short of it, not one behind the line.
        const int last = std::max(goalAt - 1, 0);
        t = BallPath::TimeOf(last);
        return last;
    }
    t = 3.0f;
    return BallPath::Points - 1;
}

// Time to turn plus time to drive straight, speeding up and then holding top speed. From rest,
// already facing a point 20 m beyond the nose and without boost, it takes 1.5 s and 10.125 m to
// reach 13.5, then 9.875 m more in 0.73 s: about 2.23 s.
float BotCarInput::TravelTime(Vector3 pos, Vector3 fwd, float speed, bool boost, Vector3 p) {
    const Vector3 to = (p - pos).Flat();
    const float d = std::max(to.Magnitude() - NoseReach, 0.0f);
    const float angle = AngleRad(fwd, to);
    const float vi = std::max(std::cos(angle), 0.0f) * speed;
    // Never below the present speed, so a car already faster than the usual top is not reckoned as
    // slowing down.
    const float top = std::max(boost ? 25.0f : 13.5f, vi);
    const float acc = boost ? 20.84942f : 9.0f;
    const float tAcc = std::max((top - vi) / acc, 0.0f);
    const float dAcc = (vi + top) / 2.0f * tAcc;
    // If the distance ends while still speeding up, this solves d = vi * t + acc * t * t / 2 for
    // t.
    const float run = d <= dAcc ? (std::sqrt(2.0f * acc * d + vi * vi) - vi) / acc : tAcc + (d - dAcc) / top;
    // Turning at 2.5 rad/s first.
    return angle / 2.5f + run;
}

// Simulates one jump at 120 steps a second and notes when each quarter metre is first reached.
// Heights the jump does not reach keep Never, which callers recognise as a time over 50.
BotCarInput::RiseTableData BotCarInput::RiseTable(bool boost) {
    RiseTableData table;
    table.fill(Never);
    float height = 0.0f;
    float vz = 3.0f;
    float t = 0.0f;
    bool secondJump = false;
    while (t < 3.0f) {
        // secondJump is set at the end of this same step, so the extra push is given once.
        if (t >= 0.25f && !secondJump) vz += 3.0f;
        if (t < 0.2f)
            vz += 0.0508333f;
        else if (boost && t > 0.3f)
            vz -= 0.0048333f;
        else
            vz -= 0.0708333f;
        height += vz / 120.0f;
        for (int k = 0; k < RiseEntries; ++k)
            if (0.25f * static_cast<float>(k) <= height && table[static_cast<size_t>(k)] > 50.0f)
                table[static_cast<size_t>(k)] = t;
        // Without boost the climb is over when the speed turns downwards; with boost the
        // simulation runs its full 3 s.
        if (!boost && vz < 0.0f) break;
        if (t >= 0.25f) secondJump = true;
        t += 1.0f / 120.0f;
    }
    return table;
}

// Both tables are built once, on the first call, and then shared by the bots.
const BotCarInput::RiseTableData& BotCarInput::Rise(bool boost) {
    static const RiseTableData riseJump = RiseTable(false);
    static const RiseTableData riseBoost = RiseTable(true);
    return boost ? riseBoost : riseJump;
}

// Rounds the height up to the next quarter metre, so the time is not too short: 1.1 m gives 4.4,
// then entry 5, which is 1.25 m. Heights beyond the table use its last entry.
float BotCarInput::RiseTime(float h, bool boost) {
    // Clamped as a float first: a NaN height must not reach the int conversion.
    float k = std::ceil(4.0f * h);
    if (!(k > 0.0f)) k = 0.0f;
    k = std::min(k, static_cast<float>(RiseEntries - 1));
    return Rise(boost)[static_cast<size_t>(k)];
}

Vector3 BotCarInput::ShotDir(Vector3 ballAt, Vector3 ballVel, Vector3 aim) {
    // The direction leans against the ball's motion. For an aim straight along z and a ball
    // drifting 10 m/s towards +x, the sum is (-4, 0, 20), about 11 degrees towards -x.
    const Vector3 a = (aim - ballAt).Flat().Normalized();
    // Subtract part of the ball's own motion so the hit makes up for it.
    const Vector3 w = a * 20.0f - ballVel.Flat() * 0.4f;
    return AlongWalls(ballAt, w.SqrMagnitude() > 0.01f ? w.Normalized() : a, aim);
}

Vector3 BotCarInput::AlongWalls(Vector3 ballAt, Vector3 dir, Vector3 aim) {
    // A contact point inside a wall can never be reached, and a bot that tries stalls the match: a
    // ball against a wall is played along it instead.
    const Vector3 contact = ballAt - dir * NoseReach;
    // Each axis on which the contact point would be too near a wall is dropped, which leaves the
    // part of the shot that runs along that wall. In front of a goal mouth there is no end wall,
    // so z is kept there.
    Vector3 d = dir;
    if (std::fabs(contact.x) > ArenaBounds::HX - CarHalfWidth) d.x = 0.0f;
    if (std::fabs(contact.z) > ArenaBounds::HZ - CarHalfWidth && std::fabs(contact.x) > ArenaBounds::GoalHalf)
        d.z = 0.0f;
    if (d == dir) return dir;
    if (d.SqrMagnitude() < 0.01f) {
        // Square into the wall: toward the aim along it.
        const Vector3 along = std::fabs(dir.x) > std::fabs(dir.z) ? Vector3{0, 0, SignOf(aim.z - ballAt.z)}
                                                                  : Vector3{SignOf(aim.x - ballAt.x), 0, 0};
        return along;
    }
    return d.Normalized();
}

// Returns the point to steer at now and writes the wanted speed. Far off the line it leads round
// behind the ball, at moderate angles it follows an arc that ends along the shot, and close and
// lined up it drives through the ball. It relies on meetPoint, meetVel, meetTime and meetNeed
// being set already.
Vector3 BotCarInput::Shoot(Vector3 aim, float hitSpeed, float& speed) {
    const CarController& me = *car;
    const Vector3 myPos = me.BodyPosition();
    const Vector3 dir = ShotDir(meetPoint, meetVel, aim);
    airShot = dir;
    const Vector3 ballFlat = meetPoint.Flat();
    const Vector3 contact = ballFlat - dir * NoseReach;
    const Vector3 toC = (contact - myPos).Flat();
    const float d = toC.Magnitude();
    // Zero means the car is right behind the ball on the line of the shot; 180 means it is on the
    // far side.
    const float alpha = Vector3::SignedAngle(dir, toC, Vector3::Up());
    const float a = std::fabs(alpha);
    // The cap at 80 degrees keeps the sine well away from zero, which would blow up the arc length
    // as alpha nears 180.
    const float th = std::min(a, 80.0f) * Mathf::Deg2Rad;
    const float pathLength = th > 0.01f ? d * th / std::sin(th) : d;
    const float fwdSpeed = std::max(me.forwardSpeed, 1.0f);
    const bool ballMoving = meetVel.Flat().Magnitude() > 3.0f;

    float slack = meetTime - meetNeed;
    // For a moving ball the arrival at present speed counts too, so a car that is already fast
    // enough is not told to rush.
    if (ballMoving) slack = std::max(slack, meetTime - pathLength / fwdSpeed);
    // With time to spare the car paces itself to arrive with the ball: a 20 m arc and 2 s give 10.
    // Arriving early would spoil the run at it.
    speed = slack <= 0.1f ? FullSpeed : std::max(pathLength / std::max(meetTime, 0.05f), 4.0f);
    if (d < 8.0f) speed = std::min(speed, hitSpeed);

    const Vector3 through = ballFlat + dir * 2.0f;
    if (!ballMoving) {
        if (d < 4.0f && a < 45.0f) return through;
    } else {
        // If the ball will be there before the car, it can drive on through. If the car would be
        // early, it makes for the contact point instead.
        const float arrival = d / fwdSpeed + 0.15f;
        if (d < 4.0f && a < 45.0f && meetTime < arrival) return through;
        if (d < 4.0f && meetTime >= arrival) return contact;
    }
    // The arc has radius d / (2 sin a), and the car must be slow enough to turn that tightly: 10 m
    // at 30 degrees needs a radius of 10 m.
    if (a < 80.0f) {
        // Steer along the arc through the car that arrives at the contact point pointing along dir.
        speed = std::min(speed, SpeedForRadius(d / std::max(2.0f * std::sin(a * Mathf::Deg2Rad), 0.01f)));
        // An arc leaves its chord at the same angle at both ends. The shot lies alpha to one side
        // of the line to the contact, so the heading to take now lies alpha to the other side.
        const Vector3 v = Quaternion::AngleAxis(alpha, Vector3::Up()) * toC;
        const float beta = Vector3::Angle(v, me.Forward().Flat());
        // The farther the nose is off that heading the slower: 22 when aligned, 15.5 at 30
        // degrees, and 9 from 60 degrees on.
        speed = std::min(speed, FullSpeed - 13.0f * Mathf::Clamp01(beta / 60.0f));
        const Vector3 to = myPos + v;
        return {to.x, 0.0f, to.z};
    }
    // Too far round: go round the ball to come at it from behind.
    const Vector3 sideways{dir.z, 0.0f, -dir.x};
    // Goes round on the side the car is already on, so it does not cross in front of the ball;
    // 0.01 settles a tie. The target is 6 m behind the contact point and 4 m to that side.
    const float s = Vector3::Dot(myPos - meetPoint, sideways) + 0.01f >= 0.0f ? 1.0f : -1.0f;
    return contact - dir * 6.0f + sideways * (4.0f * s);
}

// Finds the fastest speed, in steps of 0.5 from 22 down to 4.5, whose turning circle still fits in
// r; if none does, 4 is the floor.
float BotCarInput::SpeedForRadius(float r) {
    for (int k = 0; k <= 35; ++k) {
        const float v = FullSpeed - 0.5f * static_cast<float>(k);
        if (1.0f / GamePhysics::Curvature(v) <= r) return v;
    }
    return 4.0f;
}

bool BotCarInput::KickoffIsMates(const CarController& m, Vector3 pos, Vector3 b) const {
    const float dm = FlatDistance(m.BodyPosition(), b);
    const float dp = FlatDistance(pos, b);
    if (dm < dp - 0.5f) return true;
    if (dp < dm - 0.5f) return false;
    // Within half a metre: a human mate goes; between bots the one earlier in the list.
    if (!m.useBot) return true;
    // Two bots reading the same list compare the same two places, so one goes and the other holds
    // back.
    for (size_t k = 0; k < indexOf.size(); ++k)
        if (indexOf[k].Get() == &m) return myIndex >= 0 && static_cast<int>(k) < myIndex;
    return false;
}

BoostPad* BotCarInput::BestPad(Vector3 goingTo) const {
    if (!car) return nullptr;
    const Vector3 p = car->BodyPosition();
    BoostPad* best = nullptr;
    // Starting at zero means a pad must be worth the trip. With 20 m to the pad and 10 m of
    // detour, a big one scores 6 + 10 - 22 = -6 and is taken, while a small one scores 11 and is
    // refused.
    float bestScore = 0.0f;
    for (const Handle<BoostPad>& h : pads) {
        BoostPad* pad = h.Get();
        if (!pad || !pad->Ready()) continue;
        const Vector3 q = pad->transform().Position();
        const float toPad = FlatDistance(q, p);
        const float detour = toPad + FlatDistance(goingTo, q) - FlatDistance(goingTo, p);
        const float score = 0.3f * toPad + detour - (pad->big ? 22.0f : 5.0f);
        if (score < bestScore) {
            bestScore = score;
            best = pad;
        }
    }
    return best;
}

Vector3 BotCarInput::Home() const {
    return {Mathf::Clamp(0.4f * meetPoint.x, -5.0f, 5.0f), 0.0f, ownGoal.z - 5.0f * side};
}

// Bends the way round the ball, so that driving back does not knock it towards our goal. If the
// ball lies ahead, before the target and within 4 m of the straight line, the answer is a point 5
// m to the side of it; otherwise the target is returned as it is.
Vector3 BotCarInput::Avoid(Vector3 to, Vector3 b) const {
    if (!car) return to;
    const Vector3 p = car->BodyPosition();
    const Vector3 path = (to - p).Flat();
    const float n = path.Magnitude();
    if (n < 0.1f) return to;
    const Vector3 u = path / n;
    const Vector3 rel = (b - p).Flat();
    const float e = Vector3::Dot(rel, u);
    // e is how far along the way the ball is passed: negative is behind the car, more than n is
    // beyond the target.
    if (e < 0.0f || e > n) return to;
    const Vector3 off = rel - u * e;
    const float offLen = off.Magnitude();
    if (offLen > 4.0f) return to;
    // Passes on the side where the line already runs. With the ball right on the line there is no
    // such side, and a fixed one is taken.
    const Vector3 k = off.SqrMagnitude() > 0.01f ? -off / offLen : Vector3{u.z, 0.0f, -u.x};
    const Vector3 r = b.Flat() + k * 5.0f;
    return {r.x, 0.0f, r.z};
}

// ---------------------------------------------------------------------------------------------------
// Execution

CarControls BotCarInput::Read() {
    if (oldBot) {
        if (!car || !rb) return {};
        return old.Read(*this, *car, *rb, StepLength());
    }
    if (!ballRb || !car || !rb || car->Frozen) {
        // So that the first free step plans at once, and a reset mid-flight leaves no air hit running.
        stuckTimer = 0.0f;
        thinkTimer = 0.0f;
        airHit = false;
        return {};
    }
    const float dt = StepLength();
    // Counted before planning, because Think sets it back to zero; TakeOff needs the plan's age to
    // know how much of meetTime is left.
    sinceThought += dt;
    thinkTimer -= dt;
    if (thinkTimer <= 0.0f) {
        thinkTimer = ThinkEvery;
        Think();
    }
    // An air hit comes before the surface test, since in its first moments the car may still be
    // touching the ground.
    if (airHit) return AirHit();
    if (!car->onSurface) return Land();
    // The target is first brought inside the walls and then, for a car inside a goal box, swapped
    // for a point in front of the mouth. Unstick comes last so it can override the driving.
    CarControls c = Unstick(DriveTo(OutOfGoal(InField(target)), wantSpeed, mayBoost));
    // Saying yes also starts the air hit, so the next step goes to AirHit. This step presses jump
    // with the wheels straight.
    if (TakeOff()) {
        c.jump = true;
        c.boost = false;
        c.steer = 0.0f;
    }
    return c;
}

Vector3 BotCarInput::InField(Vector3 to) {
    // Points past a wall (the far end of an arc tangent, a spot behind a wall ball) would have the car
    // push into the wall; the nearest point inside serves instead.
    const float margin = 1.5f;
    // Within the mouth the field reaches on into the goal box; elsewhere it ends 1.5 m short of
    // the end wall.
    const float zMax = std::fabs(to.x) < ArenaBounds::GoalHalf - margin
                           ? ArenaBounds::HZ + ArenaBounds::GoalD - margin
                           : ArenaBounds::HZ - margin;
    return {Mathf::Clamp(to.x, -(ArenaBounds::HX - margin), ArenaBounds::HX - margin), to.y,
            Mathf::Clamp(to.z, -zMax, zMax)};
}

Vector3 BotCarInput::OutOfGoal(Vector3 to) const {
    // Inside a goal box only the mouth leads out: drive to the front of it first.
    const Vector3 p = car->BodyPosition();
    const float line = ArenaBounds::HZ;
    if (std::fabs(p.z) <= line) return to;
    // A target in the same goal, or right at its mouth, can be driven to directly.
    const bool sameGoal = std::fabs(to.z) > line - 1.0f && SignOf(to.z) == SignOf(p.z) &&
                          std::fabs(to.x) < ArenaBounds::GoalHalf - 1.0f;
    if (sameGoal) return to;
    const float half = ArenaBounds::GoalHalf - 2.0f;
    // The way out is 3 m in front of the goal line and at least 2 m inside the posts, so the car
    // does not catch on them.
    return {Mathf::Clamp(to.x, -half, half), 0.0f, SignOf(p.z) * (line - 3.0f)};
}

CarControls BotCarInput::DriveTo(Vector3 to, float speed, bool boostOk) const {
    CarControls c;
    if (!car) return c;
    const CarController& me = *car;
    // Directions are measured in the plane of the surface under the car, so the same steering
    // works on a wall or a slope.
    const Vector3 n = me.surfaceNormal;
    const Vector3 f = Vector3::ProjectOnPlane(me.Forward(), n).Normalized();
    const Vector3 d = Vector3::ProjectOnPlane(to - me.BodyPosition(), n);
    const float angle = Vector3::SignedAngle(f, d, n);
    const float v = me.forwardSpeed;

    if (std::fabs(angle) > 130.0f && d.Magnitude() < 10.0f && v < 3.0f) {
        // Close behind and slow: back up to it.
        c.steer = -Clamp1(Vector3::SignedAngle(-f, d, n) / 18.0f);
        const float s = std::min(speed, 8.0f);
        // In reverse the speed to compare is -v. With s at 8 the car pushes back until 7.5 and
        // brakes above 9.
        c.throttle = s + 1.0f < -v ? 1.0f : (s - 0.5f > -v ? -1.0f : 0.0f);
        return c;
    }
    // Steering is full from 18 degrees off and in proportion below: 9 degrees gives half.
    c.steer = Clamp1(angle / 18.0f);
    const float s = std::fabs(angle) > 90.0f ? std::min(speed, 9.0f) : speed;
    // Between half a metre per second too slow and one too fast a light throttle holds the speed,
    // which keeps the car from switching between gas and brake. For 13 that band is 12.5 to 14.
    c.throttle = v < s - 0.5f ? 1.0f : (v > s + 1.0f ? -1.0f : 0.1f);
    c.handbrake = v > 9.0f && std::fabs(angle) > 80.0f;
    // Boost only when nearly lined up and clearly too slow, so it is not spent on turns or small
    // corrections.
    c.boost = boostOk && me.boost > 0.0f && std::fabs(angle) < 15.0f && v < s - 1.5f;
    return c;
}

CarControls BotCarInput::Unstick(CarControls c) {
    const float dt = StepLength();
    if (reverseTimer > 0.0f) {
        // Backing away: steering is mirrored so the nose swings clear.
        c.throttle = -1.0f;
        c.steer = -c.steer;
        c.boost = false;
        c.handbrake = false;
        reverseTimer -= dt;
        return c;
    }
    const float moving = rb ? rb->Velocity().Magnitude() : 0.0f;
    // Full throttle for over 1 s at under 1 m/s means the car is wedged, and 0.8 s of reversing
    // follows. One step of real movement or less throttle starts the count again.
    if (c.throttle > 0.5f && moving < 1.0f) {
        stuckTimer += dt;
        if (stuckTimer > 1.0f) {
            stuckTimer = 0.0f;
            reverseTimer = 0.8f;
        }
    } else {
        stuckTimer = 0.0f;
    }
    return c;
}

// Decides whether this is the moment to jump for a high ball and, if so, sets up the state AirHit
// runs on. It has to be asked on each driving step, since the moment lasts just 0.1 s.
bool BotCarInput::TakeOff() {
    if (!car || !rb) return false;
    const CarController& me = *car;
    if (meetPoint.y <= ReachHeight || state == State::Kickoff || state == State::Boost ||
        me.surfaceNormal.y < 0.9f)
        return false;
    // meetTime was right when the plan was made; the time since then has to come off.
    const float left = meetTime - sinceThought;
    const float h = meetPoint.y - 1.0f;
    // Boost is used only where a plain jump would be too slow and at least 15 is in the tank.
    const bool boost = me.boost >= 15.0f && RiseTime(h, false) > left - 0.02f;
    const float rise = RiseTime(h, boost);
    // The climb must match the time left to within 0.05 s. A meet time of about 3 s is what the
    // search gives when it found nothing, so it is no reason to jump.
    if (meetTime >= 2.99f || rise > 50.0f || left < 0.1f || left > rise + 0.05f || left < rise - 0.05f)
        return false;
    const Vector3 miss =
        ((meetPoint - airShot * NoseReach) - (rb->Position() + rb->Velocity() * left)).Flat();
    // miss is how far the car would drift past the contact point on its present velocity. A jump
    // cannot correct more than 2 m; with boost the allowance grows with flight time, to 4.475 m
    // for 1 s.
    if (miss.Magnitude() > (boost ? 2.475f * left * left + 2.0f : 2.0f)) return false;

    airTouched = false;
    airHit = true;
    airElapsed = 0.0f;
    airBoostOk = boost;
    // The second jump is added when the climb is more than 2 m.
    airDouble = h > 2.0f;
    airLeft = left;
    plan = fmt::format("UP: {} to the ball at {:.1f} m in {:.2f} s", boost ? "aerial" : "jump shot",
                       meetPoint.y, left);
    return true;
}

CarControls BotCarInput::AirHit() {
    BallPath::Update(ballRb.Get());
    const float dt = StepLength();
    airElapsed += dt;
    airLeft -= dt;
    const float e = airElapsed;
    const float left = airLeft;
    const Vector3 pos = rb->Position();
    const float toBall = ballRb ? (ballRb->Position() - pos).Magnitude() : 1e9f;
    if (toBall < 2.4f) airTouched = true;
    // The hit ends half a second after it was due, on touching a surface again, or once the ball
    // was near and has moved off. The 0.3 s allowance keeps the take-off itself from counting as a
    // landing.
    if (left < -0.5f || (car->onSurface && e > 0.3f) || (airTouched && toBall > 3.0f)) {
        airHit = false;
        return Land();
    }

    CarControls c;
    // Jump is held for 0.2 s and let go; the gap before 0.25 s makes the next press a new one for
    // the double jump.
    c.jump = e < 0.2f || (e > 0.25f && e < 0.3f && airDouble);
    if (e < 0.3f) return c;

    // The path was refreshed for this step, so the time left leads straight to the place where the
    // ball will be.
    const Vector3 b = BallPath::pos[static_cast<size_t>(PathIndex(std::max(left, 0.0f)))];
    const Vector3 aimPoint = b - airShot * 1.2f;
    const float T = std::max(left, 0.05f);
    // Where to push so that, with gravity, the car arrives at the aim point in time.
    const Vector3 need = aimPoint - pos - rb->Velocity() * T - Physics::Gravity() * (0.5f * T * T);
    const bool far = need.Magnitude() > 0.5f;
    // When coasting nearly suffices, need is too short to give a steady direction, so the nose
    // points at the aim point instead.
    const Vector3 dir = far ? need.Normalized() : (aimPoint - pos).Normalized();
    PointNose(c, dir);
    c.boost = airBoostOk && far && Vector3::Angle(car->Forward(), dir) < 30.0f;
    return c;
}

CarControls BotCarInput::Land() {
    CarControls c;
    c.throttle = 1.0f;
    const Vector3 v = rb->Velocity();
    const Vector3 flatV = v.Flat();
    Vector3 dir;
    // Lands with the nose along the direction of travel, so the wheels roll on. When slow, it
    // turns towards the target, or keeps its heading if it is already above it.
    if (flatV.Magnitude() > 2.0f) {
        dir = flatV.Normalized();
    } else {
        const Vector3 toTarget = (target - rb->Position()).Flat();
        dir = toTarget.Magnitude() < 0.1f ? car->Forward().Flat().Normalized() : toTarget.Normalized();
    }
    PointNose(c, dir);
    // Lying on its side or roof and slow: keep tapping jump.
    if (v.Magnitude() < 3.0f && Vector3::Dot(car->Up(), Vector3::Up()) < 0.6f) {
        // The flag flips on each step spent like this, so jump alternates between pressed and
        // released.
        jumpPress = !jumpPress;
        c.jump = jumpPress;
    }
    return c;
}

// Turns the car in the air towards dir while keeping its roof up. The wanted direction, the
// world's up and the spin are brought into the car's own axes; each control is three times the
// angle still to go, less a damping share of the spin so that it does not swing past.
void BotCarInput::PointNose(CarControls& c, Vector3 dir) const {
    if (!car || !rb) return;
    const Vector3 l = car->ToBody(dir);
    const Vector3 u = car->ToBody(Vector3::Up());
    const Vector3 w = car->ToBody(rb->AngularVelocity());
    c.pitch = Clamp1(-3.0f * std::atan2(l.y, l.z) - 0.4f * w.x);
    // A direction 0.2 rad off to +x gives 0.6 with no spin, and the control is full from a third
    // of a radian.
    c.steer = Clamp1(3.0f * std::atan2(l.x, l.z) - 0.4f * w.y);
    c.roll = Clamp1(3.0f * std::atan2(u.x, u.y) + 0.4f * w.z);
}
