/*
 * Runs the audio output on SDL-style driver names without needing sound hardware: opening, the
 * pace at which the mix is pulled, closing, opening again and a failed open. The device pulls
 * AudioMixer::Main from a thread of its own, so the tests watch it from outside through the buffer
 * count and IsPlaying, in real time.
 */
#include "Engine/Audio/AudioDevice.h"
#include "Engine/Audio/AudioListener.h"
#include "Engine/Audio/AudioMixer.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/GameObject.h"
#include "Tests/Engine/Audio/AudioTestKit.h"
#include "Tests/TestSupport.h"

#include <chrono>
#include <thread>

namespace {
class AudioDeviceTest : public EngineTest {
protected:
    void TearDown() override {
        // Closing comes before the engine teardown, so that nothing pulls the mix while the scene
        // goes away. It also covers a test that an ASSERT ended early with the device open.
        AudioDevice::Close();
        EngineTest::TearDown();
    }
    /// Waits up to limit seconds of real time for done.
    template <class F> static bool WaitFor(F done, double limit) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
        // The condition is tested before the deadline, so it is tried at least once even with a
        // limit of 0.
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
};
} // namespace

TEST_F(AudioDeviceTest, TheDummyDriverPullsTheMixOnItsOwnThreadAtRealTimePace) {
    ASSERT_TRUE(AudioDevice::Open({48000, 512, "dummy"}));
    EXPECT_TRUE(AudioDevice::IsOpen());
    EXPECT_EQ(AudioDevice::DriverName(), "dummy");
    EXPECT_EQ(AudioDevice::OutputSampleRate(), 48000);

    // A 0.2 s sound in a scene with ears: the audio thread plays it to its end and says so.
    SceneManager::CreateScene("Test");
    GameObject::Create("Ears")->AddComponent<AudioListener>();
    AudioSource* src = GameObject::Create("Beep")->AddComponent<AudioSource>();
    src->SetClip(AudioTestKit::Sine(440.0, 0.2, 48000, 0.2f));
    src->Play();
    Frames(1);
    EXPECT_TRUE(src->IsPlaying());
    const uint64_t before = AudioMixer::Main().MixedBuffers();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([&] { return !src->IsPlaying(); }, 3.0)) << "the dummy driver never pulled";
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(took, 0.1) << "paced like a real device, not as fast as it can";
    // 0.2 s at 48000 Hz is 9600 frames, or 18.75 buffers of 512; ten leaves room for buffers
    // pulled before the count was read.
    EXPECT_GE(AudioMixer::Main().MixedBuffers() - before, 10u);

    AudioDevice::Close();
    EXPECT_FALSE(AudioDevice::IsOpen());
    const uint64_t closed = AudioMixer::Main().MixedBuffers();
    // A buffer lasts about 10.7 ms, so an open device would have pulled several in 50 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(AudioMixer::Main().MixedBuffers(), closed) << "nothing pulls after Close";
    EXPECT_TRUE(AudioDevice::Open({48000, 512, "dummy"})) << "and it opens again";
}

TEST_F(AudioDeviceTest, AnUnknownDriverFailsWithAWarning) {
    LogCapture log;
    EXPECT_FALSE(AudioDevice::Open({48000, 512, "no-such-driver"}));
    EXPECT_FALSE(AudioDevice::IsOpen());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}
