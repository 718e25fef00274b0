#include "Runtime/Presentation/BoostPadLook.h"

#include "Engine/Render/Camera.h"
#include "Engine/Render/Renderer.h"
#include "Tests/Runtime/Match/CarWorld.h"

#include <string>

namespace {
/// Two pads of a kind side by side on the test floor, dressed as in the arena; the car takes the first.
class BoostPadLookTest : public CarWorld {
protected:
    void SetUp() override {
        CarWorld::SetUp();
        Log::SetConsole(false);
        Floor();
        GameObject::Create("cam", *scene)->AddComponent<Camera>()->transform().SetPosition({0, 6, -20});
    }
    void TearDown() override {
        Log::SetConsole(true);
        CarWorld::TearDown();
    }
    void Make(bool big) {
        const PadBuilder::Spot spots[] = {{{0, 0, 0}, big}, {{20, 0, 0}, big}};
        pads = PadBuilder::Build(*scene, spots);
        for (BoostPad* p : pads)
            looks.push_back(PadBuilder::Dress(*p));
        Frames(1); // Start
    }
    /// The pad's art part with that name ending.
    GameObject* PartOf(int pad, const std::string& part) {
        const std::string name = std::string(pads[pad]->big ? "PadBig_" : "PadSmall_") + part;
        Transform* t = pads[pad]->visual->transform().Find(name);
        return t ? &t->gameObject() : nullptr;
    }
    Renderer* RendererOf(int pad, const std::string& part) {
        GameObject* g = PartOf(pad, part);
        return g ? g->GetComponent<Renderer>() : nullptr;
    }
    /// The first pad taken by a car with an empty tank, which then leaves.
    void Take() {
        CarController* car = Car({0, 0.05f, 0});
        car->boost = 0;
        Ticks(2);
        ASSERT_FALSE(pads[0]->Ready());
        since = pads[0]->Save().sinceTaken;
        car->Body()->SetPosition({-20, 0.05f, 0});
        Physics::SyncTransforms();
    }
    /// Ticks on to the given time since the pick-up, then one look frame for each pad.
    void RunTo(float seconds, float dt = 1.0f / 60.0f) {
        while (since < seconds - 1e-4f) {
            Tick();
            since += Sim::Dt;
        }
        for (BoostPadLook* l : looks)
            l->Step(since, dt);
    }
    std::vector<BoostPad*> pads;
    std::vector<BoostPadLook*> looks;
    /// time since the pick-up (s)
    float since = 0.0f;
};
} // namespace

TEST_F(BoostPadLookTest, ABigPadTakenHidesItsOrbsFillsItsRingAndDimsOnlyItsOwnGlow) {
    Make(true);
    for (int pad : {0, 1})
        EXPECT_FALSE(PartOf(pad, "RechargeRing")->ActiveSelf()) << "the ring waits for a pick-up";
    Take();
    Renderer* trims = RendererOf(0, "NeonTrims");
    Renderer* pool = RendererOf(0, "LightPool");
    Renderer* ring = RendererOf(0, "RechargeRing");
    const Color trimsLit = trims->material->GetColor(BoostPadLook::Emission());
    const Color poolLit = pool->material->GetColor(BoostPadLook::BaseColor());

    struct Case {
        float at;
    } cases[] = {{0.5f}, {2.5f}, {5.0f}, {9.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        RunTo(c.at);
        for (const char* orb : BoostPadLook::OrbNames)
            EXPECT_FALSE(PartOf(0, orb)->ActiveSelf()) << orb;
        EXPECT_TRUE(PartOf(0, "RechargeRing")->ActiveSelf());
        EXPECT_NEAR(ring->PropertyBlock().GetFloat(BoostPadLook::Fill()), pads[0]->ReadyFraction(), 1e-6f);
        EXPECT_NEAR(pads[0]->ReadyFraction(), c.at / 10.0f, 0.01f);
        // A quarter of the glow, through the renderer's own overrides: trims by emission, the pool by
        // its base colour, each keeping only its own property.
        const Color t = trims->PropertyBlock().GetColor(BoostPadLook::Emission());
        EXPECT_NEAR(t.r, trimsLit.r * 0.25f, 1e-5f);
        EXPECT_NEAR(t.g, trimsLit.g * 0.25f, 1e-5f);
        EXPECT_FALSE(trims->PropertyBlock().Has(BoostPadLook::BaseColor()));
        EXPECT_FALSE(trims->PropertyBlock().Has(BoostPadLook::Fill()));
        EXPECT_NEAR(pool->PropertyBlock().GetColor(BoostPadLook::BaseColor()).r, poolLit.r * 0.25f, 1e-5f);
        EXPECT_FALSE(pool->PropertyBlock().Has(BoostPadLook::Emission()));
        EXPECT_FALSE(ring->PropertyBlock().Has(BoostPadLook::Emission()));
        EXPECT_FALSE(ring->PropertyBlock().Has(BoostPadLook::BaseColor()));
        // The shared material and the other pad stay as they were.
        EXPECT_EQ(trims->material->GetColor(BoostPadLook::Emission()), trimsLit);
        EXPECT_EQ(RendererOf(1, "NeonTrims")->material, trims->material);
        EXPECT_FALSE(RendererOf(1, "NeonTrims")->HasPropertyBlock());
        EXPECT_TRUE(PartOf(1, "Orb")->ActiveSelf());
        EXPECT_FALSE(PartOf(1, "RechargeRing")->ActiveSelf());
    }

    // Ready again: the ring goes, the glow is whole, the orbs pop in past full size and settle.
    RunTo(10.0f, 0.0f);
    ASSERT_TRUE(pads[0]->Ready());
    EXPECT_FALSE(PartOf(0, "RechargeRing")->ActiveSelf());
    EXPECT_EQ(trims->PropertyBlock().GetColor(BoostPadLook::Emission()), trimsLit);
    EXPECT_EQ(pool->PropertyBlock().GetColor(BoostPadLook::BaseColor()), poolLit);
    for (const char* orb : BoostPadLook::OrbNames)
        EXPECT_TRUE(PartOf(0, orb)->ActiveSelf()) << orb;
    Transform& orb = PartOf(0, "Orb")->transform();
    EXPECT_FLOAT_EQ(orb.LocalScale().x, 0.0f) << "the pop starts from nothing";
    looks[0]->Step(since, 0.6f * BoostPadLook::PopSeconds);
    EXPECT_NEAR(orb.LocalScale().x, 1.15f, 1e-4f);
    looks[0]->Step(since, 0.4f * BoostPadLook::PopSeconds);
    EXPECT_FLOAT_EQ(orb.LocalScale().x, 1.0f);
    looks[0]->Step(since, 0.1f);
    EXPECT_FLOAT_EQ(orb.LocalScale().x, 1.0f) << "and stays there";
}

TEST_F(BoostPadLookTest, ASmallPadTakenPutsItsGlowOutAndNeverShowsARing) {
    Make(false);
    EXPECT_EQ(PartOf(0, "RechargeRing"), nullptr) << "small pads have no ring";
    Take();
    RunTo(1.0f);
    for (const char* glow : {"NeonTrims", "BaseLights", "LightPool"}) {
        EXPECT_FALSE(RendererOf(0, glow)->Enabled()) << glow;
        EXPECT_TRUE(RendererOf(1, glow)->Enabled()) << glow;
    }
    EXPECT_FALSE(PartOf(0, "Orb")->ActiveSelf());
    RunTo(4.0f);
    ASSERT_TRUE(pads[0]->Ready());
    for (const char* glow : {"NeonTrims", "BaseLights", "LightPool"})
        EXPECT_TRUE(RendererOf(0, glow)->Enabled()) << glow;
    EXPECT_TRUE(PartOf(0, "Orb")->ActiveSelf());
}

TEST_F(BoostPadLookTest, ReadyOrbsBobOutOfStepSpinAndTheHaloFacesTheCamera) {
    Make(true);
    Transform& orb0 = PartOf(0, "Orb")->transform();
    Transform& orb1 = PartOf(1, "Orb")->transform();
    const float t0 = 0.4f, t1 = 0.9f;
    for (BoostPadLook* l : looks)
        l->Step(t0, 0.1f);
    const float y0 = orb0.LocalPosition().y, y1 = orb1.LocalPosition().y;
    const Quaternion r0 = orb0.Rotation();
    for (BoostPadLook* l : looks)
        l->Step(t1, 0.5f);
    // The pads stand 20 m apart in x: their bobs differ by that phase.
    const auto bob = [](float t, float x) { return 0.12f * std::sin(t * 2.1f + x); };
    EXPECT_NEAR(orb0.LocalPosition().y - y0, bob(t1, 0.0f) - bob(t0, 0.0f), 1e-5f);
    EXPECT_NEAR(orb1.LocalPosition().y - y1, bob(t1, 20.0f) - bob(t0, 20.0f), 1e-5f);
    // Half a second at 45 degrees a second, about world up.
    EXPECT_NEAR(Quaternion::Angle(orb0.Rotation(), r0), 22.5f, 0.01f);
    EXPECT_NEAR(Vector3::Dot(orb0.Rotation() * Vector3::Up(), Vector3::Up()), 1.0f, 1e-5f);
    Transform& halo = PartOf(0, "HaloBillboard")->transform();
    const Vector3 toCamera = (Camera::main()->transform().Position() - halo.Position()).Normalized();
    EXPECT_NEAR(Vector3::Dot(halo.Forward(), -toCamera), 1.0f, 1e-4f);
    // A camera sitting in the halo leaves it as it was.
    const Quaternion before = halo.Rotation();
    Camera::main()->transform().SetPosition(halo.Position());
    looks[0]->Step(t1, 0.1f);
    EXPECT_EQ(halo.Rotation(), before);
}

TEST_F(BoostPadLookTest, WithoutAModelThePadKeepsItsOwnArt) {
    const PadBuilder::Spot spot{{0, 0, 0}, true};
    BoostPad* pad = PadBuilder::Build(*scene, std::span(&spot, 1))[0];
    BoostPadLook* look = pad->gameObject().AddComponent<BoostPadLook>();
    Frames(1);
    looks.push_back(look);
    pads.push_back(pad);
    Take();
    RunTo(1.0f);
    EXPECT_TRUE(pad->visual->ActiveSelf()) << "the look took the art over, and does nothing without a model";
    EXPECT_TRUE(PartOf(0, "Orb")->ActiveSelf());
    EXPECT_FALSE(PartOf(0, "RechargeRing")->ActiveSelf());
}

TEST_F(BoostPadLookTest, PopScaleRisesToOnePointOneFiveThenSettles) {
    struct Case {
        float u, scale;
    } cases[] = {{0.0f, 0.0f}, {0.3f, 0.575f}, {0.6f, 1.15f}, {0.8f, 1.075f}, {1.0f, 1.0f}, {3.0f, 1.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(BoostPadLook::PopScale(c.u), c.scale, 1e-5f) << c.u;
}
