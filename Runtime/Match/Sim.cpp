#include "Runtime/Match/Sim.h"

#include "Engine/Core/Time.h"

float Sim::Now() {
    if (External) return static_cast<float>(Tick) * Dt;
    return static_cast<float>(Time::fixedTimeAsDouble);
}

void Sim::ResetStatics() {
    External = false;
    Replaying = false;
    Tick = 0;
    Authority = true;
}
