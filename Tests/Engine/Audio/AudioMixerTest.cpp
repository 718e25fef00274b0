/*
 * Tests the mixer without a device by calling Mix on the test's own thread and measuring the
 * samples that come out. First come the pure laws for rolloff, pan and Doppler, then voices, then
 * the lifetime of clips and filters across threads. A voice is acquired, given a clip and
 * parameters, played and then committed; the mix hears a change only after Commit. Output is
 * interleaved stereo, so frame n has its left sample at 2n and its right one at 2n + 1.
 */
#include "Engine/Audio/AudioMixer.h"
#include "Engine/Audio/AudioFilter.h"
#include "Tests/Engine/Audio/AudioTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace AudioTestKit;

namespace {
constexpr int Rate = 48000;

/// A mixer of the test's own with a listener at the origin, right-hand axis +x.
class AudioMixerTest : public ::testing::Test {
protected:
    void SetUp() override { mixer.SetListener(Vector3::Zero(), Vector3::Right()); }

    // Only prepares the voice: the caller still has to Play and Commit before it sounds, and to
    // Release it when later mixes must not contain it.
    int Voice(std::shared_ptr<const AudioClip> clip, AudioMixer::Params p = {}) {
        const int v = mixer.Acquire();
        mixer.SetClip(v, std::move(clip));
        mixer.SetParams(v, p);
        return v;
    }
    std::vector<float> Mix(int frames) {
        // Two floats per frame, left and right.
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        mixer.Mix(out.data(), frames);
        return out;
    }

    AudioMixer mixer;
};

/// Keeps the loudest sample it was handed.
class PeakProbe : public AudioFilter {
public:
    void Process(float* s, int frames, int channels) override {
        for (int i = 0; i < frames * channels; ++i)
            seen = std::max(seen, std::fabs(s[i]));
    }
    // Only ever rises, so it reports the peak over the probe's whole life, not over the last
    // buffer.
    float seen = 0.0f;
};
} // namespace

TEST(AudioMixerLaws, LinearRolloffTable) {
    struct Case {
        float d, gain;
    };
    // Full gain up to 8 m, none from 90 m, a straight line between: at 49 m it is (90 - 49) / (90
    // - 8) = 41 / 82 = 0.5.
    for (const Case c : {Case{4, 1}, {8, 1}, {49, 0.5f}, {90, 0}, {100, 0}})
        EXPECT_FLOAT_EQ(AudioMixer::Rolloff(c.d, 8.0f, 90.0f), c.gain) << c.d << " m";
    // With both distances equal the line's formula would divide by zero, so the near side must be
    // decided first: 5.0 is still full, 5.1 is silent.
    EXPECT_EQ(AudioMixer::Rolloff(5.0f, 5.0f, 5.0f), 1.0f) << "a zero-width range is a step";
    EXPECT_EQ(AudioMixer::Rolloff(5.1f, 5.0f, 5.0f), 0.0f);
}

TEST(AudioMixerLaws, PanKeepsThePowerConstant) {
    for (float pan : {-1.0f, -0.5f, 0.0f, 0.3f, 1.0f}) {
        const auto [l, r] = AudioMixer::PanGains(pan);
        // The squares add up to 2, not 1, because the centre leaves both sides at gain 1. Hard to
        // one side the other is 0 and this one is the square root of 2.
        EXPECT_NEAR(l * l + r * r, 2.0f, 1e-5f) << pan;
    }
    EXPECT_NEAR(AudioMixer::PanGains(0.0f).first, 1.0f, 1e-6f);
    EXPECT_NEAR(AudioMixer::PanGains(-1.0f).second, 0.0f, 1e-6f);
    EXPECT_NEAR(AudioMixer::PanGains(1.0f).first, 0.0f, 1e-6f);
}

TEST(AudioMixerLaws, DopplerRaisesAnApproachingSound) {
    // The source stands ahead on +z, so a velocity along -z brings it closer. 34.3 is a tenth of
    // the speed of sound, 343, which gives pitches of about 1.11 approaching, 0.91 leaving and 1.1
    // when the ear moves instead.
    const Vector3 src{0, 0, 10}, ear{0, 0, 0};
    EXPECT_NEAR(AudioMixer::DopplerPitch(src, {0, 0, -34.3f}, ear, {}, 1.0f), 343.0f / (343.0f - 34.3f),
                1e-4f);
    EXPECT_NEAR(AudioMixer::DopplerPitch(src, {0, 0, 34.3f}, ear, {}, 1.0f), 343.0f / (343.0f + 34.3f),
                1e-4f);
    EXPECT_NEAR(AudioMixer::DopplerPitch(src, {}, ear, {0, 0, 34.3f}, 1.0f), (343.0f + 34.3f) / 343.0f,
                1e-4f);
    EXPECT_EQ(AudioMixer::DopplerPitch(src, {0, 0, -34.3f}, ear, {}, 0.0f), 1.0f) << "level 0: none";
    // A source faster than sound would make the divisor 343 - 1000000 negative; the pitch is held
    // at 2 instead.
    EXPECT_EQ(AudioMixer::DopplerPitch(src, {0, 0, -1e6f}, ear, {}, 1.0f), 2.0f) << "kept finite";
}

TEST_F(AudioMixerTest, GainsByBlendDistanceAndSide) {
    struct Case {
        const char* what;
        float blend, volume;
        Vector3 at;
        float left, right;
    };
    // The clip's level of 0.5 times the hard-side pan gain, the square root of 2: about 0.707.
    const float s2 = std::sqrt(2.0f) * 0.5f;
    const Case cases[] = {
        {"2D ignores distance", 0.0f, 1.0f, {200, 0, 0}, 0.5f, 0.5f},
        {"2D at half volume", 0.0f, 0.5f, {0, 0, 3}, 0.25f, 0.25f},
        {"3D straight ahead, near", 1.0f, 1.0f, {0, 0, 4}, 0.5f, 0.5f},
        {"3D hard right", 1.0f, 1.0f, {4, 0, 0}, 0.0f, s2},
        {"3D hard left", 1.0f, 1.0f, {-4, 0, 0}, s2, 0.0f},
        {"3D half way out", 1.0f, 1.0f, {0, 0, -49}, 0.25f, 0.25f},
        {"3D beyond the far end", 1.0f, 1.0f, {0, 0, 100}, 0.0f, 0.0f},
        {"half blend far away", 0.5f, 1.0f, {0, 0, 100}, 0.25f, 0.25f},
    };
    // The expected values multiply the clip's 0.5 by volume, pan and distance. At 49 m the rolloff
    // halves it to 0.25. In the last row the distant 3D share is 0 and the 2D share is 1, so a
    // blend of one half gives 0.5 x 0.5 = 0.25.
    for (const Case& c : cases) {
        AudioMixer::Params p;
        p.spatialBlend = c.blend;
        p.volume = c.volume;
        p.position = c.at;
        p.minDistance = 8.0f;
        p.maxDistance = 90.0f;
        p.loop = true;
        const int v = Voice(Constant(0.5f, 4800), p);
        mixer.Play(v);
        mixer.Commit();
        const std::vector<float> out = Mix(256);
        EXPECT_NEAR(out[200], c.left, 1e-5f) << c.what;
        EXPECT_NEAR(out[201], c.right, 1e-5f) << c.what;
        // Released so that the next row's mix holds only its own voice.
        mixer.Release(v);
    }
}

TEST_F(AudioMixerTest, ResamplesAKnownToneAtItsPitch) {
    // A 1 kHz tone stored at 24 kHz, played at 48 kHz: same pitch, then an octave up.
    for (float pitch : {1.0f, 2.0f, 0.3f}) {
        AudioMixer::Params p;
        p.pitch = pitch;
        p.loop = true;
        const int v = Voice(Sine(1000.0, 1.0, 24000, 0.5f), p);
        mixer.Play(v);
        mixer.Commit();
        const std::vector<float> left = Channel(Mix(Rate / 2), 0);
        EXPECT_NEAR(ZeroCrossingHz(left, Rate), 1000.0 * pitch, 0.5) << pitch;
        // A sine of peak 0.5 has an RMS of 0.5 / sqrt(2), about 0.354; resampling must not change
        // that.
        EXPECT_NEAR(Rms(left), 0.5 / std::sqrt(2.0), 0.01) << "level kept at pitch " << pitch;
        // Away from the tone itself there is little: linear interpolation's images stay 30 dB down.
        EXPECT_LT(ToneLevel(left, 23000.0 - 1000.0 * pitch, Rate), 0.5 * 0.032) << pitch;
        mixer.Release(v);
    }
}

TEST_F(AudioMixerTest, PitchTwoPlaysAClipInHalfTheFramesAndEnds) {
    AudioMixer::Params p;
    p.pitch = 2.0f;
    const int v = Voice(Constant(1.0f, 4800), p);
    mixer.Play(v);
    mixer.Commit();
    EXPECT_TRUE(mixer.IsPlaying(v));
    const std::vector<float> left = Channel(Mix(4800), 0);
    const auto sounding = std::count_if(left.begin(), left.end(), [](float s) { return s != 0.0f; });
    // At pitch 2 the read position moves two samples per frame, so 4800 samples last 2400 frames
    // and the rest of the buffer stays at exactly zero.
    EXPECT_EQ(sounding, 2400);
    Mix(16);
    EXPECT_FALSE(mixer.IsPlaying(v)) << "the end of a clip that does not loop is reported";
    EXPECT_EQ(mixer.Time(v), 0.0);
}

TEST_F(AudioMixerTest, ALoopedClipWrapsWithoutASeam) {
    // Ten whole cycles of 1 kHz: any seam at the wrap shows as a step larger than the tone's own.
    const auto clip = Sine(1000.0, 0.01, Rate, 0.8f);
    const float own = MaxStep(clip->Samples());
    for (float pitch : {1.0f, 1.37f}) {
        AudioMixer::Params p;
        p.loop = true;
        p.pitch = pitch;
        const int v = Voice(clip, p);
        mixer.Play(v);
        mixer.Commit();
        const std::vector<float> left = Channel(Mix(5000), 0);
        // Neighbouring output samples lie pitch samples apart in the clip, so the largest normal
        // step grows by that factor; 2 percent is slack. The clip has 480 samples, so 5000 frames
        // wrap it ten times or more, and at 1.37 the wrap falls between samples and has to be
        // interpolated from the last to the first.
        EXPECT_LT(MaxStep(left), own * pitch * 1.02f) << pitch;
        EXPECT_TRUE(mixer.IsPlaying(v));
        mixer.Release(v);
    }
}

TEST_F(AudioMixerTest, PlaysFromTheStartPointSetBeforePlay) {
    // The ramp makes a sample's value tell its time in the clip, so the first sample out shows
    // where playback began.
    const int v = Voice(Ramp(Rate));
    mixer.Seek(v, 0.5);
    EXPECT_DOUBLE_EQ(mixer.Time(v), 0.5);
    mixer.Play(v);
    EXPECT_DOUBLE_EQ(mixer.Time(v), 0.5) << "before the audio thread has seen it";
    mixer.Commit();
    const std::vector<float> out = Mix(480);
    EXPECT_NEAR(out[0], 0.5f, 1e-6f);
    // 480 frames are 0.01 s, which moves the position from 0.5 to 0.51.
    EXPECT_NEAR(mixer.Time(v), 0.51, 1e-6);
    mixer.Seek(v, 0.25);
    mixer.Commit();
    EXPECT_NEAR(Mix(4)[0], 0.25f, 1e-6f) << "a seek while playing";
    // Stop and Play go out in the same Commit. The pair must not cancel out to a voice that simply
    // plays on: the position has to return to 0.
    mixer.Stop(v);
    mixer.Play(v);
    mixer.Commit();
    EXPECT_NEAR(Mix(4)[0], 0.0f, 1e-6f) << "after a stop, from the start";
}

TEST_F(AudioMixerTest, NothingChangesUntilCommit) {
    const int v = Voice(Constant(0.5f, 4800));
    mixer.Play(v);
    EXPECT_EQ(Peak(Mix(64)), 0.0f);
    mixer.Commit();
    EXPECT_NEAR(Peak(Mix(64)), 0.5f, 1e-6f);
    mixer.ClearListener();
    mixer.Commit();
    Mix(64); // the master ramps down over one buffer
    EXPECT_EQ(Peak(Mix(64)), 0.0f) << "no listener, no sound";
}

TEST_F(AudioMixerTest, MasterScalesTheMixBeforeTheFilterSeesIt) {
    auto probe = std::make_shared<PeakProbe>();
    mixer.SetMasterFilter(probe);
    mixer.SetMasterVolume(0.25f);
    AudioMixer::Params p;
    p.loop = true;
    const int v = Voice(Constant(0.8f, 480), p);
    mixer.Play(v);
    mixer.Commit();
    const std::vector<float> out = Mix(256);
    // 0.8 x 0.25 = 0.2 at the filter, so the master volume was applied before it; a filter placed
    // first would have seen 0.8.
    EXPECT_NEAR(probe->seen, 0.2f, 1e-6f);
    EXPECT_NEAR(out[100], 0.2f, 1e-6f);
    mixer.SetMasterVolume(7.0f);
    EXPECT_EQ(mixer.MasterVolume(), 1.0f) << "kept within 0..1";
    // NaN fails every comparison, so a plain clamp would let it through and spoil the mix; it has
    // to end up as 0.
    mixer.SetMasterVolume(std::nanf(""));
    EXPECT_EQ(mixer.MasterVolume(), 0.0f);
}

TEST_F(AudioMixerTest, AReleasedVoiceFallsSilentAndComesBackClean) {
    const int v = Voice(Constant(0.5f, 96));
    mixer.Play(v);
    mixer.Commit();
    Mix(200); // plays to its end
    EXPECT_FALSE(mixer.IsPlaying(v));
    mixer.Release(v);
    const int again = mixer.Acquire();
    // The same index is handed out again, which is why an end reported for the previous owner
    // could be mistaken for the new one's.
    EXPECT_EQ(again, v);
    EXPECT_FALSE(mixer.IsPlaying(again));
    mixer.SetClip(again, Constant(0.5f, 960));
    mixer.Play(again);
    // Asked before Commit, so the answer cannot come from the mix: Play alone must make the voice
    // count as playing.
    EXPECT_TRUE(mixer.IsPlaying(again)) << "the last owner's end does not count";
    mixer.Commit();
    EXPECT_NEAR(Peak(Mix(64)), 0.5f, 1e-6f);
}

TEST_F(AudioMixerTest, AClipOutlivesItsOwnersWhileTheAudioThreadMayUseIt) {
    std::weak_ptr<const AudioClip> watch;
    int v = -1;
    {
        // The test's only owning reference lives in this block. After it, just the weak pointer is
        // left, and the clip stays alive solely through the mixer.
        auto clip = Constant(0.5f, 4800);
        watch = clip;
        v = Voice(clip);
        mixer.Play(v);
    }
    // Says that another thread does the mixing, so a commit may still be in use until a Mix has
    // taken the next one. The clip is gone after this sequence: the release is committed, Mix
    // takes that commit, and one more Commit follows.
    mixer.SetPulledElsewhere(true);
    mixer.Commit();
    mixer.Release(v);
    mixer.Commit();
    EXPECT_FALSE(watch.expired()) << "the audio thread has not taken the commit that drops it";
    Mix(64);
    mixer.Commit();
    EXPECT_TRUE(watch.expired());

    // Mixed on this thread, the published commit still names it until the next one.
    mixer.SetPulledElsewhere(false);
    auto clip = Constant(0.5f, 4800);
    watch = clip;
    // Moved, not copied, so that the test keeps no reference of its own and the weak pointer shows
    // only what the mixer holds.
    v = Voice(std::move(clip));
    mixer.Play(v);
    mixer.Commit();
    mixer.Release(v);
    Mix(64);
    EXPECT_FALSE(watch.expired());
    mixer.Commit();
    EXPECT_TRUE(watch.expired());
}

TEST_F(AudioMixerTest, ASecondThreadMixesWhileTheMainThreadChangesEverything) {
    // Under the address sanitizer this catches a clip or filter freed under the audio thread.
    mixer.SetPulledElsewhere(true);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> out(2 * 256);
        while (!stop.load()) {
            mixer.Mix(out.data(), 256);
            // Up to 40 voices of peak 0.1 are held at once, so a plain sum could pass 1; the
            // output must still stay within full scale. A failed ASSERT leaves only this lambda,
            // while the loop on the main thread goes on.
            for (float s : out)
                ASSERT_LE(std::fabs(s), 1.0f);
        }
    });
    std::vector<int> voices;
    for (int i = 0; i < 2000; ++i) {
        // Voices build up to 40; from then on the oldest is released in one round and a new one
        // started in the next, so clips are dropped constantly while the other thread mixes.
        if (voices.size() < 40) {
            AudioMixer::Params p;
            p.loop = i % 3 == 0;
            p.spatialBlend = (i % 5) / 4.0f;
            p.position = {static_cast<float>(i % 17) - 8.0f, 0.0f, 5.0f};
            voices.push_back(Voice(Sine(200.0 + i, 0.02, Rate, 0.1f), p));
            mixer.Play(voices.back());
        } else {
            mixer.Release(voices.front());
            voices.erase(voices.begin());
        }
        // Multiples of 200 remove the filter and the other hundreds install a new probe, so the
        // old one is let go while a Mix may be running through it.
        if (i % 100 == 0) mixer.SetMasterFilter(i % 200 ? std::make_shared<PeakProbe>() : nullptr);
        mixer.Commit();
    }
    // The flag is set before join, or the thread would never leave its loop. Only after join is
    // the mixer told that no other thread pulls it.
    stop = true;
    audio.join();
    mixer.SetPulledElsewhere(false);
    EXPECT_GT(mixer.MixedBuffers(), 0u);
}
