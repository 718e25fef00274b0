/*
 * Restores the shared ambient and fog values from literals that repeat the header's initialisers;
 * change both together.
 */
#include "Engine/Render/Light.h"

void SceneLighting::Reset() {
    ambientSky = {0.45f, 0.5f, 0.6f, 1.0f};
    ambientGround = {0.2f, 0.2f, 0.22f, 1.0f};
    fog = false;
    fogColor = {0.5f, 0.55f, 0.6f, 1.0f};
    fogStart = 60.0f;
    fogEnd = 250.0f;
}
