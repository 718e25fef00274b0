/*
 * Keeps interleaved audio under a ceiling with one gain shared by all channels of a frame, which
 * preserves their balance. The gain drops at once on a peak and recovers gradually; it is stored
 * between calls, so blocks join without a jump.
 */
#include "Runtime/Presentation/PeakLimiter.h"

#include <algorithm>
#include <cmath>

// Decibels become a linear amplitude: -6 dB gives about 0.501. The release is the share of the
// remaining gap to full gain closed per frame, and the minimums prevent division by zero.
PeakLimiter::PeakLimiter(float ceilingDb, float releaseSeconds, int sampleRate)
    : ceiling(static_cast<float>(std::pow(10.0, ceilingDb / 20.0))),
      release(static_cast<float>(
          -std::expm1(-1.0 / (std::max(releaseSeconds, 1e-4f) * std::max(sampleRate, 1))))) {}

void PeakLimiter::Process(float* samples, int frames, int channels) {
    float g = gain.load(std::memory_order_relaxed);
    float lowest = minGainSeen.load(std::memory_order_relaxed);
    for (int f = 0; f < frames; ++f) {
        float* frame = samples + static_cast<ptrdiff_t>(f) * channels;
        float peak = 0.0f;
        for (int c = 0; c < channels; ++c)
            peak = std::max(peak, std::fabs(frame[c]));
        // With a ceiling of 0.5, a peak of 2.0 gives a target of 0.25.
        const float target = peak > ceiling ? ceiling / peak : 1.0f;
        // The release never lifts the gain past what keeps this frame under the ceiling.
        g = target < g ? target : std::min(g + (1.0f - g) * release, target);
        lowest = std::min(lowest, g);
        for (int c = 0; c < channels; ++c)
            frame[c] *= g;
    }
    gain.store(g, std::memory_order_relaxed);
    minGainSeen.store(lowest, std::memory_order_relaxed);
}

float PeakLimiter::TakeDeepestCutDb() {
    const float lowest = minGainSeen.load(std::memory_order_relaxed);
    minGainSeen.store(1.0f, std::memory_order_relaxed);
    // No cut reads as 0 dB; the floor limits the result to -100 dB and keeps log10 away from zero.
    return 20.0f * std::log10(std::max(lowest, 1e-5f));
}
