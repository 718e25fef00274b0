/*
 * Tests particle emission, ageing, shapes and curves, mostly by stepping systems by hand so that
 * ages and counts can be worked out in advance. A test fills in a Data, Make attaches and
 * configures the system, Play starts it, and Simulate advances it before the particles are read
 * back. Play, Stop and Clear reach child systems by default, but Simulate advances just the one it
 * is called on. One test goes through the frame loop instead, and the last hands its systems to a
 * ParticlePass to check sorting and batching.
 */
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Physics/Physics.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/ParticlePass.h"
#include "Tests/TestSupport.h"

#include <cmath>

namespace {
class ParticleSystemTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Physics settings are shared between tests, and the gravity test counts on 9.81.
        Physics::ResetSettings();
        SceneManager::CreateScene("Test");
    }
    // Leaves the system configured but not playing, so a test can still place it or set its
    // emission scale before Play.
    static ParticleSystem* Make(const char* name, const ParticleSystem::Data& d, Transform* parent = nullptr) {
        GameObject* go = GameObject::Create(name);
        if (parent) go->transform().SetParent(parent, false);
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->Configure(d);
        return ps;
    }
    /// One burst of n at the start of a one-second cycle.
    static ParticleSystem::Data Burst(int n, float life = 0.5f) {
        ParticleSystem::Data d;
        d.bursts = {{0.0f, n}};
        d.startLifetime = life;
        // Tests with larger bursts have to raise this cap themselves, as the 200 and 1500 particle
        // ones do.
        d.maxParticles = 100;
        return d;
    }
    static void Run(ParticleSystem& ps, float seconds, float dt = 1.0f / 60.0f) {
        // The small slack prevents an extra step when the summed floats land just short of the
        // end: 0.5 s at 1/60 s takes 30 steps.
        for (float t = 0; t < seconds - 1e-4f; t += dt)
            ps.Simulate(dt);
    }
};
} // namespace

TEST_F(ParticleSystemTest, ABurstLivesItsLifetimeAndThenTheSystemStops) {
    ParticleSystem* ps = Make("fx", Burst(12, 0.5f));
    EXPECT_FALSE(ps->IsPlaying());
    ps->Simulate(0.1f);
    EXPECT_EQ(ps->ParticleCount(), 0) << "nothing before Play";
    ps->Play();
    ps->Simulate(1.0f / 60.0f);
    EXPECT_EQ(ps->ParticleCount(), 12);
    // One step plus 27 more gives an age of about 0.467 s, under the 0.5 s lifetime; the next 0.1
    // s crosses it.
    Run(*ps, 0.45f);
    EXPECT_EQ(ps->ParticleCount(), 12) << "still within the lifetime";
    Run(*ps, 0.1f);
    EXPECT_EQ(ps->ParticleCount(), 0);
    Run(*ps, 0.5f);
    EXPECT_FALSE(ps->IsEmitting()) << "the one cycle is over";
    EXPECT_FALSE(ps->IsPlaying()) << "and nothing is left";
    // About 1.067 s were simulated since Play, yet the time holds at the end of the one-second
    // cycle. The 0.1 s before Play does not count.
    EXPECT_FLOAT_EQ(ps->PlaybackTime(), 1.0f);
}

TEST_F(ParticleSystemTest, StopLetsParticlesLiveOutClearRemovesThemAndBothReachTheChildren) {
    ParticleSystem::Data d;
    d.looping = true;
    d.rateOverTime = 60.0f;
    d.startLifetime = 1.0f;
    ParticleSystem* root = Make("root", d);
    ParticleSystem* child = Make("child", d, &root->transform());
    ParticleSystem* grandchild = Make("grandchild", d, &child->transform());
    root->Play();
    for (ParticleSystem* ps : {root, child, grandchild})
        EXPECT_TRUE(ps->IsPlaying() && ps->IsEmitting()) << ps->gameObject().Name();
    // Each system is stepped on its own because Simulate does not pass on to children.
    Run(*root, 0.5f);
    Run(*child, 0.5f);
    Run(*grandchild, 0.5f);
    // Three systems at 60 per second for 0.5 s make 90, and none has reached its one-second
    // lifetime yet.
    EXPECT_NEAR(ParticleSystem::LiveCount(root->gameObject()), 90, 6);

    root->Stop();
    for (ParticleSystem* ps : {root, child, grandchild}) {
        EXPECT_FALSE(ps->IsEmitting());
        const int before = ps->ParticleCount();
        ps->Simulate(0.1f);
        EXPECT_GT(ps->ParticleCount(), 0) << "emitted particles live on";
        EXPECT_LE(ps->ParticleCount(), before) << "but no new ones come";
    }
    child->Clear(false);
    EXPECT_EQ(child->ParticleCount(), 0);
    EXPECT_GT(grandchild->ParticleCount(), 0) << "without children, Clear stays on its own system";
    root->Clear();
    EXPECT_EQ(ParticleSystem::LiveCount(root->gameObject()), 0);

    root->Play(false);
    EXPECT_TRUE(root->IsPlaying());
    EXPECT_FALSE(child->IsPlaying()) << "Play without children leaves them";
    // The first argument includes the children; the mode also removes live particles, so the root
    // is dead at once instead of after they expire.
    root->Stop(true, ParticleStop::StopEmittingAndClear);
    EXPECT_FALSE(root->IsAlive());
}

TEST_F(ParticleSystemTest, RateOverTimeSettlesAtRateTimesLifetimeAndTheCapHolds) {
    struct Case {
        float rate, life;
        int cap;
        // The expected count is rate times lifetime, limited by the cap: 40 x 0.35 = 14, and 120 x
        // 0.5 = 60 unless the cap of 20 cuts it.
        int expect;
    } cases[] = {{40.0f, 0.35f, 100, 14}, {120.0f, 0.5f, 100, 60}, {120.0f, 0.5f, 20, 20}, {0.0f, 1.0f, 100, 0}};
    for (const Case& c : cases) {
        ParticleSystem::Data d;
        d.looping = true;
        d.duration = 0.3f; // several cycles: the rate carries over the wrap
        d.rateOverTime = c.rate;
        d.startLifetime = c.life;
        d.maxParticles = c.cap;
        ParticleSystem* ps = Make("rate", d);
        ps->Play();
        int peak = 0;
        // Three seconds cover ten cycles and outlast each lifetime in the table, so births and
        // deaths have balanced by the end.
        for (int i = 0; i < 180; ++i) {
            ps->Simulate(1.0f / 60.0f);
            // The peak is tracked at each step because a brief overshoot of the cap would not show
            // in the final count.
            peak = std::max(peak, ps->ParticleCount());
        }
        EXPECT_NEAR(ps->ParticleCount(), c.expect, 2) << c.rate << " x " << c.life;
        EXPECT_LE(peak, c.cap);
        EXPECT_EQ(ps->Capacity(), c.cap) << "no growth past the reserve";
    }
}

TEST_F(ParticleSystemTest, LoopingBurstsComeBackEachCycleAndRepeatWithinOne) {
    // The 0.05 s life is shorter than the 0.125 s gap between bursts, so the count drops to zero
    // in between and each burst shows up as a rise.
    ParticleSystem::Data d = Burst(5, 0.05f);
    d.looping = true;
    d.duration = 0.5f;
    // Start at 0 s, five particles, three repeats, 0.125 s apart. At 1/64 s a step that is every 8
    // steps, and the next cycle starts at step 32.
    d.bursts = {{0.0f, 5, 3, 0.125f}};
    ParticleSystem* ps = Make("loop", d);
    ps->Play();
    std::vector<int> births;
    int last = 0;
    // Steps that binary floats hold exactly, so that no burst slips into a neighbouring frame.
    for (int i = 0; i < 64; ++i) {
        ps->Simulate(1.0f / 64.0f);
        if (ps->ParticleCount() > last) births.push_back(i);
        last = ps->ParticleCount();
    }
    // Three bursts 1/8 s apart in each 0.5 s cycle, two cycles in one second.
    EXPECT_EQ(births, (std::vector<int>{0, 8, 16, 32, 40, 48})) << ::testing::PrintToString(births);
    EXPECT_TRUE(ps->IsPlaying());
}

TEST_F(ParticleSystemTest, WorldSpaceParticlesStayBehindWhileLocalOnesMoveWithTheObject) {
    for (ParticleSpace space : {ParticleSpace::World, ParticleSpace::Local}) {
        ParticleSystem::Data d = Burst(1, 5.0f);
        d.startSpeed = 0.0f;
        d.simulationSpace = space;
        ParticleSystem* ps = Make("space", d);
        ps->transform().SetPosition({1, 2, 3});
        ps->Play();
        ps->Simulate(0.01f);
        ps->transform().SetPosition({11, 2, 3});
        // The particle sits at the object's own origin, so turning the object must not move it in
        // either space.
        ps->transform().SetRotation(Quaternion::Euler(0, 90, 0));
        ps->Simulate(0.01f);
        // The world particle keeps its birthplace at x = 1, while the local one follows the object
        // to x = 11.
        const Vector3 expected = space == ParticleSpace::World ? Vector3{1, 2, 3} : Vector3{11, 2, 3};
        EXPECT_LT(Vector3::Distance(ps->ParticlePosition(0), expected), 1e-4f) << static_cast<int>(space);
    }
}

TEST_F(ParticleSystemTest, WorldSpaceEmissionSpreadsAlongThePathTheObjectMoved) {
    ParticleSystem::Data d;
    d.looping = true;
    d.rateOverTime = 600.0f;
    d.startLifetime = 1.0f;
    d.startSpeed = 0.0f;
    d.simulationSpace = ParticleSpace::World;
    ParticleSystem* ps = Make("trail", d);
    ps->Play();
    // This step gives the system a previous position to spread from. Clearing afterwards removes
    // the particles born there without stopping emission.
    ps->Simulate(1.0f / 60.0f);
    ps->Clear(false);
    ps->transform().SetPosition({0, 0, 10});
    ps->Simulate(1.0f / 60.0f);
    // 600 per second over 1/60 s is about 10 births, spread between z = 0 and z = 10.
    ASSERT_GE(ps->ParticleCount(), 8);
    float lo = 99, hi = -99;
    for (int i = 0; i < ps->ParticleCount(); ++i) {
        lo = std::min(lo, ps->ParticlePosition(i).z);
        hi = std::max(hi, ps->ParticlePosition(i).z);
    }
    EXPECT_LT(lo, 4.0f) << "not all bunched at the new place";
    EXPECT_GT(hi, 6.0f);
}

TEST_F(ParticleSystemTest, SizeColourAndSpeedFollowTheirCurvesOverTheLife) {
    ParticleSystem::Data d = Burst(1, 1.0f);
    d.startSize = 2.0f;
    d.startSpeed = 4.0f;
    d.angle = 0.0f;
    d.startColor = {1.0f, 0.5f, 0.2f, 1.0f};
    d.startColorAlt = d.startColor;
    d.sizeOverLifetime = FloatCurve::Linear(1.0f, 0.0f);
    d.colorOverLifetime = ColorCurve::Linear(Color::White(), Color{1, 1, 1, 0});
    // The near-vertical drop just after half life works as a switch: full speed up to 0.5, none
    // from 0.5001 on.
    d.speedOverLifetime = {{0.0f, 1.0f}, {0.5f, 1.0f}, {0.5001f, 0.0f}};
    ParticleSystem* ps = Make("curves", d);
    ps->Play();
    // The tiny step gives birth to the particle at almost zero age, so the two quarter-second
    // steps bring it to half life.
    ps->Simulate(1e-6f);
    ps->Simulate(0.25f);
    ps->Simulate(0.25f);
    // The curve scales the start size: 2.0 x 0.5 = 1.0.
    EXPECT_NEAR(ps->ParticleSize(0), 1.0f, 1e-4f) << "half size at half life";
    EXPECT_NEAR(ps->ParticleColor(0).a, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(ps->ParticleColor(0).g, 0.5f) << "the start colour is kept under a white curve";
    const float z = ps->ParticlePosition(0).z;
    EXPECT_NEAR(z, 2.0f, 1e-3f) << "4 m/s along +z for half a second";
    ps->Simulate(0.25f);
    EXPECT_FLOAT_EQ(ps->ParticlePosition(0).z, z) << "the speed curve stopped it";
}

TEST_F(ParticleSystemTest, ShapesAimWhereTheySay) {
    // minZ and maxZ bound the z part of the unit travel direction; flat marks the case whose
    // particles must also start on the rim.
    struct Case {
        const char* name;
        ParticleShape shape;
        float angle;
        bool shell;
        float minZ, maxZ;
        bool flat;
    } cases[] = {
        {"narrow cone", ParticleShape::Cone, 0.0f, false, 0.999f, 1.0f, false},
        {"flat ring", ParticleShape::Cone, 90.0f, true, -1e-3f, 1e-3f, true},
        {"hemisphere", ParticleShape::Hemisphere, 0.0f, false, 0.0f, 1.0f, false},
        {"sphere", ParticleShape::Sphere, 0.0f, false, -1.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        ParticleSystem::Data d = Burst(200, 10.0f);
        d.shape = c.shape;
        d.angle = c.angle;
        d.fromShell = c.shell;
        d.radius = 1.0f;
        d.startSpeed = 1.0f;
        d.maxParticles = 200;
        ParticleSystem* ps = Make(c.name, d);
        ps->Play();
        // A very short step, so the positions recorded next are practically the birth positions.
        ps->Simulate(1e-3f);
        const std::vector<Vector3> born = [&] {
            std::vector<Vector3> v;
            for (int i = 0; i < ps->ParticleCount(); ++i)
                v.push_back(ps->ParticlePosition(i));
            return v;
        }();
        // At speed 1 for one second, the distance moved from birth is itself the unit direction.
        // Matching by index works because the 10 s life keeps any particle from dying in between.
        ps->Simulate(1.0f);
        ASSERT_EQ(ps->ParticleCount(), 200) << c.name;
        float lowest = 2, highest = -2;
        for (int i = 0; i < ps->ParticleCount(); ++i) {
            const Vector3 dir = ps->ParticlePosition(i) - born[static_cast<size_t>(i)];
            EXPECT_NEAR(dir.Magnitude(), 1.0f, 1e-3f) << c.name;
            lowest = std::min(lowest, dir.z);
            highest = std::max(highest, dir.z);
            if (c.flat) {
                EXPECT_NEAR(born[static_cast<size_t>(i)].Magnitude(), 1.0f, 1e-3f) << "born on the rim";
            }
        }
        EXPECT_GE(lowest, c.minZ) << c.name;
        EXPECT_LE(highest, c.maxZ + 1e-4f) << c.name;
        // The range -1 to 1 alone would also accept a hemisphere, so backward directions are
        // demanded separately.
        if (c.shape == ParticleShape::Sphere) {
            EXPECT_LT(lowest, -0.5f) << "a sphere sends some backwards";
        }
    }
}

TEST_F(ParticleSystemTest, GravityPullsDownInWorldSpaceWhateverTheObjectsTurn) {
    ParticleSystem::Data d = Burst(1, 5.0f);
    d.startSpeed = 0.0f;
    d.gravityModifier = 0.5f;
    ParticleSystem* ps = Make("fall", d);
    // With this turn, gravity applied in the object's own axes would show up as movement along z.
    ps->transform().SetRotation(Quaternion::Euler(90, 0, 0));
    ps->Play();
    Run(*ps, 1.0f, 0.01f);
    const Vector3 p = ps->ParticlePosition(0);
    // Half g t squared with g halved by the modifier: 0.5 x 0.5 x 9.81 is about 2.45 m after one
    // second. The tolerance covers integrating in 0.01 s steps.
    EXPECT_NEAR(p.y, -0.5f * 0.5f * 9.81f, 0.1f);
    EXPECT_NEAR(p.x, 0.0f, 1e-4f);
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
}

TEST_F(ParticleSystemTest, TheEmissionScaleThinsBurstsAndRatesButKeepsOne) {
    struct Case {
        float scale;
        int burst;
        // Half of 1 still emits 1, and a quarter of 6 is 1.5, which comes out as 2.
        int expect;
    } cases[] = {{1.0f, 10, 10}, {0.5f, 10, 5}, {0.5f, 1, 1}, {0.25f, 6, 2}};
    for (const Case& c : cases) {
        ParticleSystem* ps = Make("scaled", Burst(c.burst));
        ps->SetEmissionScale(c.scale);
        ps->Play();
        ps->Simulate(0.01f);
        EXPECT_EQ(ps->ParticleCount(), c.expect) << c.scale << " of " << c.burst;
    }
    ParticleSystem::Data d;
    d.looping = true;
    d.rateOverTime = 100.0f;
    d.startLifetime = 10.0f;
    ParticleSystem* ps = Make("rate", d);
    ps->SetEmissionScale(0.5f);
    ps->Play();
    Run(*ps, 1.0f);
    // 100 per second at half scale for one second is 50, and the 10 s lifetime means none has
    // died.
    EXPECT_NEAR(ps->ParticleCount(), 50, 2);
}

TEST_F(ParticleSystemTest, TheFrameLoopRunsItOnScaledTime) {
    ParticleSystem::Data d = Burst(4, 1.0f);
    ParticleSystem* ps = Make("loop", d);
    ps->Play();
    Frames(1);
    EXPECT_EQ(ps->ParticleCount(), 4);
    Time::timeScale = 0.0f;
    Frames(120);
    EXPECT_EQ(ps->ParticleCount(), 4) << "paused time keeps them";
    // Ageing resumes only once the scale is restored; the 70 frames then outlast the one-second
    // life.
    Time::timeScale = 1.0f;
    Frames(70);
    EXPECT_EQ(ps->ParticleCount(), 0);
}

TEST_F(ParticleSystemTest, LiveCountSkipsInactiveObjects) {
    ParticleSystem* root = Make("root", Burst(3));
    ParticleSystem* child = Make("child", Burst(4), &root->transform());
    root->Play();
    root->Simulate(0.01f);
    child->Simulate(0.01f);
    EXPECT_EQ(ParticleSystem::LiveCount(root->gameObject()), 7);
    child->gameObject().SetActive(false);
    // The child's four particles still exist but drop out of the total along with their object.
    EXPECT_EQ(ParticleSystem::LiveCount(root->gameObject()), 3);
}

TEST_F(ParticleSystemTest, ThePassSortsAlphaBackToFrontAndBatchesByBlend) {
    GameObject* camGo = GameObject::Create("cam");
    Camera* cam = camGo->AddComponent<Camera>();
    ParticleSystem::Data d = Burst(1, 5.0f);
    d.startSpeed = 0.0f;
    d.blend = BlendMode::Alpha;
    // Created in neither ascending nor descending order of depth, so the pass has to sort them.
    for (float z : {5.0f, 20.0f, 10.0f}) {
        ParticleSystem* ps = Make("smoke", d);
        ps->transform().SetPosition({0, 0, z});
        ps->Play();
        ps->Simulate(0.01f);
    }
    d.blend = BlendMode::Additive;
    d.bursts = {{0.0f, 1500}};
    d.maxParticles = 1500;
    ParticleSystem* glow = Make("glow", d);
    glow->Play();
    glow->Simulate(0.01f);

    ParticlePass pass;
    pass.Collect(*cam);
    const auto draws = pass.Draws();
    // The three alpha systems share one batch, while the 1500 additive particles split into 1023
    // and 477.
    ASSERT_EQ(draws.size(), 3u) << "one alpha batch, then the additive ones in batches of 1023";
    EXPECT_EQ(draws[0].material->Blend(), BlendMode::Alpha);
    ASSERT_EQ(draws[0].transforms.size(), 3u);
    EXPECT_EQ(draws[0].transforms[0].m[2], 20.0f) << "farthest first";
    EXPECT_EQ(draws[0].transforms[1].m[2], 10.0f);
    EXPECT_EQ(draws[0].transforms[2].m[2], 5.0f);
    EXPECT_EQ(draws[1].material->Blend(), BlendMode::Additive);
    EXPECT_EQ(draws[1].transforms.size(), 1023u);
    EXPECT_EQ(draws[2].transforms.size(), 477u);
    EXPECT_EQ(pass.ParticleCount(), 1503);

    glow->gameObject().SetActive(false);
    // Collecting again replaces the earlier result, so just the alpha batch remains.
    pass.Collect(*cam);
    EXPECT_EQ(pass.Draws().size(), 1u) << "an inactive system draws nothing";
}
