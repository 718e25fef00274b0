/*
 * Runs the match rules as a state machine that fixed steps drive from countdown to play, through
 * the pause after a goal, and on to the next kickoff, overtime or the end. Awake builds the teams
 * and the SimWorld, Start picks the opening state, and Goal cuts in when a trigger reports the
 * ball. Save and Load copy the rules' state so that steps can be run again, and Say stays quiet
 * during such a replay. Cars keep fixed slots: 0 and 1 are the original pair, 2 and 3 their bot
 * mates.
 */
#include "Runtime/Match/MatchManager.h"

#include "Engine/Core/Application.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Time.h"
#include "Engine/Physics/Physics.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/Render/DebugText.h"
#include "Runtime/Match/BallController.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/Cosmetics.h"
#include "Runtime/Match/GameEvents.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GamePhysics.h"
#include "Runtime/Match/GameSettings.h"
#include "Runtime/Match/GameTime.h"
#include "Runtime/Match/GoalBlast.h"
#include "Runtime/Match/PerfMode.h"
#include "Runtime/Match/Sim.h"
#include "Runtime/Match/SimWorld.h"

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {
constexpr int PhysicsIterations = 12;
constexpr int PhysicsVelocityIterations = 4;
// Seconds; replaces goalPauseSeconds while freePlay is set.
constexpr float FreePlayGoalPause = 2.5f;

// The debug overlay, in screen pixels from the top-left: the score line, then one row per line below.
constexpr ScreenRect OverlayTitle{20, 14, 900, 40};
constexpr int OverlayTitleFont = 22;
constexpr float OverlayRowsTop = 50;
constexpr float OverlayRowStep = 22;
constexpr ScreenRect OverlayRowSize{20, 0, 900, 24};
constexpr int OverlayRowFont = 16;
} // namespace

// ---------------------------------------------------------------------------------------------------
// Creation and start

MatchManager::MatchManager() = default;
MatchManager::~MatchManager() = default;

// The order matters: the mates must exist before looks are applied and before the blast gets its
// car list, and the SimWorld is built last, over the finished teams.
void MatchManager::Awake() {
    if (BackdropLoading && BackdropLoading()) {
        // A match loaded as a backdrop gets no teams and no world; this flag makes Start,
        // FixedUpdate and Update return at once, so its rules never run.
        stripped = true;
        if (StripBackdrop) StripBackdrop(gameObject().GetScene());
        return;
    }
    if (ShowHudAtStart) showHud = true;
    GameTime::SetSlow(1.0f);
    if (!gameObject().GetComponent<GoalBlast>()) gameObject().AddComponent<GoalBlast>();
    Physics::SetGravity({0.0f, -GamePhysics::Gravity, 0.0f});
    Physics::SetSolverIterations(PhysicsIterations);
    Physics::SetSolverVelocityIterations(PhysicsVelocityIterations);
    const int fps = GameSettings::D().targetFps;
    Application::targetFrameRate = PerfMode::Lite ? std::min(fps, PerfMode::LiteFpsCap) : fps;
    MakeTeams(GameFlow::TeamSize);
    ApplyLoadout();
    if (GoalBlast* blast = gameObject().GetComponent<GoalBlast>()) blast->SetCars(Cars());
    world = std::make_unique<SimWorld>(*this);
    world->TakeFixedSteps();
}

void MatchManager::Start() {
    if (stripped) return;
    // These hooks run before the first kickoff, so whatever they create is there when NewMatch
    // raises its events.
    for (const auto& ensure : EnsureAtStart)
        if (ensure) ensure();
    PerfProbe::Ensure();
    if (GameFlow::LabRunning && GameFlow::LabRunning())
        KickoffAt(0);
    else if (GameFlow::Next != GameFlow::Mode::FreePlay)
        NewMatch();
    else
        StartFreePlayMode();
}

// Needs exactly the two original cars and the clone hook, otherwise the match stays 1v1. The mates
// are appended in the order of their originals, which gives slots 2 and 3 the teams of slots 0 and
// 1.
void MatchManager::MakeTeams(int size) {
    if (size < 2 || cars.size() != 2 || !cars[0] || !cars[1] || !CloneCar) return;
    const std::array<const char*, 2> names = {"Car_Blue2", "Car_Orange2"};
    for (size_t i = 0; i < 2; ++i) {
        CarController* clone = CloneCar(*cars[i], names[i]);
        if (!clone) continue;
        clone->useBot = true;
        // The mate is a bot: its player input must never be taken for the player's car.
        for (CarInputComponent* in : clone->gameObject().GetComponents<CarInputComponent>())
            if (!in->IsBot()) in->SetEnabled(false);
        clone->SelectInput();
        cars.emplace_back(clone);
    }
    Log::Info("MATCH 2v2: 4 cars (the player + a bot mate vs 2 bots)");
}

void MatchManager::ApplyLoadout() {
    const std::string player = GameSettings::D().carId;
    for (size_t i = 0; i < cars.size(); ++i)
        if (CarController* car = cars[i].Get(); car && ApplyCarLook)
            ApplyCarLook(*car, LoadoutCar(static_cast<int>(i), player));
    if (ball && ApplyBallLook) ApplyBallLook(*ball, GameSettings::D().ballId);
}

// Gives each slot a look: 0 the player's car, 1 the bot car matched to it, 2 the first id that is
// neither of those. Slot 3 falls through to the player's car, so in 2v2 the second opponent wears
// the same look as slot 0.
std::string MatchManager::LoadoutCar(int index, const std::string& player) {
    const std::string bot = Cosmetics::BotCarFor(player);
    if (index == 1) return bot;
    if (index == 2) {
        for (const std::string& id : Cosmetics::CarIds)
            if (id != player && id != bot) return id;
        // With fewer than three distinct ids there is no third look, so the mate shares the bot's.
        return bot;
    }
    return player;
}

// ---------------------------------------------------------------------------------------------------
// Queries

std::vector<CarController*> MatchManager::Cars() const {
    // Dead handles are left out, so a position in this list can differ from the slot in `cars`;
    // code that depends on the slot indexes `cars` directly.
    std::vector<CarController*> out;
    for (const auto& c : cars)
        if (c) out.push_back(c.Get());
    return out;
}

int MatchManager::TeamSize() const {
    return cars.size() < 4 ? 1 : 2;
}

bool MatchManager::HasPlayer() const {
    for (CarController* c : Cars())
        if (!c->useBot) return true;
    return false;
}

std::string MatchManager::LocalTeam() const {
    if (Online() && OnlineLocalTeam) {
        const std::string t = OnlineLocalTeam();
        if (!t.empty()) return t;
    }
    for (CarController* c : Cars())
        if (!c->useBot) return c->team;
    return "Blue";
}

// Minutes are not padded, seconds are: 75 gives "1:15" and 5 gives "0:05".
std::string MatchManager::Clock(int seconds) {
    return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

// The countdown rounds up, so 0.2 s left still reads "0:01" and "0:00" appears only when time is
// out. Overtime counts up and rounds down: 59.9 s reads "+0:59".
std::string MatchManager::ClockText() const {
    if (overtime) return "+" + Clock(static_cast<int>(std::floor(overtimeTime)));
    return Clock(static_cast<int>(std::ceil(timeLeft)));
}

bool MatchManager::Online() {
    return OnlineActive && OnlineActive();
}

// True when something else drives the steps and this device has no authority. The rules still
// advance then, but overtime, the end and the wait for the floor are not announced from here.
bool MatchManager::Unconfirmed() {
    return Sim::External && !Sim::Authority;
}

Quaternion MatchManager::Face(Vector3 dir) {
    const Vector3 flat = dir.Flat();
    // A direction with no horizontal part has no heading to look along, so the car gets the
    // identity rotation.
    if (flat.Magnitude() < 1e-5f) return Quaternion::Identity();
    return Quaternion::LookRotation(flat, Vector3::Up());
}

// Wraps any integer into the list, negatives too, since % keeps the sign in C++: with 5 angles, -1
// % 5 is -1, plus 5 is 4, so spot -1 is the last one.
int MatchManager::SpotIndex(int spot) const {
    const int n = static_cast<int>(kickoffAngles.size());
    if (n == 0) return 0;
    return ((spot % n) + n) % n;
}

float MatchManager::SpotAngle(int spot) const {
    return kickoffAngles.empty() ? 0.0f : kickoffAngles[static_cast<size_t>(SpotIndex(spot))];
}

// ---------------------------------------------------------------------------------------------------
// Commands

void MatchManager::Say(const std::string& line) {
    // Set even in a replay, because the overlay shows it; the log line and the Announce event are
    // skipped there so that they don't come twice.
    banner = line;
    if (Sim::Replaying) return;
    Log::Info("MATCH " + line);
    Announce.Raise(line);
}

void MatchManager::NewMatch() {
    // Wakes the other cars before the kickoff places them.
    if (solo) SetSolo(false);
    winner.clear();
    freePlay = false;
    blueScore = orangeScore = 0;
    timeLeft = matchSeconds;
    overtime = false;
    overtimeTime = 0.0f;
    // StartKickoff adds one before it uses the index, so the first kickoff takes spot 0.
    kickoffIndex = -1;
    Say("NEW MATCH " + Clock(static_cast<int>(std::ceil(matchSeconds))));
    GameEvents::RaiseNewMatch();
    StartKickoff();
}

void MatchManager::Restart() {
    if (solo)
        KickoffAt(0);
    else
        NewMatch();
}

// Moves on to the next spot, wrapping after the last, and holds the cars until StepCountdown frees
// them. Scores and clock are left alone, so it serves both a new match and a restart after a goal.
void MatchManager::StartKickoff() {
    kickoffIndex = SpotIndex(kickoffIndex + 1);
    PlaceForKickoff(SpotAngle(kickoffIndex));
    SetFrozen(true);
    phase = Phase::Countdown;
    waitingForFloor = false;
    phaseTimer = countdownSeconds;
    // Neither value can equal a count or second that is due, so the first one after the kickoff is
    // always noticed as a change.
    lastCount = 0;
    lastSecond = -1;
}

// Turns the whole line-up around the ball's kickoff spot by `angle` degrees, so both sides keep
// the same distance and view of the ball. Only positions are set here; phase and car freezing
// belong to the callers.
void MatchManager::PlaceForKickoff(float angle) {
    Vector3 spot;
    if (BallController* b = ball.Get()) {
        // The ball may still be held from End or ShowRoom.
        b->Freeze(false);
        b->ResetBall();
        spot = {b->kickoffPosition.x, 0.0f, b->kickoffPosition.z};
    }
    const Quaternion r = Quaternion::AngleAxis(angle, Vector3::Up());
    for (size_t i = 0; i < 2 && i < cars.size(); ++i)
        if (CarController* car = cars[i].Get())
            car->ResetTo(spot + r * (kickoffPos[i] - spot), r * kickoffRot[i]);
    if (cars.size() < 4) return;
    Vector3 d = (kickoffPos[0] - spot).Flat();
    // Near zero degrees the mate lines up straight behind the first car, 1.65 times as far out: 20
    // m becomes 33 m. At other angles it takes the mirrored spot, so with the first car turned by
    // 30 degrees the mate stands at -30.
    d = std::fabs(angle) < 1.0f ? d * 1.65f : Quaternion::AngleAxis(-angle, Vector3::Up()) * d;
    const float height = kickoffPos[0].y;
    if (CarController* mate = cars[2].Get())
        mate->ResetTo(Vector3{spot.x + d.x, height, spot.z + d.z}, Face(-d));
    // The rival stands opposite the mate through the ball's spot, and both face inwards, which
    // keeps the kickoff fair.
    if (CarController* rival = cars[3].Get())
        rival->ResetTo(Vector3{spot.x - d.x, height, spot.z - d.z}, Face(d));
}

// Places everything for play without a countdown: FreePlay frees the cars and the ball, and the
// score is kept.
void MatchManager::KickoffAt(int spot) {
    FreePlay();
    kickoffIndex = SpotIndex(spot);
    PlaceForKickoff(SpotAngle(kickoffIndex));
}

void MatchManager::StartFreePlayMode() {
    SetSolo(true);
    KickoffAt(0);
}

void MatchManager::FreePlay() {
    phase = Phase::FreePlay;
    freePlay = true;
    overtime = false;
    winner.clear();
    SetFrozen(false);
    if (ball) ball->Freeze(false);
}

// Slot 0 is the car that stays active; every later slot is switched off or on.
void MatchManager::SetSolo(bool on) {
    solo = on;
    for (size_t i = 1; i < cars.size(); ++i)
        if (CarController* car = cars[i].Get()) car->gameObject().SetActive(!on);
}

// Shows the kickoff line-up at rest. It uses the FreePlay phase, in which Step does nothing, so no
// timer can start play from here.
void MatchManager::ShowRoom() {
    if (solo) SetSolo(false);
    winner.clear();
    freePlay = true;
    phase = Phase::FreePlay;
    overtime = false;
    blueScore = orangeScore = 0;
    overtimeTime = 0.0f;
    timeLeft = matchSeconds;
    kickoffIndex = 0;
    PlaceForKickoff(SpotAngle(0));
    SetFrozen(true);
    // Must follow PlaceForKickoff, which releases the ball.
    if (ball) ball->Freeze(true);
    Say("ROOM");
}

void MatchManager::SetFrozen(bool on) {
    for (CarController* car : Cars())
        car->SetFrozen(on);
}

void MatchManager::Goal(const std::string& scoredOnTeam) {
    // The trigger keeps reporting while the ball stays in the box; the phase set below makes every
    // report after the first return here, so a goal counts once.
    if (phase != Phase::FreePlay && phase != Phase::Playing) return;
    // The point goes to the other side: "Blue" as the team scored on credits Orange, and any other
    // name credits Blue.
    const std::string scorer = scoredOnTeam == "Blue" ? "Orange" : "Blue";
    (scorer == "Blue" ? blueScore : orangeScore) += 1;
    phase = Phase::GoalScored;
    phaseTimer = freePlay ? FreePlayGoalPause : goalPauseSeconds;
    Say(fmt::format("GOAL {}  {}-{}  ({})", scorer, blueScore, orangeScore, ClockText()));
    const Vector3 at = ball ? ball->Body()->Position() : Vector3::Zero();
    if (GoalBlast* blast = gameObject().GetComponent<GoalBlast>()) blast->Begin(at);
    GameEvents::RaiseGoal(scorer, at);
}

// Decides what follows the pause. With time left play resumes; at 0:00, reached while the ball was
// still in the air, 2-2 goes to overtime and 2-1 ends. In overtime a goal always breaks the tie,
// so it ends the match.
void MatchManager::AfterGoal() {
    if (freePlay)
        KickoffAt(0);
    else if (!overtime && timeLeft > 0.0f)
        StartKickoff();
    else if (!overtime && blueScore == orangeScore)
        StartOvertime();
    else
        End();
}

void MatchManager::StartOvertime() {
    overtimeTime = 0.0f;
    // Set before the announcement and the kickoff, because from here on ClockText and StepPlaying
    // use the overtime clock.
    overtime = true;
    if (!Unconfirmed()) TellOvertime();
    StartKickoff();
}

void MatchManager::TellOvertime() {
    Say(fmt::format("OVERTIME  {}-{}: next goal wins", blueScore, orangeScore));
    GameEvents::RaiseOvertime();
}

void MatchManager::End() {
    // Stops builds with asserts enabled; in the others the branch below keeps the match going.
    assert(blueScore != orangeScore && "a match never ends on a tie");
    if (blueScore == orangeScore) {
        // Never crown anyone on a tie: play on in overtime.
        Log::Error("MATCH an end was asked for on a tied score: overtime instead");
        StartOvertime();
        return;
    }
    winner = blueScore > orangeScore ? "Blue" : "Orange";
    phase = Phase::Ended;
    phaseTimer = Online() ? OnlineRestartSeconds : restartSeconds;
    SetFrozen(true);
    if (ball) ball->Freeze(true);
    if (!Unconfirmed()) TellEnd();
}

// Reads the winner that End has set, and gives for example "END  Blue wins 3-2 in overtime +1:04".
void MatchManager::TellEnd() {
    Say(fmt::format("END  {} wins {}-{}{}", winner, blueScore, orangeScore,
                    overtime ? " in overtime " + ClockText() : std::string()));
    GameEvents::RaiseMatchEnd(winner);
}

// ---------------------------------------------------------------------------------------------------
// The step

void MatchManager::FixedUpdate() {
    // With Sim::External set the steps come from elsewhere, and stepping here too would run the
    // clocks twice.
    if (stripped || Sim::External) return;
    if (world)
        world->Step(Time::fixedDeltaTime);
    else
        Step(Time::fixedDeltaTime);
}

// Advances the rules by dt seconds. Each phase has its own timer use, and FreePlay has none: only
// a goal or a command leaves it.
void MatchManager::Step(float dt) {
    switch (phase) {
    case Phase::FreePlay:
        break;
    case Phase::Countdown:
        StepCountdown(dt);
        break;
    case Phase::Playing:
        StepPlaying(dt);
        break;
    case Phase::GoalScored:
        phaseTimer -= dt;
        if (phaseTimer <= 0.0f) AfterGoal();
        break;
    case Phase::Ended:
        phaseTimer -= dt;
        if (phaseTimer > 0.0f) break;
        if (Online()) {
            // Only the device with authority asks for the room, and not while steps are being
            // replayed.
            if (Sim::Authority && !Sim::Replaying && RequestRoom) RequestRoom();
        } else if (!HasPlayer()) {
            NewMatch();
        }
        break;
    }
}

void MatchManager::StepCountdown(float dt) {
    phaseTimer -= dt;
    const int n = static_cast<int>(std::ceil(phaseTimer));
    // Announces each whole number once: from 3 s, the first step leaves 2.98 and says "3", and "2"
    // comes when the timer reaches 2.0. Zero is excluded because "GO" stands for it.
    if (n > 0 && n != lastCount) {
        lastCount = n;
        Say(std::to_string(n));
        GameEvents::RaiseCountdown(n);
    }
    if (phaseTimer > 0.0f) return;
    SetFrozen(false);
    phase = Phase::Playing;
    Say("GO");
    GameEvents::RaiseCountdown(0);
}

// Overtime has no limit, so there only a goal ends play. In normal time the clock stops at zero,
// and the match then waits for the ball to touch the floor.
void MatchManager::StepPlaying(float dt) {
    if (overtime) {
        overtimeTime += dt;
        return;
    }
    timeLeft = std::max(0.0f, timeLeft - dt);
    const int s = static_cast<int>(std::ceil(timeLeft));
    // Several steps fall within one displayed second; comparing with the last one keeps a time
    // call from repeating on each of them.
    if (s != lastSecond) {
        lastSecond = s;
        if (s == 60 || s == 30 || s == 10) Say(Clock(s) + " left");
    }
    if (timeLeft > 0.0f) return;
    // Without a ball there is nothing to wait for, so the match is decided at once.
    if (!ball || ball->OnFloor()) {
        if (blueScore == orangeScore)
            StartOvertime();
        else
            End();
    } else if (!waitingForFloor) {
        // Lets the notice through once; the next kickoff clears it.
        waitingForFloor = true;
        if (!Unconfirmed()) Say("0:00, ball in the air: waiting for it to touch the floor");
    }
}

// ---------------------------------------------------------------------------------------------------
// State and the debug keys

MatchManager::State MatchManager::Save() const {
    // The values are listed by position, so their order must match the fields of State; a new
    // field also needs a line in Load.
    return {phase,     timeLeft,    overtimeTime, phaseTimer, overtime,   freePlay, waitingForFloor,
            blueScore, orangeScore, kickoffIndex, lastCount,  lastSecond, winner};
}

// Restores the rules' values only: no event is raised, no car or ball is frozen or moved, and solo
// and the banner stay as they are.
void MatchManager::Load(const State& s) {
    phase = s.phase;
    timeLeft = s.timeLeft;
    overtimeTime = s.overtimeTime;
    phaseTimer = s.phaseTimer;
    overtime = s.overtime;
    freePlay = s.freePlay;
    waitingForFloor = s.waitingForFloor;
    blueScore = s.blue;
    orangeScore = s.orange;
    kickoffIndex = s.kickoffIndex;
    lastCount = s.lastCount;
    lastSecond = s.lastSecond;
    winner = s.winner;
}

void MatchManager::Update() {
    if (stripped) return;
    ReadDebugKeys();
    if (showHud) QueueOverlay();
}

void MatchManager::ReadDebugKeys() {
    // Debug keys restart or show the overlay in offline play only: online they would fork the match.
    if (Online() || Sim::External || !KeyPressed) return;
    if (KeyPressed('r')) {
        if (freePlay)
            KickoffAt(0);
        else
            NewMatch();
    }
    if (KeyPressed('h')) showHud = !showHud;
}

void MatchManager::QueueOverlay() const {
    const std::vector<std::string> lines = OverlayLines();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i == 0) {
            DebugText::Draw(OverlayTitle, lines[i], OverlayTitleFont, true);
            continue;
        }
        ScreenRect row = OverlayRowSize;
        row.y = OverlayRowsTop + OverlayRowStep * static_cast<float>(i - 1);
        DebugText::Draw(row, lines[i], OverlayRowFont);
    }
}

std::vector<std::string> MatchManager::OverlayLines() const {
    std::vector<std::string> lines;
    // Indexed by the value of Phase, so the names must keep the order of that enum.
    static const char* phaseNames[] = {"FreePlay", "Countdown", "Playing", "GoalScored", "Ended"};
    lines.push_back(fmt::format("BLUE {}  -  {} ORANGE   {}  {}   {}", blueScore, orangeScore, ClockText(),
                                phaseNames[static_cast<int>(phase)], banner));
    for (CarController* c : Cars()) {
        const float speed = c->Body()->Velocity().Magnitude();
        lines.push_back(fmt::format("{}: speed {:.1f} m/s  boost {:.0f}  wheels {}/4  {}{}", c->team, speed,
                                    c->boost, c->wheelsOnGround, c->onSurface ? "ground" : "AIR",
                                    c->Boosting ? "  BOOST" : ""));
    }
    if (BallController* b = ball.Get())
        lines.push_back(
            fmt::format("ball {:.1f} m/s  height {:.1f} m  last hit {:.1f} m/s   [R] kickoff  [C] ball cam  "
                        "[H] hud",
                        b->Body()->Velocity().Magnitude(), b->Body()->Position().y, b->lastHitSpeed));
    return lines;
}
