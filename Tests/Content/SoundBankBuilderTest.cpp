/*
 * Checks the generated sound bank by measuring its samples: peak level, loudness, tone strength at
 * chosen pitches, clip length and the steps at the ends. One bank is built for the suite and read
 * by the cases, which must leave it unchanged. The last case takes the other way in, through the
 * content registry and SoundBank::Get.
 */
#include "Content/SoundBankBuilder.h"
#include "Content/ContentRegistry.h"
#include "Engine/Core/Resources.h"
#include "Runtime/Presentation/SoundBank.h"
#include "Tests/Engine/Audio/AudioTestKit.h"

#include <gtest/gtest.h>

#include <set>

using namespace AudioTestKit;

namespace {
class SoundBankBuilderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bank = SoundBankBuilder::Build(); }
    // Lets the bank go with the suite; otherwise the static pointer would hold the clips until
    // static destruction.
    static void TearDownTestSuite() { bank.reset(); }
    // A view into the clip's own samples, not a copy: it is valid only as long as the bank that
    // owns the clip, and the slot must hold a clip.
    static std::span<const float> Of(const SoundBank::S& s) { return s.clip->Samples(); }
    static inline std::shared_ptr<SoundBank> bank;
};

/// Root mean square of the sample-to-sample steps: how far the signal usually moves per sample.
double StepRms(std::span<const float> s) {
    double sum = 0.0;
    for (size_t i = 1; i < s.size(); ++i)
        sum += static_cast<double>(s[i] - s[i - 1]) * (s[i] - s[i - 1]);
    // There is one step fewer than there are samples, so at least two samples are needed. For 0,
    // 1, 0 the steps are 1 and -1, and the result is sqrt(2 / 2) = 1.
    return std::sqrt(sum / static_cast<double>(s.size() - 1));
}
} // namespace

TEST_F(SoundBankBuilderTest, EverySlotHoldsAnAudibleMonoClipWithinFullScale) {
    ASSERT_EQ(bank->Filled(), SoundBank::SlotCount);
    std::set<std::string> names;
    for (const SoundBank::Named& n : bank->Slots()) {
        const SoundBank::S& s = *n.slot;
        ASSERT_TRUE(s.Has()) << n.name;
        EXPECT_EQ(s.clip->Name(), n.name);
        EXPECT_EQ(s.clip->Channels(), 1);
        EXPECT_EQ(s.clip->Frequency(), 48000);
        EXPECT_LE(Peak(Of(s)), 1.0f) << n.name;
        EXPECT_GT(Peak(Of(s)), 0.3f) << n.name << " is too quiet to be meant";
        EXPECT_GE(s.volume, 0.0f);
        EXPECT_LE(s.volume, 1.5f);
        names.insert(std::string(n.name));
    }
    // Names go into a set, so two slots sharing a name would bring the count below 18.
    EXPECT_EQ(names.size(), 18u);
    // The lab's engine and high-rev rows need these levels from a standing and a fast car.
    EXPECT_GT(bank->engineIdle.volume, 0.3f);
    EXPECT_GT(bank->engineHigh.volume, 0.3f);
}

TEST_F(SoundBankBuilderTest, TheSameOnEveryStart) {
    const auto again = SoundBankBuilder::Build();
    for (size_t i = 0; i < SoundBank::SlotCount; ++i) {
        const auto a = Of(*bank->Slots()[i].slot), b = Of(*again->Slots()[i].slot);
        // The form with both end iterators also compares the lengths. Samples must match exactly,
        // so a random seed that changes from run to run would fail.
        EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << bank->Slots()[i].name;
    }
}

TEST_F(SoundBankBuilderTest, LoopsWrapWithoutAClickAndOneShotsStartAndEndInSilence) {
    for (const SoundBank::S* s :
         {&bank->crowdAmbience, &bank->engineIdle, &bank->engineHigh, &bank->boostLoop, &bank->tireSkid}) {
        const auto v = Of(*s);
        // When a loop wraps, the first sample follows the last, so their difference is one more
        // step of the signal. It may be up to four times the usual step before it counts as a
        // click.
        const double wrap = std::fabs(v.back() - v.front());
        EXPECT_LT(wrap, 4.0 * StepRms(v)) << s->clip->Name() << ": the wrap jumps";
    }
    // These thirteen and the five loops above make up the 18 slots; a new slot has to join one of
    // the two lists to be covered.
    for (const SoundBank::S* s :
         {&bank->crowdCheer, &bank->crowdOoh, &bank->goalHorn, &bank->whistle, &bank->countdown,
          &bank->jumpPuff, &bank->pickupBig, &bank->pickupSmall, &bank->ballLight, &bank->ballMedium,
          &bank->ballStrong, &bank->carBump, &bank->demolition}) {
        const auto v = Of(*s);
        EXPECT_LT(std::fabs(v.front()), 0.01f) << s->clip->Name();
        EXPECT_LT(std::fabs(v.back()), 0.01f) << s->clip->Name();
    }
    EXPECT_NEAR(bank->crowdAmbience.clip->Length(), 8.0f, 0.01f);
}

TEST_F(SoundBankBuilderTest, EachSoundIsWhatItsSlotSays) {
    // The horn: its chord stands far above the pitches between its notes.
    const auto horn = Of(bank->goalHorn);
    for (double hz : {220.0, 277.18, 329.63})
        EXPECT_GT(ToneLevel(horn, hz, 48000), 8.0 * ToneLevel(horn, 250.0, 48000)) << hz;
    // The whistle: its tone near 2.8 kHz.
    const auto whistle = Of(bank->whistle);
    EXPECT_GT(Rms(whistle), 0.2);
    EXPECT_GT(ToneLevel(whistle, 2800.0, 48000), 3.0 * ToneLevel(whistle, 1400.0, 48000));
    // The engines fire on whole periods near 35 and 80 Hz: harmonics, not the gaps between them.
    const double idle = 48000.0 / 1372.0;
    // One period is 1372 samples, about 34.99 Hz. The second harmonic, near 70 Hz, is held against
    // 2.5 times the base, near 87.5 Hz, which lies midway between two harmonics.
    EXPECT_GT(ToneLevel(Of(bank->engineIdle), 2 * idle, 48000),
              5.0 * ToneLevel(Of(bank->engineIdle), 2.5 * idle, 48000));
    // The same idea at 80 Hz: 120 Hz is one and a half times the base and so falls between
    // harmonics.
    EXPECT_GT(ToneLevel(Of(bank->engineHigh), 80.0, 48000),
              5.0 * ToneLevel(Of(bank->engineHigh), 120.0, 48000));
    // Harder hits ring longer.
    EXPECT_LT(bank->ballLight.clip->Length(), bank->ballMedium.clip->Length());
    EXPECT_LT(bank->ballMedium.clip->Length(), bank->ballStrong.clip->Length());
    EXPECT_GT(bank->demolition.clip->Length(), 1.0f);
}

TEST_F(SoundBankBuilderTest, TheGameFindsTheBankByName) {
    Resources::Clear();
    EXPECT_EQ(SoundBank::Get(), nullptr) << "nothing registered: none, and no crash";
    ContentRegistry::Register();
    const auto found = SoundBank::Get();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Filled(), 18);
    // The same pointer must come back, so a second lookup may not build another bank.
    EXPECT_EQ(SoundBank::Get(), found) << "kept";
    // Resources are shared by the process, so the registrations are removed again for the tests
    // that follow.
    Resources::Clear();
}
