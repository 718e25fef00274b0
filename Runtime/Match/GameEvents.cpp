/*
 * Gates each match event on Sim::Replaying, read at the moment of the call. A suppressed event is
 * dropped, not queued, so subscribers don't hear of it later. Code that calls Raise on the public
 * events directly bypasses this check.
 */
#include "Runtime/Match/GameEvents.h"

#include "Runtime/Match/Sim.h"

void GameEvents::RaiseJumped(CarController* c, int kind) {
    if (!Sim::Replaying) Jumped.Raise(c, kind);
}
void GameEvents::RaiseBallHit(CarController* c, Vector3 at, float speed) {
    if (!Sim::Replaying) BallHit.Raise(c, at, speed);
}
void GameEvents::RaisePadTaken(BoostPad* p, CarController* c) {
    if (!Sim::Replaying) PadTaken.Raise(p, c);
}
void GameEvents::RaisePadReady(BoostPad* p) {
    if (!Sim::Replaying) PadReady.Raise(p);
}
void GameEvents::RaiseCountdown(int n) {
    if (!Sim::Replaying) Countdown.Raise(n);
}
void GameEvents::RaiseGoal(const std::string& team, Vector3 at) {
    if (!Sim::Replaying) Goal.Raise(team, at);
}
void GameEvents::RaiseOvertime() {
    if (!Sim::Replaying) Overtime.Raise();
}
void GameEvents::RaiseMatchEnd(const std::string& winner) {
    if (!Sim::Replaying) MatchEnd.Raise(winner);
}
void GameEvents::RaiseNewMatch() {
    if (!Sim::Replaying) NewMatch.Raise();
}
// Raises only this event; CarController::Bumped, which carries the same argument types, is
// separate.
void GameEvents::RaiseBump(CarController* a, CarController* v, bool demo) {
    if (!Sim::Replaying) Bump.Raise(a, v, demo);
}
