#pragma once
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Vector3.h"

#include <span>

class CarController;
class Scene;

/// The "Arena" scene: the arena ("ARENA": colliders and the visible model), the pads ("BOOST_PADS"),
/// the stands ("CROWD"), the light ("LIGHTING"), and apart from those the match object "MATCH" with its
/// rules, the two goal volumes, the two cars ("Car_Blue" in the Blue half facing -z, "Car_Orange"
/// facing +z), the ball on the centre spot, the chase camera with the audio listener, and the sound
/// director "SFX".
class ArenaScene {
public:
    static constexpr const char* Name = "Arena";
    /// The fixed view: behind and above the Blue goal, looking down the field toward the Orange goal.
    static constexpr Vector3 CameraPosition{0.0f, 24.0f, 70.0f};
    static constexpr Vector3 CameraTarget{0.0f, 0.0f, -4.0f};
    /// Kickoff poses of spot 0, mirror images through the ball spot (the car origin on the floor).
    static constexpr Vector3 BlueKickoff{0.0f, 0.05f, 24.0f};
    static constexpr Vector3 OrangeKickoff{0.0f, 0.05f, -24.0f};
    static constexpr Vector3 BallStart{0.0f, 1.0f, 0.0f};
    /// Where a goal volume begins: the goal line plus the ball's radius, so only a ball wholly over
    /// the line counts (m).
    static constexpr float GoalVolumeStart = 46.0f;

    struct PadSpot {
        float x, z;
        bool big;
    };
    /// The pad layout: 6 big and 28 small, symmetric left-right and between the halves.
    static std::span<const PadSpot> PadLayout();

    static void Build(Scene& scene);
    /// A copy of an arena car for 2v2, with the same input components.
    static CarController* CloneCar(CarController& source, const char* name);
};
