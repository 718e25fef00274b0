#include "Content/SoundBankBuilder.h"

#include "Content/SoundSynth.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Core/Resources.h"
#include "Runtime/Presentation/SoundBank.h"

#include <array>
#include <cmath>

namespace {
using Synth = SoundSynth;
using Biquad = SoundSynth::Biquad;
constexpr float TwoPi = SoundSynth::TwoPi;

std::shared_ptr<const AudioClip> Clip(const char* name, std::vector<float> s) {
    return AudioClip::Create(name, std::move(s), 1, Synth::Rate);
}

/// A one-shot of seconds, sample(t) per frame at time t (s), with clean edges and the given peak.
std::vector<float> OneShot(float seconds, float peak, const std::function<float(float)>& sample) {
    std::vector<float> s(static_cast<size_t>(Synth::Frames(seconds)));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = sample(Synth::Seconds(static_cast<int>(i)));
    Synth::Normalise(s, peak);
    Synth::Edges(s, 0.002f, 0.01f);
    return s;
}

/// A periodic slow swell: 1 plus depth times a sum of sines with whole numbers of cycles over the
/// loop, so the swell itself loops.
float Swell(int i, int length, std::initializer_list<int> cycles, float depth) {
    float sum = 0.0f;
    float phase = 0.37f;
    for (int c : cycles) {
        sum += std::sin(TwoPi * static_cast<float>(c) * static_cast<float>(i) / static_cast<float>(length) +
                        phase);
        phase += 1.91f;
    }
    return 1.0f + depth * sum / static_cast<float>(cycles.size());
}

/// n samples of white noise from seed: the input a seamless loop feeds through its filters twice.
std::vector<float> NoiseTable(int n, uint32_t seed) {
    Synth::Noise rng(seed);
    std::vector<float> noise(static_cast<size_t>(n));
    for (float& v : noise)
        v = rng.Next();
    return noise;
}

// ---- crowd ----

/// A stadium murmur: pink-ish noise shaped by three vowel-like bands whose levels drift at the pace of
/// speech, on an 8 s loop.
std::vector<float> CrowdAmbience() {
    const int n = Synth::Frames(8.0f);
    const std::vector<float> noise = NoiseTable(n, 101);
    Biquad low = Biquad::BandPass(480.0f, 1.2f), mid = Biquad::BandPass(1150.0f, 1.4f),
           high = Biquad::BandPass(2400.0f, 1.8f), body = Biquad::LowPass(2800.0f),
           floor = Biquad::HighPass(160.0f);
    auto s = Synth::Seamless(n, [&](int i) {
        const float x = noise[static_cast<size_t>(i)];
        const float v = low.Step(x) * Swell(i, n, {23, 29, 41}, 0.45f) +
                        0.8f * mid.Step(x) * Swell(i, n, {19, 31, 37}, 0.5f) +
                        0.35f * high.Step(x) * Swell(i, n, {27, 43}, 0.5f);
        return floor.Step(body.Step(v)) * Swell(i, n, {2, 3}, 0.15f);
    });
    Synth::Normalise(s, 0.55f);
    return s;
}

/// One crowd voice: pitch (Hz), vibrato rate (Hz) and a phase offset (cycles).
struct Singer {
    float f, rate, off;
};

/// count voices between lo and hi Hz.
std::vector<Singer> Singers(int count, float lo, float hi, uint32_t seed) {
    Synth::Noise rng(seed);
    std::vector<Singer> out;
    for (int k = 0; k < count; ++k) {
        const float f = rng.Range(lo, hi), rate = rng.Range(4.5f, 6.5f), off = rng.Range(0.0f, 1.0f);
        out.push_back({f, rate, off});
    }
    return out;
}

/// The singers as detuned sawtooths with their own vibrato; bend scales every pitch.
float Choir(float t, const std::vector<Singer>& singers, float bend) {
    float sum = 0.0f;
    for (const Singer& s : singers) {
        const float vib = 0.012f * std::sin(TwoPi * (s.rate * t + s.off)) / (TwoPi * s.rate);
        sum += Synth::Saw(static_cast<double>(s.f) * (t * bend + vib) + s.off);
    }
    return sum / static_cast<float>(singers.size());
}

std::vector<float> CrowdCheer() {
    Synth::Noise rng(202);
    Biquad a1 = Biquad::BandPass(750.0f, 2.5f), a2 = Biquad::BandPass(1200.0f, 3.0f),
           a3 = Biquad::BandPass(2500.0f, 4.0f);
    Biquad n1 = Biquad::BandPass(900.0f, 0.9f), air = Biquad::BandPass(3400.0f, 1.2f);
    const std::vector<Singer> singers = Singers(24, 190.0f, 380.0f, 7);
    return OneShot(2.5f, 0.9f, [&](float t) {
        const float env =
            std::min(1.0f, std::pow(t / 0.35f, 2.0f)) * (t < 1.1f ? 1.0f : std::exp(-(t - 1.1f) / 0.45f));
        const float voiced = Choir(t, singers, 1.0f + 0.05f * std::min(t, 0.6f));
        const float vowel = a1.Step(voiced) + 0.7f * a2.Step(voiced) + 0.25f * a3.Step(voiced);
        const float x = rng.Next();
        const float breath = n1.Step(x) + 0.15f * air.Step(x);
        return env * (vowel * 1.6f + breath * 0.9f);
    });
}

std::vector<float> CrowdOoh() {
    Synth::Noise rng(303);
    Biquad f1 = Biquad::BandPass(300.0f, 4.0f), f2 = Biquad::BandPass(870.0f, 6.0f),
           n1 = Biquad::BandPass(320.0f, 2.0f), n2 = Biquad::BandPass(880.0f, 3.0f);
    const std::vector<Singer> singers = Singers(16, 150.0f, 260.0f, 11);
    return OneShot(1.2f, 0.85f, [&](float t) {
        const float env = std::min(1.0f, t / 0.18f) * (t < 0.45f ? 1.0f : std::exp(-(t - 0.45f) / 0.3f));
        // The gasp rises a little, then sinks as it fades.
        const float voiced = Choir(t, singers, 1.0f + 0.04f * std::sin(2.6f * t));
        const float x = rng.Next();
        return env *
               (f1.Step(voiced) * 1.4f + 0.6f * f2.Step(voiced) + 0.35f * (n1.Step(x) + 0.5f * n2.Step(x)));
    });
}

// ---- match ----

/// An A-major air horn: three sawtooth notes over a low root, slightly detuned pairs, low-passed.
std::vector<float> GoalHorn() {
    constexpr std::array<float, 4> notes = {110.0f, 220.0f, 277.18f, 329.63f};
    Biquad tone = Biquad::LowPass(1800.0f, 0.9f), tone2 = Biquad::LowPass(2600.0f);
    double phase[8] = {0, 0.3, 0.1, 0.6, 0.2, 0.8, 0.45, 0.05};
    return OneShot(1.8f, 0.9f, [&](float t) {
        // The reed catches: the pitch settles from a hair flat in the first 50 ms.
        const float bend = 1.0f - 0.03f * std::exp(-t / 0.05f);
        float sum = 0.0f;
        for (size_t k = 0; k < notes.size(); ++k)
            for (int d = 0; d < 2; ++d) {
                double& p = phase[2 * k + static_cast<size_t>(d)];
                p += notes[k] * bend * (d ? 1.003 : 0.997) / Synth::Rate;
                sum += Synth::Saw(p) * (k == 0 ? 0.7f : 1.0f);
            }
        return tone2.Step(tone.Step(sum)) * Synth::Gate(t, 0.04f, 0.25f, 1.8f);
    });
}

/// A referee's pea whistle: a 2.8 kHz tone warbling 28 times a second, with breath.
std::vector<float> Whistle() {
    Synth::Noise rng(404);
    Biquad breath = Biquad::BandPass(2800.0f, 3.0f);
    double phase = 0.0;
    return OneShot(0.8f, 0.7f, [&](float t) {
        const float trill = std::sin(TwoPi * 28.0f * t);
        phase += (2800.0 + 180.0 * trill) / Synth::Rate;
        const float tone = std::sin(TwoPi * static_cast<float>(phase - std::floor(phase)));
        return Synth::Gate(t, 0.02f, 0.08f, 0.8f) *
               (tone * (0.75f + 0.25f * trill) + 0.2f * breath.Step(rng.Next()));
    });
}

std::vector<float> Countdown() {
    return OneShot(0.3f, 0.7f, [](float t) {
        return Synth::AttackDecay(t, 0.005f, 0.12f, 0.06f) *
               (std::sin(TwoPi * 880.0f * t) + 0.25f * std::sin(TwoPi * 1760.0f * t));
    });
}

// ---- car loops ----

/// A four-cylinder engine: one firing pulse per period, uneven from cylinder to cylinder, through an
/// exhaust resonance and a low-pass; periods samples per firing, count firings per loop.
std::vector<float> Engine(int period, int count, float width, float resonance, float cutoff, uint32_t seed) {
    const int n = period * count;
    Synth::Noise rng(seed);
    std::vector<float> level(static_cast<size_t>(count));
    for (float& l : level)
        l = rng.Range(0.8f, 1.15f);
    Biquad pipe = Biquad::BandPass(resonance, 1.6f), tone = Biquad::LowPass(cutoff, 0.8f),
           dc = Biquad::HighPass(22.0f);
    Biquad rasp = Biquad::BandPass(cutoff * 0.9f, 1.2f);
    const std::vector<float> noise = NoiseTable(n, seed + 1000);
    auto s = Synth::Seamless(n, [&](int i) {
        const int k = i / period;
        const float u = static_cast<float>(i % period) / static_cast<float>(period);
        const float pulse = u < width ? std::sin(3.14159265f * u / width) * level[static_cast<size_t>(k)] *
                                            (k % 2 ? 0.85f : 1.0f)
                                      : 0.0f;
        const float bang = std::exp(-u * 6.0f) * level[static_cast<size_t>(k)];
        const float x =
            pulse + 0.5f * pipe.Step(pulse) + 0.12f * rasp.Step(noise[static_cast<size_t>(i)] * bang);
        return dc.Step(tone.Step(x));
    });
    Synth::Normalise(s, 0.8f);
    return s;
}

/// The rocket roar: a wide band of noise with a rumble under it and hiss over it, flickering.
std::vector<float> BoostLoop() {
    const int n = Synth::Frames(2.0f);
    const std::vector<float> noise = NoiseTable(n, 505);
    Biquad roar = Biquad::BandPass(900.0f, 0.6f), rumble = Biquad::LowPass(150.0f),
           hiss = Biquad::BandPass(3600.0f, 0.9f);
    auto s = Synth::Seamless(n, [&](int i) {
        const float x = noise[static_cast<size_t>(i)];
        return (roar.Step(x) + 1.4f * rumble.Step(x) + 0.18f * hiss.Step(x)) *
               Swell(i, n, {14, 26, 38}, 0.25f);
    });
    Synth::Normalise(s, 0.7f);
    return s;
}

/// Tyres on the floor: a narrow squeal band with its overtone and a hiss, wavering.
std::vector<float> TireSkid() {
    const int n = Synth::Frames(1.5f);
    const std::vector<float> noise = NoiseTable(n, 606);
    Biquad squeal = Biquad::BandPass(1100.0f, 14.0f), over = Biquad::BandPass(2200.0f, 10.0f),
           hiss = Biquad::BandPass(3800.0f, 1.0f);
    auto s = Synth::Seamless(n, [&](int i) {
        const float x = noise[static_cast<size_t>(i)];
        return (squeal.Step(x) * Swell(i, n, {9, 13}, 0.35f) + 0.5f * over.Step(x) + 0.12f * hiss.Step(x));
    });
    Synth::Normalise(s, 0.6f);
    return s;
}

// ---- car one-shots ----

std::vector<float> JumpPuff() {
    Synth::Noise rng(707);
    Biquad air = Biquad::LowPass(1200.0f), body = Biquad::BandPass(500.0f, 1.0f);
    return OneShot(0.25f, 0.8f, [&](float t) {
        const float x = rng.Next();
        const float env = Synth::AttackDecay(t, 0.008f, 0.0f, 0.06f);
        return env * (air.Step(x) + body.Step(x)) +
               0.5f * Synth::AttackDecay(t, 0.004f, 0.0f, 0.03f) * std::sin(TwoPi * 90.0f * t);
    });
}

/// A bell: a few partials of f, the upper ones slightly stretched.
float Bell(float f, float t, float tau) {
    if (t < 0.0f) return 0.0f;
    const float env = Synth::AttackDecay(t, 0.003f, 0.0f, tau);
    return env *
           (std::sin(TwoPi * f * t) + 0.4f * std::sin(TwoPi * 2.003f * f * t) * std::exp(-t / (tau * 0.5f)) +
            0.2f * std::sin(TwoPi * 3.01f * f * t) * std::exp(-t / (tau * 0.3f)));
}

std::vector<float> PickupBig() {
    // E major, rising: E5 G#5 B5 E6.
    return OneShot(0.9f, 0.8f, [](float t) {
        return Bell(659.25f, t, 0.25f) + Bell(830.61f, t - 0.07f, 0.25f) + Bell(987.77f, t - 0.14f, 0.25f) +
               Bell(1318.51f, t - 0.21f, 0.3f);
    });
}

std::vector<float> PickupSmall() {
    return OneShot(0.35f, 0.7f,
                   [](float t) { return Bell(987.77f, t, 0.08f) + Bell(1318.51f, t - 0.06f, 0.1f); });
}

// ---- hits ----

struct Thump {
    /// start and end pitch (Hz), pitch fall and level decay time constants (s)
    float from, to, fall, decay;
    float click, body, seconds, peak;
    uint32_t seed;
};

/// A ball struck: a falling-pitch thump under a short click; the harder, the lower and longer.
std::vector<float> Hit(const Thump& h) {
    Synth::Noise rng(h.seed);
    Biquad snap = Biquad::BandPass(2600.0f, 1.5f), boom = Biquad::LowPass(500.0f);
    double phase = 0.0;
    return OneShot(h.seconds, h.peak, [&, h](float t) {
        phase += (h.to + (h.from - h.to) * std::exp(-t / h.fall)) / Synth::Rate;
        const float tone = std::sin(TwoPi * static_cast<float>(phase - std::floor(phase)));
        const float x = rng.Next();
        return Synth::AttackDecay(t, 0.002f, 0.0f, h.decay) * tone +
               h.click * Synth::AttackDecay(t, 0.0005f, 0.0f, 0.004f) * snap.Step(x) * 3.0f +
               h.body * Synth::AttackDecay(t, 0.002f, 0.0f, h.decay * 0.6f) * boom.Step(x);
    });
}

/// Cars meeting: a low thud with a metal ring of inharmonic partials.
std::vector<float> CarBump() {
    constexpr std::array<std::array<float, 3>, 4> ring = {
        {{420.0f, 0.35f, 0.25f}, {1130.0f, 0.25f, 0.18f}, {1870.0f, 0.18f, 0.12f}, {2650.0f, 0.1f, 0.08f}}};
    Synth::Noise rng(808);
    Biquad snap = Biquad::BandPass(1800.0f, 1.2f);
    double phase = 0.0;
    return OneShot(0.6f, 0.85f, [&](float t) {
        phase += (60.0 + 50.0 * std::exp(-t / 0.03f)) / Synth::Rate;
        float v = Synth::AttackDecay(t, 0.002f, 0.0f, 0.07f) *
                  std::sin(TwoPi * static_cast<float>(phase - std::floor(phase)));
        for (const auto& r : ring)
            v += r[1] * Synth::AttackDecay(t, 0.001f, 0.0f, r[2]) * std::sin(TwoPi * r[0] * t);
        return v + 0.5f * Synth::AttackDecay(t, 0.0005f, 0.0f, 0.006f) * snap.Step(rng.Next());
    });
}

/// A car blown up: a noise blast whose brightness falls away, a deep boom and a few crackles.
std::vector<float> Demolition() {
    Synth::Noise rng(909), sparks(910);
    Synth::OnePole a, b;
    Biquad crackle = Biquad::HighPass(1500.0f);
    double phase = 0.0;
    return OneShot(1.4f, 0.95f, [&](float t) {
        const float cutoff = 200.0f + 4800.0f * std::exp(-t / 0.18f);
        a.SetCutoff(cutoff);
        b.SetCutoff(cutoff);
        const float blast = b.Step(a.Step(rng.Next())) * Synth::AttackDecay(t, 0.005f, 0.05f, 0.35f) * 2.5f;
        phase += (35.0 + 25.0 * std::exp(-t / 0.25f)) / Synth::Rate;
        const float boom = 0.8f * Synth::AttackDecay(t, 0.004f, 0.0f, 0.4f) *
                           std::sin(TwoPi * static_cast<float>(phase - std::floor(phase)));
        const float s = sparks.Next();
        const float spark = t < 0.6f && s > 0.9985f ? sparks.Range(-1.0f, 1.0f) * 6.0f : 0.0f;
        return blast + boom + 0.3f * crackle.Step(spark) * (1.0f - t / 1.4f);
    });
}
} // namespace

std::shared_ptr<SoundBank> SoundBankBuilder::Build() {
    auto bank = std::make_shared<SoundBank>();
    bank->crowdAmbience = {Clip("crowdAmbience", CrowdAmbience()), 1.0f};
    bank->crowdCheer = {Clip("crowdCheer", CrowdCheer()), 0.8f};
    bank->crowdOoh = {Clip("crowdOoh", CrowdOoh()), 1.0f};
    bank->goalHorn = {Clip("goalHorn", GoalHorn()), 0.8f};
    bank->whistle = {Clip("whistle", Whistle()), 0.9f};
    bank->countdown = {Clip("countdown", Countdown()), 1.0f};
    // Idle near 35 Hz, revs near 80 Hz; both loop on whole firing periods.
    bank->engineIdle = {Clip("engineIdle", Engine(1372, 36, 0.3f, 140.0f, 450.0f, 11)), 0.45f};
    bank->engineHigh = {Clip("engineHigh", Engine(600, 80, 0.22f, 320.0f, 1900.0f, 12)), 0.5f};
    bank->boostLoop = {Clip("boostLoop", BoostLoop()), 0.5f};
    bank->tireSkid = {Clip("tireSkid", TireSkid()), 0.45f};
    bank->jumpPuff = {Clip("jumpPuff", JumpPuff()), 1.0f};
    bank->pickupBig = {Clip("pickupBig", PickupBig()), 1.0f};
    bank->pickupSmall = {Clip("pickupSmall", PickupSmall()), 1.0f};
    bank->ballLight = {Clip("ballLight", Hit({260.0f, 150.0f, 0.03f, 0.05f, 0.3f, 0.0f, 0.25f, 0.6f, 21})),
                       1.0f};
    bank->ballMedium = {Clip("ballMedium", Hit({200.0f, 95.0f, 0.04f, 0.08f, 0.4f, 0.3f, 0.35f, 0.8f, 22})),
                        1.0f};
    bank->ballStrong = {Clip("ballStrong", Hit({170.0f, 60.0f, 0.05f, 0.13f, 0.5f, 0.7f, 0.55f, 0.95f, 23})),
                        1.0f};
    bank->carBump = {Clip("carBump", CarBump()), 1.0f};
    bank->demolition = {Clip("demolition", Demolition()), 1.0f};
    return bank;
}

void SoundBankBuilder::Register() {
    Resources::Register<SoundBank>(SoundBank::ResourceName, [] { return Build(); });
}
