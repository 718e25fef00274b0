#pragma once
#include "Engine/Core/Component.h"

#include <memory>

class PeakLimiter;

/// The master limiter on the audio listener's object: keeps the peaks of the final mix under a ceiling.
/// The signal path lives with the mixer (PeakLimiter), so a scene unload never pulls it from under the
/// audio thread; this component installs it while enabled and reads its deepest cut.
class AudioLimiter : public Component {
public:
    ~AudioLimiter() override;

    /// The limiter of the scene, set at creation, cleared when it is destroyed.
    static AudioLimiter* Instance() { return instance; }
    /// The deepest gain reduction since the last call (dB, 0 for none, -100 at most), then starts anew.
    float TakeDeepestCutDb();

    /// linear gain after the last frame of the mix
    float Gain() const;
    /// linear ceiling
    float Ceiling() const;
    /// release coefficient per output frame
    float Release() const;
    float MinGainSeen() const;
    const std::shared_ptr<PeakLimiter>& Filter() const { return filter; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Scene-set fields, read at creation
    /// dB under full scale
    float ceilingDb = -1.0f;
    /// time constant of the release (s)
    float releaseSeconds = 0.25f;

private:
    void Uninstall();

    static inline AudioLimiter* instance = nullptr;
    std::shared_ptr<PeakLimiter> filter;
};
