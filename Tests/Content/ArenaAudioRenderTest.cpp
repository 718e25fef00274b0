// Ten seconds of a bot match heard through the game's own mixer, written to a WAV file and measured.
#include "Engine/Audio/AudioMixer.h"
#include "Engine/Physics/Rigidbody.h"
#include "Runtime/Match/BallController.h"
#include "Runtime/Match/GameEvents.h"
#include "Runtime/Presentation/AudioLimiter.h"
#include "Tests/Engine/Audio/AudioTestKit.h"
#include "Tests/Runtime/Presentation/SfxArena.h"

#include <cstdio>
#include <filesystem>

using namespace AudioTestKit;

namespace {
constexpr int Rate = 48000;
constexpr int Fps = 60;
constexpr int PerFrame = Rate / Fps;

class ArenaAudioRenderTest : public SfxArena {};

/// Where a person can listen to the render: beside the test data folder, else in the temp folder.
std::filesystem::path WavPath() {
    const char* data = std::getenv("VORBUND_DATA_DIR");
    const std::filesystem::path base =
        data && *data ? std::filesystem::path(data).parent_path() : std::filesystem::temp_directory_path();
    return base / "bot-match-10s.wav";
}

double Db(double v) {
    return 20.0 * std::log10(std::max(v, 1e-9));
}

/// Level of the horn's chord (its three upper notes at this pitch) in a stretch of one channel.
double HornLevel(std::span<const float> s, double pitch) {
    double sum = 0.0;
    for (double hz : {220.0, 277.18, 329.63})
        sum += ToneLevel(s, hz * pitch, Rate);
    return sum;
}
} // namespace

TEST_F(ArenaAudioRenderTest, TenSecondsOfABotMatchSoundRightAndTheHornMarksTheGoal) {
    Load();
    ASSERT_NE(sfx, nullptr);
    for (CarController* car : SceneManager::FindObjectsOfType<CarController>(true)) {
        car->useBot = true;
        car->SelectInput();
    }
    double goalAt = -1.0;
    const int sub = GameEvents::Goal.Subscribe([&](const std::string&, Vector3) {
        if (goalAt < 0.0) goalAt = Time::realtimeSinceStartup;
    });
    Rigidbody* ball = SceneManager::FindObjectOfType<BallController>()->Body();
    AudioLimiter::Instance()->TakeDeepestCutDb();

    std::vector<float> mix;
    mix.reserve(static_cast<size_t>(10 * Rate * 2));
    const double start = Time::realtimeSinceStartup;
    for (int frame = 0; frame < 10 * Fps; ++frame) {
        // Six seconds in, the ball is sent over the Orange goal line.
        if (frame == 6 * Fps && goalAt < 0.0) {
            ball->SetPosition({0.0f, 1.0f, -44.0f});
            ball->SetVelocity({0.0f, 0.0f, -20.0f});
        }
        FrameLoop::Frame(1.0 / Fps);
        const size_t at = mix.size();
        mix.resize(at + 2 * PerFrame);
        AudioMixer::Main().Mix(mix.data() + at, PerFrame);
    }
    GameEvents::Goal.Unsubscribe(sub);
    ASSERT_TRUE(WriteWav(WavPath().string(), mix, 2, Rate));
    ASSERT_GE(goalAt, 0.0) << "no goal was scored";
    goalAt -= start;

    const std::vector<float> left = Channel(mix, 0), right = Channel(mix, 1);
    const float ceiling = AudioLimiter::Instance()->Ceiling();
    const float peak = std::max(Peak(left), Peak(right));
    EXPECT_LE(peak, ceiling + 1e-6f) << "the limiter holds the ceiling";
    EXPECT_EQ(std::count_if(mix.begin(), mix.end(), [](float v) { return std::fabs(v) >= 0.999f; }), 0)
        << "nothing clips";

    // Second by second the match is never silent and never blasting.
    std::string levels;
    for (int s = 0; s < 10; ++s) {
        const std::span<const float> sec(left.data() + s * Rate, Rate);
        const double rms = Db(Rms(sec));
        levels += fmt::format(" {:.0f}", rms);
        EXPECT_GT(rms, -45.0) << "second " << s << " is all but silent";
        EXPECT_LT(rms, -6.0) << "second " << s;
    }

    // The horn sounds at the goal: slowed to pitch 0.3 while the goal's slow motion holds, then back at
    // its own pitch as the game speeds up again; the second before the goal is the reference.
    const auto window = [&](double from, double seconds) {
        return std::span<const float>(left.data() + static_cast<size_t>(from * Rate),
                                      static_cast<size_t>(seconds * Rate));
    };
    ASSERT_LT(goalAt + 2.2, 10.0);
    const double slowAfter = HornLevel(window(goalAt + 0.1, 0.8), 0.3);
    const double slowBefore = HornLevel(window(goalAt - 1.0, 0.8), 0.3);
    const double fullAfter = HornLevel(window(goalAt + 1.4, 0.8), 1.0);
    const double fullBefore = HornLevel(window(goalAt - 1.0, 0.8), 1.0);
    EXPECT_GT(slowAfter, 2.5 * slowBefore) << "the slowed horn right after the goal";
    EXPECT_GT(fullAfter, 5.0 * fullBefore) << "the horn at its own pitch once the slow motion ends";
    const double cut = AudioLimiter::Instance()->TakeDeepestCutDb();
    std::printf("RENDER %s: goal at %.2f s; peak %.1f dBFS; RMS per second (dBFS):%s; horn over the second "
                "before: %.1f dB slowed, %.1f dB at pitch; deepest limiter cut %.1f dB\n",
                WavPath().string().c_str(), goalAt, Db(peak), levels.c_str(), Db(slowAfter / slowBefore),
                Db(fullAfter / fullBefore), cut);
}
