/*
 * Gives the time of the current step from the clock that drives it, and resets the clock's
 * statics.
 */
#include "Runtime/Match/Sim.h"

#include "Engine/Core/Time.h"

double Sim::Now() {
    if (External) return static_cast<double>(Tick) * static_cast<double>(Dt);
    return Time::fixedTimeAsDouble;
}

void Sim::ResetStatics() {
    External = false;
    Replaying = false;
    Tick = 0;
    Authority = true;
}
