#pragma once
#include <memory>
#include <span>
#include <string>
#include <vector>

/// A sound in memory: interleaved float PCM, one or two channels. Immutable once made, so the audio
/// thread can read it while the main thread holds it.
class AudioClip {
public:
    /// A clip of the given frames (samples.size() / channels of them) at frequency (Hz). Returns nullptr
    /// for no frames, a channel count other than 1 or 2, or a frequency outside 1000..384000 Hz.
    /// Samples that are not finite become 0.
    static std::shared_ptr<AudioClip> Create(std::string name, std::vector<float> samples, int channels,
                                             int frequency);

    const std::string& Name() const { return name; }
    int Channels() const { return channels; }
    /// sample frames per second (Hz)
    int Frequency() const { return frequency; }
    /// number of sample frames
    int Frames() const { return frames; }
    /// duration (s)
    float Length() const { return static_cast<float>(frames) / static_cast<float>(frequency); }
    /// frames × channels samples, interleaved
    std::span<const float> Samples() const { return samples; }

private:
    AudioClip(std::string name, std::vector<float> samples, int channels, int frequency);

    std::string name;
    std::vector<float> samples;
    int channels;
    int frequency;
    int frames;
};
