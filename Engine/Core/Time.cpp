/*
 * Puts the clocks and settings back to their initial values in the header; change both together.
 */
#include "Engine/Core/Time.h"

void Time::Reset() {
    timeScale = 1.0f;
    fixedDeltaTime = 1.0f / 120.0f;
    maximumDeltaTime = 1.0f / 3.0f;
    deltaTime = unscaledDeltaTime = time = unscaledTime = 0.0f;
    timeAsDouble = unscaledTimeAsDouble = fixedTimeAsDouble = realtimeSinceStartup = 0.0;
    frameCount = 0;
    inFixedTimeStep = false;
}
