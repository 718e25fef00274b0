/*
 * Keeps the clock inputs in static state and recomputes both engine values from them after each
 * accepted change, so the order of calls does not matter.
 */
#include "Runtime/Match/GameTime.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Core/Time.h"
#include "Runtime/Match/GamePhysics.h"

#include <cmath>

void GameTime::Hold(const std::string& who, bool on) {
    // Names form a set: holding twice under one name still needs only one release, while another
    // name's hold keeps the game paused.
    if (on)
        holds.insert(who);
    else
        holds.erase(who);
    Apply();
}

bool GameTime::HeldBy(const std::string& who) {
    return holds.count(who) > 0;
}

void GameTime::ReleaseAll() {
    holds.clear();
    Apply();
}

namespace {
/// A NaN would pass the clamp and stop every fixed step; refused instead.
bool Finite(const char* what, float value) {
    if (std::isfinite(value)) return true;
    Log::Warningf("TIME {} {} refused: not a finite number", what, value);
    return false;
}
} // namespace

void GameTime::SetSlow(float value) {
    if (!Finite("slow motion", value)) return;
    slow = Mathf::Clamp(value, 0.05f, 1.0f);
    Apply();
}

void GameTime::SetNudge(float value) {
    if (!Finite("clock nudge", value)) return;
    nudge = Mathf::Clamp(value, 0.9f, 1.1f);
    Apply();
}

void GameTime::Apply() {
    // The nudge changes only the scale, not the step length. At slow 1, a nudge of 1.1 therefore
    // runs 132 steps per real second.
    Time::timeScale = Paused() ? 0.0f : slow * nudge;
    Time::fixedDeltaTime = slow / GamePhysics::FixedHz;
}

void GameTime::ResetStatics() {
    holds.clear();
    slow = 1.0f;
    nudge = 1.0f;
}
