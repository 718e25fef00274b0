/*
 * Feeds known signals through a peak limiter and checks the ceiling, the gain it ends with and the
 * deepest cut it reports. Each test builds its own limiter with a -1 dB ceiling and a 0.25 s
 * release. Signals are made in mono, doubled to interleaved stereo and processed in place, so the
 * buffer handed in is also the result.
 */
#include "Runtime/Presentation/PeakLimiter.h"
#include "Tests/Engine/Audio/AudioTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace AudioTestKit;

namespace {
constexpr int Rate = 48000;

/// Interleaved stereo, both channels the same.
std::vector<float> Stereo(const std::vector<float>& mono) {
    std::vector<float> out;
    for (float v : mono) {
        out.push_back(v);
        out.push_back(v);
    }
    return out;
}

// Flips sign every half period, 48 frames by default, so the absolute value is the amplitude in
// all samples and one number can be expected for the whole output.
std::vector<float> Square(float amplitude, int frames, int period = 96) {
    std::vector<float> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[static_cast<size_t>(i)] = (i / (period / 2)) % 2 ? -amplitude : amplitude;
    return s;
}
} // namespace

TEST(PeakLimiterTest, AFullScaleSquareComesOutAtTheCeiling) {
    PeakLimiter lim(-1.0f, 0.25f, Rate);
    const float ceiling = std::pow(10.0f, -1.0f / 20.0f);
    EXPECT_FLOAT_EQ(lim.Ceiling(), ceiling);
    std::vector<float> s = Stereo(Square(1.0f, Rate / 10));
    // Process counts frames, not floats, hence the division by two channels.
    lim.Process(s.data(), static_cast<int>(s.size() / 2), 2);
    for (float v : s)
        ASSERT_NEAR(std::fabs(v), ceiling, 1e-6f);
    EXPECT_NEAR(lim.TakeDeepestCutDb(), -1.0f, 1e-4f);
    EXPECT_EQ(lim.TakeDeepestCutDb(), 0.0f) << "a take starts a new measure";
}

TEST(PeakLimiterTest, AfterSilenceTheGainRecoversAtTheReleaseRate) {
    PeakLimiter lim(-1.0f, 0.25f, Rate);
    EXPECT_NEAR(lim.Release(), 1.0 - std::exp(-1.0 / (0.25 * Rate)), 1e-9);
    // One frame twice the ceiling halves the gain; silence then lets it rise.
    std::vector<float> s = {2.0f * lim.Ceiling(), 0.0f};
    lim.Process(s.data(), 1, 2);
    ASSERT_FLOAT_EQ(lim.Gain(), 0.5f);
    std::vector<float> quiet(2, 0.0f);
    int frames = 0;
    // The frame limit ends the loop after one second of audio if the gain never gets there.
    while (lim.Gain() < 0.9f && frames < Rate) {
        lim.Process(quiet.data(), 1, 2);
        ++frames;
    }
    // The distance to full gain shrinks from 0.5 to 0.1, a factor of 5, so the time is 0.25 s x ln
    // 5 = 0.402 s.
    EXPECT_NEAR(frames / static_cast<double>(Rate), 0.40, 0.02);
    EXPECT_NEAR(lim.TakeDeepestCutDb(), 20.0f * std::log10(0.5f), 1e-3f);
}

std::vector<float> Mono(const std::shared_ptr<AudioClip>& clip) {
    return {clip->Samples().begin(), clip->Samples().end()};
}

TEST(PeakLimiterTest, BelowTheCeilingAndInSilenceNothingChanges) {
    PeakLimiter lim(-1.0f, 0.25f, Rate);
    // An amplitude of 0.85 lies just under the ceiling of about 0.891, so the samples must come
    // back bit for bit.
    const std::vector<float> in = Stereo(Mono(Sine(440.0, 0.1, Rate, 0.85f)));
    std::vector<float> out = in;
    lim.Process(out.data(), static_cast<int>(out.size() / 2), 2);
    EXPECT_EQ(out, in);
    std::vector<float> silence(2 * 480, 0.0f);
    lim.Process(silence.data(), 480, 2);
    for (float v : silence)
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(lim.Gain(), 1.0f);
    EXPECT_EQ(lim.TakeDeepestCutDb(), 0.0f);
}

TEST(PeakLimiterTest, ALoudMixStaysUnderTheCeilingWithoutClicks) {
    // Two tones summing to 2.4 times full scale, swelling in over 50 ms, in 10 ms buffers.
    PeakLimiter lim(-1.0f, 0.25f, Rate);
    const std::vector<float> a = Mono(Sine(220.0, 1.0, Rate, 1.2f)), b = Mono(Sine(331.0, 1.0, Rate, 1.2f));
    std::vector<float> mix(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        mix[i] = (a[i] + b[i]) * std::min(1.0f, static_cast<float>(i) / (0.05f * Rate));
    std::vector<float> out = Stereo(mix);
    for (size_t at = 0; at < out.size(); at += 2 * 480)
        lim.Process(out.data() + at, 480, 2);
    const std::vector<float> left = Channel(out, 0);
    EXPECT_LE(Peak(left), lim.Ceiling() + 1e-6f);
    EXPECT_GT(Peak(left), lim.Ceiling() * 0.99f) << "loud stays loud";
    // The cut follows the waveform's own slope: no step larger than the input ever takes.
    EXPECT_LE(MaxStep(left), MaxStep(mix) * 1.0001f);
    // A peak near 2.4 needs 20 x log10(0.891 / 2.4), about -8.6 dB; the bound leaves room for
    // tones whose peaks do not quite meet.
    EXPECT_LT(lim.TakeDeepestCutDb(), -7.0f);
}
