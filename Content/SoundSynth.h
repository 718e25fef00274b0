#pragma once
#include <cstdint>
#include <functional>
#include <vector>

/// Small signal kit for the built-in sounds: seeded noise, filters, envelopes and oscillators, at one
/// fixed rate. Everything is deterministic, so the bank sounds the same on every start.
class SoundSynth {
public:
    static constexpr int Rate = 48000;
    static constexpr float TwoPi = 6.28318531f;

    /// White noise in -1..1 from a fixed seed (xorshift).
    class Noise {
    public:
        explicit Noise(uint32_t seed) : state(seed ? seed : 1u) {}
        float Next();
        /// uniform in lo..hi
        float Range(float lo, float hi) { return lo + (hi - lo) * (Next() * 0.5f + 0.5f); }

    private:
        uint32_t state;
    };

    /// Second-order filter (the usual cookbook forms), direct form I.
    class Biquad {
    public:
        static Biquad LowPass(float hz, float q = 0.7071f);
        static Biquad HighPass(float hz, float q = 0.7071f);
        /// peak gain 1 at hz
        static Biquad BandPass(float hz, float q);
        float Step(float x);

    private:
        float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };

    /// First-order low-pass with a cutoff that may change per sample.
    class OnePole {
    public:
        explicit OnePole(float hz = 1000.0f) { SetCutoff(hz); }
        void SetCutoff(float hz);
        float Step(float x) { return y += a * (x - y); }

    private:
        float a = 0.0f, y = 0.0f;
    };

    static int Frames(float seconds) { return static_cast<int>(seconds * Rate + 0.5f); }
    static float Seconds(int frame) { return static_cast<float>(frame) / Rate; }

    /// Linear rise over attack seconds, then exponential fall with time constant tau (s) after hold.
    static float AttackDecay(float t, float attack, float hold, float tau);
    /// Linear rise over attack, flat, then a linear fall over the last release seconds of length.
    static float Gate(float t, float attack, float release, float length);
    /// Naive sawtooth in -1..1 from a phase in cycles.
    static float Saw(double phase);

    /// length samples that loop without a seam: sample(i) is fed twice around a loop of period length
    /// (filters settle on the first pass), and the second pass is kept.
    static std::vector<float> Seamless(int length, const std::function<float(int)>& sample);
    /// Scales the samples so that the largest magnitude is peak; silence stays silent.
    static void Normalise(std::vector<float>& s, float peak);
    /// Short linear fades at both ends so that a one-shot starts and stops without a click.
    static void Edges(std::vector<float>& s, float fadeInSeconds, float fadeOutSeconds);
};
