// The mixer's cost per output buffer: 32 voices of the game's own sounds, one 10 ms buffer at 48 kHz,
// through the output limiter as in the arena.
#include "Content/SoundBankBuilder.h"
#include "Engine/Audio/AudioMixer.h"
#include "Runtime/Presentation/PeakLimiter.h"
#include "Runtime/Presentation/SoundBank.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {
void BM_MixThirtyTwoVoices(benchmark::State& state) {
    const auto bank = SoundBankBuilder::Build();
    AudioMixer mixer;
    mixer.SetListener({0, 1, 20}, {-1, 0, 0});
    mixer.SetMasterVolume(0.8f);
    mixer.SetMasterFilter(std::make_shared<PeakLimiter>(-1.0f, 0.25f, 48000));
    const auto slots = bank->Slots();
    for (int i = 0; i < 32; ++i) {
        const SoundBank::S& s = *slots[static_cast<size_t>(i) % slots.size()].slot;
        AudioMixer::Params p;
        p.volume = 0.3f;
        // Pitches off 1 and in-between blends: every voice resamples and pans.
        p.pitch = 0.75f + 0.02f * static_cast<float>(i);
        p.spatialBlend = (i % 3) / 2.0f;
        p.position = {static_cast<float>(i % 9) * 6.0f - 24.0f, 0.5f, static_cast<float>(i) * 2.0f - 30.0f};
        p.minDistance = 8.0f;
        p.maxDistance = 90.0f;
        p.loop = true;
        const int v = mixer.Acquire();
        mixer.SetClip(v, s.clip);
        mixer.SetParams(v, p);
        mixer.Play(v);
    }
    mixer.Commit();
    constexpr int Frames = 480;
    std::vector<float> out(2 * Frames);
    for (auto _ : state) {
        mixer.Mix(out.data(), Frames);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["voices"] = 32;
}
BENCHMARK(BM_MixThirtyTwoVoices)->Unit(benchmark::kMicrosecond);
} // namespace
