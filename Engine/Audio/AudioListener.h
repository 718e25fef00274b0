#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Vector3.h"

#include <vector>

class AudioMixer;

/// The ears of the scene, usually on the camera: the mixer places every spatial sound relative to the
/// pose of the current listener. Also the owner of the output's master volume.
class AudioListener : public Component {
public:
    ~AudioListener() override;

    /// The listener heard through: the one enabled last that is still enabled, or nullptr.
    static AudioListener* Current();
    /// Master volume of the whole output, 0..1 (clamped; NaN gives 0).
    static void SetVolume(float volume);
    static float Volume();

    /// velocity (m/s, world) between the last two pushes
    Vector3 Velocity() const { return velocity; }

    void OnEnable() override;
    void OnDisable() override;

    /// Hands the current listener's pose to the mixer, or no listener when there is none; dt is the real
    /// time since the last push (s).
    static void Push(AudioMixer& mixer, float dt);

private:
    static inline std::vector<AudioListener*> live;
    Vector3 lastPos;
    bool hasLast = false;
    Vector3 velocity;
};
