#pragma once
// Signals to feed the mixer and measures to read what comes out, as a sound engineer would.
#include "Engine/Audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace AudioTestKit {
constexpr double TwoPi = 6.283185307179586;

inline std::shared_ptr<AudioClip> Sine(double hz, double seconds, int rate, float amplitude = 1.0f) {
    std::vector<float> s(static_cast<size_t>(seconds * rate + 0.5));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * static_cast<float>(std::sin(TwoPi * hz * static_cast<double>(i) / rate));
    return AudioClip::Create("sine", std::move(s), 1, rate);
}

inline std::shared_ptr<AudioClip> Constant(float value, int frames, int rate = 48000) {
    return AudioClip::Create("dc", std::vector<float>(static_cast<size_t>(frames), value), 1, rate);
}

/// Sample i holds i / frames: the value read back tells where in the clip playback is.
inline std::shared_ptr<AudioClip> Ramp(int frames, int rate = 48000) {
    std::vector<float> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[static_cast<size_t>(i)] = static_cast<float>(i) / static_cast<float>(frames);
    return AudioClip::Create("ramp", std::move(s), 1, rate);
}

/// One channel of interleaved stereo.
inline std::vector<float> Channel(std::span<const float> stereo, int c) {
    std::vector<float> out(stereo.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = stereo[2 * i + static_cast<size_t>(c)];
    return out;
}

inline double Rms(std::span<const float> s) {
    double sum = 0.0;
    for (float v : s)
        sum += static_cast<double>(v) * v;
    return s.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(s.size()));
}

inline float Peak(std::span<const float> s) {
    float p = 0.0f;
    for (float v : s)
        p = std::max(p, std::fabs(v));
    return p;
}

/// Largest change from one sample to the next: a click shows as a step far above the signal's own.
inline float MaxStep(std::span<const float> s) {
    float m = 0.0f;
    for (size_t i = 1; i < s.size(); ++i)
        m = std::max(m, std::fabs(s[i] - s[i - 1]));
    return m;
}

/// Frequency (Hz) from the rising zero crossings, interpolated between samples.
inline double ZeroCrossingHz(std::span<const float> s, int rate) {
    double first = -1.0, last = -1.0;
    int count = 0;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < 0.0f && s[i] >= 0.0f) {
            const double at = static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
            if (first < 0.0) first = at;
            last = at;
            ++count;
        }
    return count > 1 ? (count - 1) * rate / (last - first) : 0.0;
}

/// Amplitude of the component at hz (Goertzel over the whole span, Hann-windowed).
inline double ToneLevel(std::span<const float> s, double hz, int rate) {
    const double w = TwoPi * hz / rate, k = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0, wsum = 0.0;
    const size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        const double win = 0.5 - 0.5 * std::cos(TwoPi * static_cast<double>(i) / static_cast<double>(n - 1));
        wsum += win;
        const double v = s[i] * win + k * s1 - s2;
        s2 = s1;
        s1 = v;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / wsum;
}

/// 16-bit PCM WAV, interleaved channels.
inline bool WriteWav(const std::string& path, std::span<const float> samples, int channels, int rate) {
    std::ofstream f(path, std::ios::binary);
    if (!f) return false;
    auto put32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    f.write("RIFF", 4);
    put32(36 + bytes);
    f.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(static_cast<uint16_t>(channels));
    put32(static_cast<uint32_t>(rate));
    put32(static_cast<uint32_t>(rate * channels * 2));
    put16(static_cast<uint16_t>(channels * 2));
    put16(16);
    f.write("data", 4);
    put32(bytes);
    for (float v : samples)
        put16(
            static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f))));
    return static_cast<bool>(f);
}
} // namespace AudioTestKit
