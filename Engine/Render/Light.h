#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Render/Color.h"

/// A directional light shining along its object's forward axis. The scene renderer uses the first active one.
class Light : public Component {
public:
    Color color = Color::White();
    float intensity = 1.0f;
};

/// Scene-wide lighting that is not a light: hemisphere ambient and distance fog. (The pipeline's cost
/// settings are RenderSettings.)
struct SceneLighting {
    static inline Color ambientSky{0.45f, 0.5f, 0.6f, 1.0f};
    static inline Color ambientGround{0.2f, 0.2f, 0.22f, 1.0f};
    static inline bool fog = false;
    static inline Color fogColor{0.5f, 0.55f, 0.6f, 1.0f};
    /// Linear fog from start to end, metres from the camera.
    static inline float fogStart = 60.0f;
    static inline float fogEnd = 250.0f;
    /// Back to the defaults above (tests, scene changes).
    static void Reset();
};
