#pragma once
#include "Engine/Core/Vector3.h"

class Scene;

/// The "Lobby" scene: the stage camera, the turntable (a plinth whose glowing "Ring" rim does not count
/// as its top), the display the shown model stands on (beside the turntable, not under it, since both
/// turn), the "Key Light", and the object "LOBBY" with the lobby menu. The arena comes in behind it as
/// the backdrop, with the turntable on its centre spot.
class LobbyScene {
public:
    static constexpr const char* Name = "Lobby";
    /// the turntable's plinth (m)
    static constexpr float TableRadius = 1.35f;
    static constexpr float TableHeight = 0.12f;

    static void Build(Scene& scene);
};
