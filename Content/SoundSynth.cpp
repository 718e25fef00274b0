/*
 * Does the arithmetic behind synthesised sounds: noise, filter design and stepping, envelopes, a
 * sawtooth and finishing passes over whole buffers. The filter factories turn a frequency and Q
 * into normalised coefficients once; Step then carries the history from sample to sample, so one
 * filter object serves one stream, fed in order. Envelopes and sawtooth hold no state and depend
 * only on their arguments.
 */
#include "Content/SoundSynth.h"

#include <algorithm>
#include <cmath>

// These shifts never turn a nonzero state into zero, and zero would repeat forever, which is why
// the constructor replaces seed 0 with 1.
float SoundSynth::Noise::Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
}

namespace {
struct Coefficients {
    float w, cw, alpha;
};
Coefficients Prewarp(float hz, float q) {
    // The clamp to 10..21600 Hz keeps w between 0 and pi, where the sine, and so alpha, is
    // positive and the filters stay stable.
    const float w = SoundSynth::TwoPi * std::clamp(hz, 10.0f, 0.45f * SoundSynth::Rate) / SoundSynth::Rate;
    return {w, std::cos(w), std::sin(w) / (2.0f * std::max(q, 0.05f))};
}
} // namespace

SoundSynth::Biquad SoundSynth::Biquad::LowPass(float hz, float q) {
    const Coefficients c = Prewarp(hz, q);
    const float a0 = 1.0f + c.alpha;
    Biquad f;
    f.b0 = (1.0f - c.cw) * 0.5f / a0;
    f.b1 = (1.0f - c.cw) / a0;
    f.b2 = f.b0;
    f.a1 = -2.0f * c.cw / a0;
    f.a2 = (1.0f - c.alpha) / a0;
    return f;
}

SoundSynth::Biquad SoundSynth::Biquad::HighPass(float hz, float q) {
    const Coefficients c = Prewarp(hz, q);
    const float a0 = 1.0f + c.alpha;
    Biquad f;
    f.b0 = (1.0f + c.cw) * 0.5f / a0;
    f.b1 = -(1.0f + c.cw) / a0;
    f.b2 = f.b0;
    f.a1 = -2.0f * c.cw / a0;
    f.a2 = (1.0f - c.alpha) / a0;
    return f;
}

SoundSynth::Biquad SoundSynth::Biquad::BandPass(float hz, float q) {
    const Coefficients c = Prewarp(hz, q);
    const float a0 = 1.0f + c.alpha;
    Biquad f;
    f.b0 = c.alpha / a0;
    f.b1 = 0.0f;
    f.b2 = -c.alpha / a0;
    f.a1 = -2.0f * c.cw / a0;
    f.a2 = (1.0f - c.alpha) / a0;
    return f;
}

float SoundSynth::Biquad::Step(float x) {
    const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

void SoundSynth::OnePole::SetCutoff(float hz) {
    a = 1.0f - std::exp(-TwoPi * std::max(hz, 1.0f) / Rate);
}

float SoundSynth::AttackDecay(float t, float attack, float hold, float tau) {
    if (t < 0.0f) return 0.0f;
    // With attack 0 this line is never taken, because negative t has already returned, so nothing
    // divides by zero.
    if (t < attack) return t / attack;
    if (t < attack + hold) return 1.0f;
    return std::exp(-(t - attack - hold) / tau);
}

float SoundSynth::Gate(float t, float attack, float release, float length) {
    if (t < 0.0f || t >= length) return 0.0f;
    const float rise = attack > 0.0f ? std::min(1.0f, t / attack) : 1.0f;
    const float fall = release > 0.0f ? std::min(1.0f, (length - t) / release) : 1.0f;
    return std::min(rise, fall);
}

float SoundSynth::Saw(double phase) {
    const double f = phase - std::floor(phase);
    return static_cast<float>(2.0 * f - 1.0);
}

std::vector<float> SoundSynth::Seamless(int length, const std::function<float(int)>& sample) {
    std::vector<float> out(static_cast<size_t>(std::max(length, 1)));
    // The caller's filters run through two periods of the same input: the second is in steady state and
    // its end flows into its start.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < length; ++i) {
            // The call must happen in both passes: the first result is dropped, but it leaves the
            // caller's filters settled.
            const float v = sample(i);
            if (pass == 1) out[static_cast<size_t>(i)] = v;
        }
    return out;
}

void SoundSynth::Normalise(std::vector<float>& s, float peak) {
    float top = 0.0f;
    for (float v : s)
        top = std::max(top, std::fabs(v));
    if (top <= 0.0f) return;
    const float k = peak / top;
    for (float& v : s)
        v *= k;
}

void SoundSynth::Edges(std::vector<float>& s, float fadeInSeconds, float fadeOutSeconds) {
    const int n = static_cast<int>(s.size());
    const int in = std::min(n, Frames(fadeInSeconds)), out = std::min(n, Frames(fadeOutSeconds));
    // With a zero-length fade the loop does not run, so there is no division by zero. In a short
    // buffer the two fades may overlap, and their factors multiply.
    for (int i = 0; i < in; ++i)
        s[static_cast<size_t>(i)] *= static_cast<float>(i) / in;
    for (int i = 0; i < out; ++i)
        s[static_cast<size_t>(n - 1 - i)] *= static_cast<float>(i) / out;
}
