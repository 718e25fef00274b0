#pragma once
#include "Engine/Audio/AudioFilter.h"

#include <atomic>

/// The output limiter's signal path: per frame of the final mix, an instant cut to keep the loudest
/// channel at the ceiling, then an exponential release back toward unity gain. Runs on the audio thread;
/// the deepest cut is read from the main thread through one relaxed atomic.
class PeakLimiter : public AudioFilter {
public:
    /// ceiling (dB, full scale 0), release time constant (s), output rate (Hz)
    PeakLimiter(float ceilingDb, float releaseSeconds, int sampleRate);

    void Process(float* samples, int frames, int channels) override;

    /// linear ceiling
    float Ceiling() const { return ceiling; }
    /// release coefficient per frame
    float Release() const { return release; }
    /// gain after the last frame processed
    float Gain() const { return gain.load(std::memory_order_relaxed); }
    /// lowest gain since the last take
    float MinGainSeen() const { return minGainSeen.load(std::memory_order_relaxed); }
    /// The deepest cut since the last call (dB, 0 for none, -100 at most), then starts a new measure.
    float TakeDeepestCutDb();

private:
    float ceiling;
    float release;
    std::atomic<float> gain{1.0f};
    std::atomic<float> minGainSeen{1.0f};
};
