/*
 * Raises game events in a loaded arena and checks what the sound director does with them: which
 * clip plays, on which voice, how loud, at what pitch and whether it is placed in space. One-shots
 * go round a ring of ten voices, so tests read the latest voice through Last and count sounds with
 * Played. Engine, boost and skid loops hang under the cars and the crowd loop under the director;
 * these are followed over frames. Tests call Load first, because the director and the cars are
 * null before it.
 */
#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioListener.h"
#include "Engine/Audio/AudioMixer.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Physics/Rigidbody.h"
#include "Runtime/Match/BallController.h"
#include "Runtime/Match/BoostPad.h"
#include "Runtime/Match/GameEvents.h"
#include "Runtime/Presentation/AudioLimiter.h"
#include "Runtime/Presentation/PeakLimiter.h"
#include "Tests/Runtime/Presentation/SfxArena.h"

#include <set>

namespace {
class SfxDirectorTest : public SfxArena {};

// Gives null both when the child is missing and when it has no AudioSource, so one null check in
// the caller covers the two.
AudioSource* Child(const GameObject& parent, const std::string& name) {
    const Transform* t = parent.transform().Find(name);
    return t ? t->gameObject().GetComponent<AudioSource>() : nullptr;
}
} // namespace

TEST_F(SfxDirectorTest, TheArenaHasTheDirectorWithVoicesLoopsCrowdAndLimiter) {
    ASSERT_NE(Load(), nullptr);
    EXPECT_EQ(sfx->gameObject().Name(), "SFX");
    ASSERT_NE(sfx->bank, nullptr);
    EXPECT_EQ(sfx->bank->Filled(), SoundBank::SlotCount);

    for (int i = 0; i < 10; ++i) {
        AudioSource* v = Child(sfx->gameObject(), "SFX_Voice" + std::to_string(i));
        ASSERT_NE(v, nullptr) << i;
        EXPECT_FALSE(v->IsPlaying());
        EXPECT_FALSE(v->loop);
        EXPECT_EQ(v->dopplerLevel, 0.0f);
        EXPECT_EQ(v->minDistance, 8.0f);
        EXPECT_EQ(v->maxDistance, 90.0f);
    }
    AudioSource* crowd = Child(sfx->gameObject(), "SFX_Crowd");
    ASSERT_EQ(crowd, sfx->Crowd());
    EXPECT_TRUE(crowd->IsPlaying());
    EXPECT_TRUE(crowd->loop);
    EXPECT_EQ(crowd->Clip(), sfx->bank->crowdAmbience.clip);
    EXPECT_FLOAT_EQ(crowd->volume, 0.6f * sfx->bank->crowdAmbience.volume);

    // A set drops equal values, so two loops starting at the same time would leave fewer than the
    // eight entries expected from two cars with four loops each.
    std::set<float> starts;
    for (CarController* car : {blue, orange}) {
        ASSERT_NE(car, nullptr);
        for (const char* name : {"SFX_EngineIdle", "SFX_EngineHigh", "SFX_Boost", "SFX_Skid"}) {
            AudioSource* loop = Child(car->gameObject(), name);
            ASSERT_NE(loop, nullptr) << name;
            EXPECT_TRUE(loop->loop && loop->IsPlaying()) << name;
            EXPECT_LE(loop->Time(), 0.9f * loop->Clip()->Length()) << name;
            starts.insert(loop->Time());
        }
    }
    EXPECT_EQ(starts.size(), 8u) << "the loops start out of phase";

    AudioLimiter* limiter = AudioLimiter::Instance();
    ASSERT_NE(limiter, nullptr);
    EXPECT_NE(limiter->gameObject().GetComponent<AudioListener>(), nullptr);
    EXPECT_NE(limiter->gameObject().GetComponent<CarCamera>(), nullptr) << "the ears ride the chase camera";
    // The limiter acts on the whole mix because its filter sits on the mixer's master output, not
    // on a single source.
    EXPECT_EQ(AudioMixer::Main().MasterFilter(), limiter->Filter());
}

TEST_F(SfxDirectorTest, BallHitsPickTheirSlotAndVolumeBySpeed) {
    Load();
    const SoundBank& b = *sfx->bank;
    struct Case {
        float speed;
        const SoundBank::S* slot;
        float volume;
    };
    // The slot changes at exactly 8 and 18, each limit belonging to the louder slot. Volume is 0.6
    // + 0.4 x speed / 30 and stops growing at 30: a speed of 18 gives 0.84, while 46 still gives
    // 1.0. The slot's own volume multiplies this.
    const Case cases[] = {{0.0f, &b.ballLight, 0.6f},
                          {7.9f, &b.ballLight, 0.6f + 0.4f * 7.9f / 30.0f},
                          {8.0f, &b.ballMedium, 0.6f + 0.4f * 8.0f / 30.0f},
                          {17.9f, &b.ballMedium, 0.6f + 0.4f * 17.9f / 30.0f},
                          {18.0f, &b.ballStrong, 0.6f + 0.4f * 18.0f / 30.0f},
                          {30.0f, &b.ballStrong, 1.0f},
                          {46.0f, &b.ballStrong, 1.0f}};
    for (const Case& c : cases) {
        const int played = sfx->Played();
        GameEvents::RaiseBallHit(orange, {1, 1, 1}, c.speed);
        EXPECT_EQ(sfx->Played(), played + 1);
        AudioSource* s = Last().src.Get();
        EXPECT_EQ(s->Clip(), c.slot->clip) << c.speed;
        EXPECT_NEAR(s->volume, c.volume * c.slot->volume, 1e-5f) << c.speed;
        // Hit pitch varies by up to 5 percent either way, so a range is checked instead of a
        // value.
        EXPECT_GE(Last().pitch, 0.95f);
        EXPECT_LE(Last().pitch, 1.05f);
        EXPECT_EQ(s->spatialBlend, 1.0f) << "the bot's hit is placed in space";
        EXPECT_EQ(s->transform().Position(), (Vector3{1, 1, 1}));
    }
    GameEvents::RaiseBallHit(blue, {}, 10.0f);
    EXPECT_EQ(Last().src->spatialBlend, 0.0f) << "my own hit is heard without position";
}

TEST_F(SfxDirectorTest, JumpsAndTheEleventhOneShotTakesVoiceZeroAgain) {
    Load();
    GameEvents::RaiseJumped(orange, 1);
    EXPECT_EQ(Last().src->volume, sfx->bank->jumpPuff.volume);
    EXPECT_EQ(Last().pitch, 1.0f);
    EXPECT_EQ(Last().src->spatialBlend, 1.0f);
    GameEvents::RaiseJumped(blue, 3);
    EXPECT_FLOAT_EQ(Last().src->volume, 0.8f * sfx->bank->jumpPuff.volume);
    EXPECT_FLOAT_EQ(Last().pitch, 1.1f);
    EXPECT_EQ(Last().src->spatialBlend, 0.0f);
    // Two jumps have played; nine more make eleven, one more than the ring of ten voices holds.
    for (int i = 0; i < 9; ++i)
        GameEvents::RaiseJumped(orange, 2);
    EXPECT_EQ(sfx->NextVoice(), 1) << "the eleventh went to voice 0";
    EXPECT_FLOAT_EQ(Last().pitch, 1.0f) << "voice 0 now plays the eleventh, not the first";
    // Pitch is 1.0 for a first and a second jump alike, so the volume tells them apart: 0.8 of the
    // slot's volume belongs to the second jump, the full volume to the first.
    EXPECT_FLOAT_EQ(Last().src->volume, 0.8f * sfx->bank->jumpPuff.volume);
    EXPECT_TRUE(Last().src->IsPlaying());
}

TEST_F(SfxDirectorTest, BumpsAreFlatWhenMyCarIsInThemAndFallBackToHitSounds) {
    Load();
    // Slots are emptied further down, so the director gets a copy and the bank it was loaded with
    // keeps its clips.
    auto bank = std::make_shared<SoundBank>(*sfx->bank);
    sfx->bank = bank;
    GameEvents::RaiseBump(blue, orange, false);
    EXPECT_EQ(Last().src->spatialBlend, 0.0f);
    EXPECT_EQ(Last().src->Clip(), bank->carBump.clip);
    EXPECT_EQ(Last().src->transform().Position(), orange->transform().Position()) << "at the victim";
    // Blue is now the victim instead of the one who bumps; either role makes the sound flat. The
    // flag set to true picks the demolition sound.
    GameEvents::RaiseBump(orange, blue, true);
    EXPECT_EQ(Last().src->spatialBlend, 0.0f);
    EXPECT_EQ(Last().src->Clip(), bank->demolition.clip);

    bank->carBump.clip = nullptr;
    bank->demolition.clip = nullptr;
    // Orange takes both roles so that blue is in neither, which brings back the placed sound. With
    // the clips gone, a bump falls back to the medium ball hit and a demolition to the strong one.
    GameEvents::RaiseBump(orange, orange, false);
    EXPECT_EQ(Last().src->spatialBlend, 1.0f);
    EXPECT_EQ(Last().src->Clip(), bank->ballMedium.clip);
    GameEvents::RaiseBump(orange, orange, true);
    EXPECT_EQ(Last().src->Clip(), bank->ballStrong.clip);
}

TEST_F(SfxDirectorTest, PadsGoalsWhistlesAndAMissingBank) {
    Load();
    BoostPad* small = nullptr;
    BoostPad* big = nullptr;
    // Keeps the last pad found of each size; any one will do, as the size alone decides whether a
    // sound plays.
    for (BoostPad* p : SceneManager::FindObjectsOfType<BoostPad>(true))
        (p->big ? big : small) = p;
    ASSERT_TRUE(small && big);
    int played = sfx->Played();
    GameEvents::RaisePadTaken(small, orange);
    EXPECT_EQ(sfx->Played(), played) << "small pads are silent and not counted";
    GameEvents::RaisePadTaken(big, orange);
    EXPECT_EQ(sfx->Played(), played + 1);
    EXPECT_EQ(Last().src->Clip(), sfx->bank->pickupBig.clip);
    EXPECT_EQ(Last().src->transform().Position(), big->transform().Position());

    played = sfx->Played();
    GameEvents::RaiseGoal("Blue", {0, 1, -47});
    EXPECT_EQ(sfx->Played(), played + 2);
    // A goal starts two one-shots, the horn first and the cheer second, so the horn sits two
    // places behind the next voice.
    const int n = static_cast<int>(sfx->Voices().size());
    const auto& horn = sfx->Voices()[static_cast<size_t>((sfx->NextVoice() + n - 2) % n)];
    EXPECT_EQ(horn.src->Clip(), sfx->bank->goalHorn.clip);
    EXPECT_EQ(Last().src->Clip(), sfx->bank->crowdCheer.clip);
    EXPECT_EQ(Last().src->spatialBlend, 0.0f);
    GameEvents::RaiseOvertime();
    EXPECT_EQ(Last().src->Clip(), sfx->bank->whistle.clip);
    GameEvents::RaiseCountdown(3);
    EXPECT_EQ(sfx->Played(), played + 3) << "the countdown plays nothing";

    // Handlers differ without a bank: hits and bumps leave before counting, while jumps and the
    // match end still add to the count. That is why the total below rises by two and not by four.
    sfx->bank = nullptr;
    played = sfx->Played();
    GameEvents::RaiseBallHit(orange, {}, 20.0f);
    GameEvents::RaiseBump(orange, blue, true);
    EXPECT_EQ(sfx->Played(), played) << "without a bank hits and bumps do not even count";
    GameEvents::RaiseJumped(orange, 1);
    GameEvents::RaiseMatchEnd("Blue");
    EXPECT_EQ(sfx->Played(), played + 2) << "the others count and play nothing";
}

TEST_F(SfxDirectorTest, SlowMotionPitchStopsAtTheFloor) {
    Load();
    struct Case {
        float timeScale, pitch;
    };
    // The floor of 0.3 applies to the time scale before the sound's own pitch is multiplied in. At
    // 0.25 the third jump plays at 0.3 x 1.1 = 0.33; a floor on the product would give 0.3. A
    // frozen game at 0 ends at the same floor.
    for (const Case c : {Case{1.0f, 1.0f}, {0.5f, 0.5f}, {0.25f, 0.3f}, {0.0f, 0.3f}}) {
        Time::timeScale = c.timeScale;
        GameEvents::RaiseJumped(orange, 3);
        EXPECT_FLOAT_EQ(Last().src->pitch, c.pitch * 1.1f) << c.timeScale;
        Frames(1);
        EXPECT_FLOAT_EQ(sfx->Crowd()->pitch, c.pitch) << c.timeScale;
        EXPECT_FLOAT_EQ(Last().src->pitch, c.pitch * 1.1f) << "a playing voice follows";
    }
    // The time scale is static, so it is put back to normal speed.
    Time::timeScale = 1.0f;
}

TEST_F(SfxDirectorTest, FadeMovesAtItsRateAndLandsOnTheTarget) {
    Load();
    AudioSource* s = Last().src.Get();
    s->SetClip(sfx->bank->ballLight.clip);
    s->volume = 0.0f;
    // One step is rate x time = 8 x 0.05 = 0.4, so the volume gets from 0 to 0.4 on its way to 1.
    // Blend and pitch are set at once, without a fade.
    SfxDirector::Fade(s, 1.0f, 1.0f, 1.2f, 0.05f, 8.0f);
    EXPECT_FLOAT_EQ(s->volume, 0.4f);
    EXPECT_EQ(s->spatialBlend, 1.0f);
    EXPECT_FLOAT_EQ(s->pitch, 1.2f);
    SfxDirector::Fade(s, 0.5f, 0.0f, 1.0f, 0.05f, 8.0f);
    EXPECT_FLOAT_EQ(s->volume, 0.5f) << "closer than one step: exactly there";
    s->SetClip(nullptr);
    SfxDirector::Fade(s, 0.0f, 1.0f, 2.0f, 1.0f, 8.0f);
    EXPECT_FLOAT_EQ(s->volume, 0.5f) << "no clip, no change";
    // A null source must be accepted and ignored; reaching the end of the test is the check.
    SfxDirector::Fade(nullptr, 0.0f, 1.0f, 2.0f, 1.0f, 8.0f);
}

TEST_F(SfxDirectorTest, CarLoopsFollowTheCarAndFallSilentWhenItIsOut) {
    Load();
    const auto& loops = sfx->Loops();
    ASSERT_EQ(loops.size(), 2u);
    // The order of the loops is not relied on: each set is matched to its car by pointer.
    const SfxDirector::CarLoops& mine = loops[0].car.Get() == blue ? loops[0] : loops[1];
    const SfxDirector::CarLoops& bot = loops[0].car.Get() == blue ? loops[1] : loops[0];
    // Both stand still, out of the countdown's freeze.
    orange->useBot = false;
    orange->SelectInput();
    blue->SetFrozen(false);
    orange->SetFrozen(false);
    // Half a second at 60 frames per second gives the fades time to settle on their targets.
    Frames(30);
    const float idle = sfx->V(&sfx->bank->engineIdle);
    EXPECT_NEAR(mine.idle->volume, idle, 1e-5f);
    EXPECT_NEAR(mine.high->volume, 0.0f, 1e-3f) << "no revs standing";
    EXPECT_EQ(mine.boost->volume, 0.0f);
    EXPECT_EQ(mine.idle->spatialBlend, 0.0f) << "my car is heard without position";
    EXPECT_EQ(bot.idle->spatialBlend, 1.0f);

    // Two ways of being out are tried together: orange is demolished, blue is frozen. Both must
    // end silent.
    orange->Demolish();
    blue->SetFrozen(true);
    Frames(1);
    EXPECT_NEAR(bot.idle->volume, idle - 8.0f / 60.0f, 1e-4f) << "fades at 8 per second";
    // Eleven frames in all take off up to 11 x 8 / 60 = 1.47, more than a full volume of 1, so the
    // loops must stand at exactly 0.
    Frames(10);
    EXPECT_EQ(bot.idle->volume, 0.0f);
    EXPECT_EQ(mine.idle->volume, 0.0f);
    EXPECT_TRUE(bot.idle->IsPlaying()) << "silent, still in step";
}

// A gasp needs the ball to cross the end line between two calls, fast enough, outside the goal
// mouth but near it. NearMiss is called by hand, without frames in between, so that the physics
// cannot move the ball away from the positions given.
TEST_F(SfxDirectorTest, TheCrowdGaspsOnlyAtANearMissFlyingOut) {
    Load();
    Rigidbody* rb = SceneManager::FindObjectOfType<BallController>()->Body();
    struct Case {
        const char* what;
        float fromZ, x, y, z, speed;
        bool ooh;
    };
    // The first row is a clear near miss, and the rows that stay silent break one condition of it.
    // Compare x 5 at heights 4 and 7: the lower one is in the goal, the upper one passes over it
    // and counts.
    const Case cases[] = {
        {"past the post", 44.0f, 10.0f, 4.0f, 45.5f, 15.0f, true},
        {"the other end", -44.0f, -10.0f, 4.0f, -45.5f, 15.0f, true},
        {"into the goal", 44.0f, 5.0f, 4.0f, 45.5f, 15.0f, false},
        {"over the goal", 44.0f, 5.0f, 7.0f, 45.5f, 15.0f, true},
        {"already beyond", 46.0f, 10.0f, 4.0f, 47.0f, 15.0f, false},
        {"too slow", 44.0f, 10.0f, 4.0f, 45.5f, 11.9f, false},
        {"too wide", 44.0f, 14.0f, 4.0f, 45.5f, 15.0f, false},
        {"too high", 44.0f, 10.0f, 10.0f, 45.5f, 15.0f, false},
    };
    for (const Case& c : cases) {
        rb->SetPosition({c.x, c.y, c.fromZ});
        // This call lets the director remember fromZ as the earlier position. The count is read
        // after it, so a sound it might cause does not matter.
        sfx->NearMiss();
        rb->SetPosition({c.x, c.y, c.z});
        // The sign follows z, so the ball flies outward at either end.
        rb->SetVelocity({0.0f, 0.0f, c.speed * (c.z > 0 ? 1.0f : -1.0f)});
        const int played = sfx->Played();
        sfx->NearMiss();
        EXPECT_EQ(sfx->Played() - played, c.ooh ? 1 : 0) << c.what;
        if (c.ooh) {
            EXPECT_EQ(Last().src->Clip(), sfx->bank->crowdOoh.clip) << c.what;
        }
        // The remembered position is now beyond the line too, so there is no new crossing.
        sfx->NearMiss();
        EXPECT_EQ(sfx->Played() - played, c.ooh ? 1 : 0) << c.what << ": no repeat while it stays out";
    }
}

TEST_F(SfxDirectorTest, VolumesComeFromTheSettings) {
    Load();
    struct Case {
        float sfx, heard;
    };
    // Settings outside 0 to 1 are clamped: 3 is heard as 1 and -1 as 0.
    for (const Case c : {Case{1.0f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {3.0f, 1.0f}, {-1.0f, 0.0f}}) {
        GameSettings::D().sfx = c.sfx;
        GameEvents::RaiseJumped(orange, 1);
        EXPECT_FLOAT_EQ(Last().src->volume, c.heard * sfx->bank->jumpPuff.volume) << c.sfx;
        // A one-shot takes the setting when it starts, whereas the running crowd loop picks it up
        // in the director's next update.
        Frames(1);
        EXPECT_FLOAT_EQ(sfx->Crowd()->volume, 0.6f * c.heard * sfx->bank->crowdAmbience.volume) << c.sfx;
    }
    // The master volume reaches the output through the settings' hook, which start-up sets.
    GameSettings::D().master = 0.3f;
    GameSettings::Apply();
    EXPECT_FLOAT_EQ(AudioListener::Volume(), 0.3f);
    // Applying live must reach the listener as well, and a master of 4 is clamped to 1.
    GameSettings::D().master = 4.0f;
    GameSettings::ApplyLive();
    EXPECT_FLOAT_EQ(AudioListener::Volume(), 1.0f);
    // The settings are shared state, so full volume is restored and applied again.
    GameSettings::D().master = 1.0f;
    GameSettings::Apply();
}

TEST_F(SfxDirectorTest, TheDirectorsSoundsGoWithIt) {
    Load();
    const int voices = AudioMixer::Main().VoicesInUse();
    GameObject::Destroy(&sfx->gameObject());
    Frames(1);
    EXPECT_EQ(SfxDirector::Instance(), nullptr);
    EXPECT_EQ(blue->transform().Find("SFX_EngineIdle"), nullptr) << "no engine left running under a car";
    // Ten one-shot voices, one crowd loop and eight car loops are given back. The car loops are
    // children of the cars, so destroying the director's object alone would not take them along;
    // the director has to remove them itself.
    EXPECT_EQ(AudioMixer::Main().VoicesInUse(), voices - 10 - 1 - 8);
    EXPECT_NE(AudioLimiter::Instance(), nullptr) << "the limiter stays with the ears";
}
