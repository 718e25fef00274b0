/*
 * Plays a constant signal through an AudioSource and reads the mixed samples to check panning,
 * distance, activity, destruction and the need for a listener. Source builds a looping source, and
 * Frame steps the game loop before it mixes, so a change made by a test passes through a game
 * frame before its sound is measured. The tests drop the first output after a change and measure a
 * later one.
 */
#include "Engine/Audio/AudioSource.h"
#include "Engine/Audio/AudioDevice.h"
#include "Engine/Audio/AudioListener.h"
#include "Engine/Audio/AudioMixer.h"
#include "Engine/Core/GameObject.h"
#include "Tests/Engine/Audio/AudioTestKit.h"
#include "Tests/TestSupport.h"

using namespace AudioTestKit;

namespace {
/// A scene with ears at the origin looking along +z, mixed offline one frame at a time.
class AudioSourceTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AudioDevice::StartOffline(48000);
        SceneManager::CreateScene("Test");
        ears = GameObject::Create("Ears")->AddComponent<AudioListener>();
    }
    void TearDown() override {
        AudioDevice::Close();
        EngineTest::TearDown();
    }
    AudioSource* Source(const char* name, Vector3 at, float blend) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(at);
        AudioSource* s = go->AddComponent<AudioSource>();
        s->spatialBlend = blend;
        s->minDistance = 8.0f;
        s->maxDistance = 90.0f;
        s->loop = true;
        // With a constant clip the output level is 0.5 times the gain, whatever the playback
        // position. The 4800 frames last 0.1 s, or six game frames, and loop keeps the source
        // sounding beyond that.
        s->SetClip(Constant(0.5f, 4800));
        return s;
    }
    /// One game frame, then that frame's audio.
    static std::vector<float> Frame() {
        FrameLoop::Frame(1.0 / 60.0);
        // One 1/60 s game frame at 48000 Hz is 800 audio frames, each a left and a right sample.
        std::vector<float> out(800 * 2);
        AudioMixer::Main().Mix(out.data(), 800);
        return out;
    }
    AudioListener* ears = nullptr;
};
} // namespace

TEST_F(AudioSourceTest, ASourceIsHeardWhereItsObjectIsRelativeToTheEars) {
    AudioSource* s = Source("Right", {20, 0, 0}, 1.0f);
    s->Play();
    EXPECT_TRUE(s->IsPlaying()) << "at once, before any mix";
    Frame();
    std::vector<float> out = Frame();
    // Linear falloff: 82 is 90 - 8, so at 20 units far is 70 / 82, about 0.854. Fully right gives
    // about 0.604, straight ahead about 0.427 per channel.
    const float far = (90.0f - 20.0f) / 82.0f;
    // Indices 1598 and 1599 are the left and right samples of the last of the 800 frames.
    EXPECT_NEAR(out[1598], 0.0f, 1e-5f);
    EXPECT_NEAR(out[1599], 0.5f * far * std::sqrt(2.0f), 1e-4f) << "all on the right";

    // The ears turn to face +x: the sound is now straight ahead.
    ears->transform().SetRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    Frame();
    out = Frame();
    EXPECT_NEAR(out[1598], 0.5f * far, 1e-4f);
    EXPECT_NEAR(out[1599], 0.5f * far, 1e-4f);
}

TEST_F(AudioSourceTest, AnInactiveSourceIsSilentButKeepsItsPlace) {
    AudioSource* s = Source("Loop", {0, 0, 4}, 0.0f);
    s->Play();
    Frame();
    s->gameObject().SetActive(false);
    Frame();
    EXPECT_EQ(Peak(Frame()), 0.0f);
    EXPECT_TRUE(s->IsPlaying());
    s->gameObject().SetActive(true);
    Frame();
    EXPECT_NEAR(Peak(Frame()), 0.5f, 1e-5f);
}

TEST_F(AudioSourceTest, ADestroyedSourceGivesBackItsVoiceAndFallsSilent) {
    const int before = AudioMixer::Main().VoicesInUse();
    AudioSource* s = Source("Gone", {0, 0, 4}, 0.0f);
    s->Play();
    Frame();
    EXPECT_EQ(AudioMixer::Main().VoicesInUse(), before + 1);
    GameObject::Destroy(&s->gameObject());
    Frame();
    EXPECT_EQ(AudioMixer::Main().VoicesInUse(), before);
    Frame();
    EXPECT_EQ(Peak(Frame()), 0.0f);
}

TEST_F(AudioSourceTest, WithoutEarsNothingIsHeard) {
    AudioSource* s = Source("Alone", {0, 0, 4}, 0.0f);
    s->Play();
    Frame();
    GameObject::Destroy(&ears->gameObject());
    Frame();
    Frame();
    EXPECT_EQ(Peak(Frame()), 0.0f);
}
