/*
 * Refuses or cleans raw PCM before a clip exists, so the private constructor can divide by the
 * channel count unchecked.
 */
#include "Engine/Audio/AudioClip.h"

#include <cmath>

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<float> samples, int channels,
                                             int frequency) {
    if (channels < 1 || channels > 2 || frequency < 1000 || frequency > 384000) return nullptr;
    // Only whole frames pass: 5 samples in stereo leave 5 % 2 = 1 over and give nullptr.
    if (samples.size() < static_cast<size_t>(channels) || samples.size() % static_cast<size_t>(channels) != 0)
        return nullptr;
    for (float& s : samples)
        if (!std::isfinite(s)) s = 0.0f;
    return std::shared_ptr<AudioClip>(
        new AudioClip(std::move(name), std::move(samples), channels, frequency));
}

// frames reads the member samples, filled by then because it is declared earlier.
AudioClip::AudioClip(std::string name_, std::vector<float> samples_, int channels_, int frequency_)
    : name(std::move(name_)), samples(std::move(samples_)), channels(channels_), frequency(frequency_),
      frames(static_cast<int>(samples.size() / static_cast<size_t>(channels_))) {}
