/*
 * Checks what happens when cars meet: who bumps whom, how hard the victim is knocked, when a bump
 * becomes a demolition, and how a demolished car returns. The fixture records the Bumped events
 * with their tick, and the tests read that list. Some tests drive one car into another through the
 * full simulation; others set the velocity the bump rule reads and call the collision callback
 * directly, so the solver adds nothing. State passes through Save and Load both to test them and
 * to set up situations that driving would reach only slowly.
 */
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/Collision.h"
#include "Tests/Runtime/Match/CarWorld.h"

namespace {
// The pointers are not owned and last only as long as the scene. Tests that replace the scene
// therefore clear the list as well.
struct BumpRecord {
    CarController* attacker;
    CarController* victim;
    bool demo;
    int64_t tick;
};

class CarContacts : public CarWorld {
protected:
    void SetUp() override {
        CarWorld::SetUp();
        Log::SetConsole(false);
        // Bumped is shared by all cars and not tied to a scene, so this one subscription keeps
        // recording when a test swaps scenes.
        sub = CarController::Bumped.Subscribe([this](CarController* a, CarController* v, bool d) {
            bumps.push_back({a, v, d, Sim::Tick});
        });
    }
    void TearDown() override {
        // The listener holds this fixture, so it has to go before the fixture does.
        CarController::Bumped.Unsubscribe(sub);
        Log::SetConsole(true);
        CarWorld::TearDown();
    }
    /// Attacker at z = 0 heading +z at speed, victim parked ahead.
    std::pair<CarController*, CarController*> Pair(float speed, const std::string& attackerTeam,
                                                   const std::string& victimTeam, float victimYaw = 0) {
        Floor();
        CarController* a = Car({0, 0.05f, -8}, 0, attackerTeam);
        CarController* v = Car({0, 0.05f, -2}, victimYaw, victimTeam);
        // Half a second lets both cars settle on the floor before the attacker gets its speed.
        // They stand 6 m apart, at z = -8 and z = -2, so at 13.4 m/s they meet within the second
        // that the tests run.
        Ticks(Steps(0.5f));
        a->Body()->SetVelocity({0, 0, speed});
        CarControls k;
        k.throttle = 1;
        InputOf(a).Hold(k);
        return {a, v};
    }
    int sub = 0;
    std::vector<BumpRecord> bumps;
};
} // namespace

TEST_F(CarContacts, BumpFromBehindKnocksTheVictimAlong) {
    auto [a, v] = Pair(13.4f, "Blue", "Orange");
    Ticks(Steps(1.0f));
    ASSERT_FALSE(bumps.empty());
    EXPECT_EQ(bumps[0].attacker, a);
    EXPECT_EQ(bumps[0].victim, v);
    EXPECT_FALSE(bumps[0].demo);
    for (const BumpRecord& b : bumps)
        EXPECT_NE(b.attacker, v) << "a victim moving away does not bump back";
    // Bumps of the same pair are at least the cooldown apart.
    for (size_t i = 1; i < bumps.size(); ++i)
        EXPECT_GE(bumps[i].tick - bumps[i - 1].tick, Steps(GamePhysics::BumpCooldown));
    EXPECT_GT(v->Body()->Velocity().z, 10.0f);
    EXPECT_FALSE(v->Demolished);
}

TEST_F(CarContacts, BumpNumbersAtTheMoment) {
    auto [a, v] = Pair(13.4f, "Blue", "Orange");
    Vector3 victimBefore, victimAfter;
    // Used only as a flag despite its name: -1 until the first bump, then 1. It also makes later
    // bumps leave the captured velocity alone.
    float closing = -1;
    const auto watch = CarController::Bumped.Subscribe([&](CarController*, CarController* victim, bool) {
        if (closing >= 0) return;
        victimAfter = victim->Body()->Velocity();
        closing = 1;
    });
    for (int i = 0; i < Steps(1.0f) && closing < 0; ++i) {
        // Taken again before each tick, so when the loop ends it holds the victim's velocity just
        // before the bumping tick.
        victimBefore = v->Body()->Velocity();
        Tick();
    }
    CarController::Bumped.Unsubscribe(watch);
    ASSERT_GE(closing, 0);
    // The solver's own push comes on top, so only the hop and the knock timer are exact to read.
    EXPECT_GT(victimAfter.y - victimBefore.y, 2.0f);
    // The loop stops in the tick of the bump, so the timer has not started to run down yet.
    EXPECT_NEAR(v->Save().knockTimer, GamePhysics::KnockGripTime, 1e-5f);
}

TEST_F(CarContacts, SupersonicDemolishesOpponentsAndBumpsMates) {
    struct Case {
        std::string victimTeam;
        bool demo;
    } cases[] = {{"Orange", true}, {"Blue", false}};
    for (const Case& c : cases) {
        SceneManager::Shutdown();
        scene = &SceneManager::CreateScene("Test");
        // The old records point to cars of the closed scene, and the wait loop below would end at
        // once on a list that is not empty.
        bumps.clear();
        auto [a, v] = Pair(24.5f, "Blue", c.victimTeam);
        a->boost = 100;
        CarControls k;
        k.throttle = 1;
        k.boost = true;
        // Replaces the throttle-only input set by Pair, so that boost holds the attacker's speed
        // over the 6 m run.
        InputOf(a).Hold(k);
        for (int i = 0; i < Steps(1.0f) && bumps.empty(); ++i)
            Tick();
        ASSERT_FALSE(bumps.empty()) << c.victimTeam;
        EXPECT_EQ(bumps[0].demo, c.demo) << c.victimTeam;
        EXPECT_EQ(v->Demolished, c.demo) << c.victimTeam;
        if (!c.demo) continue;
        EXPECT_GT(a->Body()->Velocity().z, 23.5f) << "the attacker drives on";
        EXPECT_TRUE(v->Body()->IsKinematic());
        EXPECT_FALSE(v->Box()->Enabled());
        // Exactly 3 s of steps later it is back at its side's respawn point with starting boost.
        int steps = 0;
        // Three seconds are 360 ticks; the limit of 400 ends the loop if the car never comes back.
        while (v->Demolished && steps < 400) {
            Tick();
            ++steps;
        }
        EXPECT_NEAR(steps, 360, 1);
        EXPECT_NEAR(v->BodyPosition().z, -GamePhysics::RespawnZ, 0.2f);
        EXPECT_EQ(v->boost, GamePhysics::BoostStart);
        EXPECT_TRUE(v->Box()->Enabled());
    }
}

TEST_F(CarContacts, SaveLoadRoundTripAndDemolishedState) {
    Floor();
    CarController* car = Car();
    CarControls k;
    k.throttle = 1;
    k.steer = 0.5f;
    InputOf(car).Hold(k);
    // A second of driving in a curve gives speed, spin and rotation real values, so a field that
    // Load forgets is less likely to match by chance.
    Ticks(Steps(1.0f));
    const CarController::State s = car->Save();
    // No tick runs between the two saves, so any difference comes from saving or loading.
    car->Load(s);
    const CarController::State again = car->Save();
    EXPECT_EQ(again.pos, s.pos);
    EXPECT_EQ(again.vel, s.vel);
    EXPECT_EQ(again.spin, s.spin);
    EXPECT_EQ(again.rot, s.rot);
    EXPECT_EQ(again.boost, s.boost);
    EXPECT_EQ(again.maxSpin, s.maxSpin);
    EXPECT_EQ(again.surfaceNormal, s.surfaceNormal);
    EXPECT_EQ(again.preVel, s.preVel);

    // A demolished state loaded onto a live car hides it and keeps the saved timer.
    CarController::State demo = s;
    // Only the flag and the timer change. Load has to work out from them that the body becomes
    // kinematic, and the 0.5 s left must last 60 ticks.
    demo.demolished = true;
    demo.demoTimer = 0.5f;
    car->Load(demo);
    EXPECT_TRUE(car->Demolished);
    EXPECT_TRUE(car->Body()->IsKinematic());
    int steps = 0;
    while (car->Demolished && steps < 200) {
        Tick();
        ++steps;
    }
    EXPECT_NEAR(steps, 60, 1);
}

TEST_F(CarContacts, BlastIgnoresFrozenAndDemolishedCars) {
    Floor();
    CarController* car = Car();
    Ticks(10);
    car->SetFrozen(true);
    car->Blast({0, 5, 0}, {1, 0, 0}, 1);
    // Read without a tick in between, so neither gravity nor the solver can blur the result; the
    // same goes for the two blasts below.
    EXPECT_EQ(car->Body()->Velocity(), Vector3::Zero());
    car->SetFrozen(false);
    car->Blast({0, 5, 0}, {}, 1);
    EXPECT_NEAR(car->Body()->Velocity().y, 5, 1e-4f);
    // The last argument of Blast is the knock time, and it lands in the saved timer unchanged.
    EXPECT_NEAR(car->Save().knockTimer, 1, 1e-6f);
    car->Demolish();
    car->Blast({0, 5, 0}, {}, 2);
    EXPECT_EQ(car->Body()->Velocity(), Vector3::Zero());
}

namespace {
/// A contact report as car `self` would receive it from `other`, at a point in self's car space.
Collision ContactFrom(CarController* self, CarController* other, Vector3 localPoint) {
    Collision c;
    c.rigidbody = other->Body();
    c.collider = other->Box();
    ContactPoint p;
    // Given in the receiving car's own space, so a z of 0.75 means the same place on the car
    // wherever it stands.
    p.point = self->BodyPoint(localPoint);
    p.normal = Vector3::Back();
    c.contacts.push_back(p);
    return c;
}
// The bump rule takes its closing speed from preVel, not from the body's current velocity. Writing
// it through the state sets an exact closing speed while the body itself does not speed up.
void SetPreVel(CarController* car, Vector3 v) {
    CarController::State s = car->Save();
    s.preVel = v;
    car->Load(s);
}
} // namespace

TEST_F(CarContacts, BumpRuleTable) {
    Physics::SetGravity({0, 0, 0});
    struct Case {
        float closing;
        bool victimInAir;
        Vector3 contactLocal; // in the attacker's car space
        bool bumps;
        const char* what;
    } cases[] = {
        {0.0f, false, {0, 0.3f, 0.75f}, false, "not closing"},
        {13.4f, false, {0, 0.3f, 0.75f}, true, "13.4 on the ground"},
        {21.0f, false, {0, 0.3f, 0.75f}, true, "21 on the ground"},
        {30.0f, false, {0, 0.3f, 0.75f}, true, "30 on the ground"},
        {13.4f, true, {0, 0.3f, 0.75f}, true, "13.4 in the air"},
        {21.0f, true, {0, 0.3f, 0.75f}, true, "21 in the air"},
        {13.4f, false, {0, 0.3f, 0.2f}, false, "behind the bumper zone"},
    };
    for (const Case& c : cases) {
        SceneManager::Shutdown();
        scene = &SceneManager::CreateScene("Test");
        bumps.clear();
        if (!c.victimInAir) Floor();
        CarController* a = Car({0, 0.05f, 0}, 0, "Blue");
        CarController* v = Car({0, 0.05f, 1.6f}, 0, "Orange");
        // On the floor the cars get 30 ticks to settle; in the air one tick is enough, as there is
        // no ground to find.
        Ticks(c.victimInAir ? 1 : 30);
        SetPreVel(a, {0, 0, c.closing});
        SetPreVel(v, {});
        const Vector3 before = v->Body()->Velocity();
        // Called by hand, with no simulation step after it, so the change in velocity is the bump
        // alone and can be compared to 1e-4.
        a->OnCollisionStay(ContactFrom(a, v, c.contactLocal));
        const Vector3 d = v->Body()->Velocity() - before;
        ASSERT_EQ(!bumps.empty(), c.bumps) << c.what;
        if (!c.bumps) continue;
        const float knock = GamePhysics::BumpKnock(c.closing, !c.victimInAir);
        const float hop = GamePhysics::BumpHop(c.closing);
        // Knocked along the attacker's motion, hopping along the victim's up on the ground.
        const Vector3 h = c.victimInAir ? Vector3::Up() : v->BodyUp();
        // The attacker moves along +z, so the knock is on z. For a victim in the air the hop is
        // plain world up; on the ground it follows the car's own up.
        const Vector3 expected = Vector3{0, 0, knock} + h * hop;
        EXPECT_NEAR((d - expected).Magnitude(), 0, 1e-4f) << c.what;
    }
}

TEST_F(CarContacts, CooldownPerPairAndTeammatesAreOnlyBumped) {
    Physics::SetGravity({0, 0, 0});
    CarController* a = Car({0, 5, 0}, 0, "Blue");
    CarController* v = Car({0, 5, 1.6f}, 0, "Orange");
    CarController* third = Car({0.5f, 5, 1.6f}, 0, "Orange");
    SetPreVel(a, {0, 0, 20});
    a->OnCollisionStay(ContactFrom(a, v, {0, 0.3f, 0.75f}));
    // No tick runs in this test, so the cooldown from the first report cannot have run down and
    // the second must be refused.
    a->OnCollisionStay(ContactFrom(a, v, {0, 0.3f, 0.75f}));
    EXPECT_EQ(bumps.size(), 1u) << "the same pair waits 0.25 s";
    a->OnCollisionStay(ContactFrom(a, third, {0, 0.3f, 0.75f}));
    EXPECT_EQ(bumps.size(), 2u) << "another car can be bumped at once";

    // A supersonic car only bumps a teammate.
    CarController* mate = Car({-3, 5, 1.6f}, 0, "Blue");
    CarController::State s = a->Save();
    s.supersonic = true;
    // Cleared so that the cooldown left by the earlier bumps cannot hide this one.
    s.bumpCooldown = 0;
    s.preVel = {0, 0, 24.5f};
    a->Load(s);
    a->OnCollisionStay(ContactFrom(a, mate, {0, 0.3f, 0.75f}));
    ASSERT_EQ(bumps.size(), 3u);
    EXPECT_FALSE(bumps.back().demo);
    EXPECT_FALSE(mate->Demolished);
}

TEST_F(CarContacts, ADemolishedCarIsOutOfTheWorldAndWaitsForAFreeSpot) {
    Floor();
    CarController* victim = Car({0, 0.05f, 10}, 0, "Orange");
    Ticks(30);
    victim->Demolish();
    Physics::SyncTransforms();
    RaycastHit hit;
    // The ray starts 3 m above the car and reaches 5 m down, so it ends on the floor, which has no
    // rigidbody. A hit on the car would report its body.
    ASSERT_TRUE(Physics::Raycast(victim->BodyPosition() + Vector3{0, 3, 0}, Vector3::Down(), hit, 5));
    EXPECT_EQ(hit.rigidbody, nullptr) << "rays pass through a demolished car";
    // A mate on the respawn point gets a moment to clear it, without a fling.
    CarController* mate = Car(victim->respawnPos, 0, "Orange");
    // This is 390 ticks: past the 360 of the normal wait, but short of the 420 at which the next
    // test sees a blocked car return anyway.
    Ticks(Steps(GamePhysics::DemoRespawnTime) + 30);
    EXPECT_TRUE(victim->Demolished);
    mate->Body()->SetPosition(victim->respawnPos + Vector3{6, 0, 0});
    Physics::SyncTransforms();
    // Capturing starts only now, so the respawn message must be the single line. It comes at about
    // 392 ticks, or 3.27 s, printed as 3.3.
    LogCapture log;
    Ticks(2);
    EXPECT_FALSE(victim->Demolished);
    EXPECT_NEAR((victim->BodyPosition() - victim->respawnPos).Magnitude(), 0, 0.05f);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text, "CAR RESPAWN  Orange after 3.3 s");
}

TEST_F(CarContacts, ACarParkedOnTheRespawnPointDelaysItHalfASecondAtMost) {
    Floor();
    CarController* victim = Car({0, 0.05f, 10}, 0, "Orange");
    Ticks(30);
    victim->Demolish();
    // Another team's car parked on the spot for good.
    Car(victim->respawnPos, 0, "Blue");
    LogCapture log;
    // 3.5 s are 420 ticks. After 419 the car must still be out, and the next tick brings it back
    // although the spot is still taken.
    Ticks(Steps(GamePhysics::DemoRespawnTime + 0.5f) - 1);
    EXPECT_TRUE(victim->Demolished);
    Ticks(1);
    EXPECT_FALSE(victim->Demolished);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines[0].text, "CAR RESPAWN  Orange after 3.5 s");
}
