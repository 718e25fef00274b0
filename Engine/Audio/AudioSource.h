#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Vector3.h"

#include <memory>
#include <vector>

class AudioClip;
class AudioMixer;

/// A sound in the scene: one voice of the game's mixer, placed at its object. The fields are read once
/// per frame, when the frame's audio is handed to the mixer; Play, Stop and the clip act at once.
/// A source whose object is inactive, or that is disabled, keeps its place in the clip but is silent.
class AudioSource : public Component {
public:
    AudioSource();
    ~AudioSource() override;

    /// A new clip stops the source.
    void SetClip(std::shared_ptr<const AudioClip> clip);
    const std::shared_ptr<const AudioClip>& Clip() const;
    /// Plays the clip from the point SetTime gave while stopped, else from the start; a source already
    /// playing starts again. Nothing without a clip.
    void Play();
    void Stop();
    /// Asked to play and not yet at the end of a clip that does not loop.
    bool IsPlaying() const;
    /// Playback point in the clip (s).
    float Time() const;
    /// Moves playback to this point (s); on a stopped source, where its next Play starts.
    void SetTime(float seconds);

    // Settings read every frame
    /// linear gain, 0 and up
    float volume = 1.0f;
    /// playback rate factor (2: an octave up), 0 and up
    float pitch = 1.0f;
    bool loop = false;
    /// 0 centred without position (2D), 1 placed in space (3D)
    float spatialBlend = 0.0f;
    /// full volume up to this distance (m)
    float minDistance = 1.0f;
    /// silent from this distance, linear in between (m)
    float maxDistance = 500.0f;
    /// scale of the Doppler shift, 0 for none
    float dopplerLevel = 1.0f;

    /// The mixer voice, -1 when every voice was taken at creation (the source is then silent).
    int Voice() const { return voice; }
    /// world velocity (m/s) between the last two pushes
    Vector3 Velocity() const { return velocity; }

    /// Hands every source's settings and position to the mixer; dt is the real time since the last push
    /// (s). Call after the listener's push.
    static void PushAll(AudioMixer& mixer, float dt);

private:
    void PushTo(AudioMixer& mixer, float dt);

    static inline std::vector<AudioSource*> live;
    int voice = -1;
    Vector3 lastPos;
    bool hasLast = false;
    Vector3 velocity;
};
