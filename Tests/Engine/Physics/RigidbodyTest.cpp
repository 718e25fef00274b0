/*
 * Drives rigidbodies through forces, velocity writes, locks, sleep and saved states, and compares
 * the outcome after a known number of steps with values worked out by hand. Steps advances the
 * simulation by steps of Dt, 1/120 s. Forces and torques wait for the next step, while written
 * velocities, poses and locks apply at once, so many checks look at the body both before and after
 * stepping. Tests that need undisturbed motion first set gravity to zero. Loops that create a body
 * per case destroy it and flush, so that the next one starts alone.
 */
#include "Engine/Core/Mathf.h"
#include "Engine/Core/Time.h"
#include "Tests/Engine/Physics/PhysicsFixture.h"

#include <bit>
#include <cmath>

namespace {
using RigidbodyTest = PhysicsTest;

// Compares the bit patterns, which is stricter than ==: it tells 0 from -0 and accepts no rounding
// difference.
void ExpectBitEqual(Vector3 a, Vector3 b, const char* what) {
    EXPECT_EQ(std::bit_cast<uint32_t>(a.x), std::bit_cast<uint32_t>(b.x)) << what;
    EXPECT_EQ(std::bit_cast<uint32_t>(a.y), std::bit_cast<uint32_t>(b.y)) << what;
    EXPECT_EQ(std::bit_cast<uint32_t>(a.z), std::bit_cast<uint32_t>(b.z)) << what;
}
} // namespace

// Runs the same 60 steps with three masses and inertias and wants identical bits. Acceleration
// mode therefore has to bypass both: multiplying by the mass and dividing again could already
// change the last bit.
TEST_F(RigidbodyTest, AccelerationModeIgnoresMassAndInertia) {
    Physics::SetGravity(Vector3::Zero());
    struct Case {
        float mass;
        Vector3 inertia; // zero: from the collider
    } cases[] = {{1.0f, {}}, {10.0f, {5.0f, 1.0f, 0.2f}}, {0.16666667f, {0.01f, 0.02f, 0.03f}}};
    std::vector<Rigidbody::State> results;
    for (const Case& c : cases) {
        Rigidbody* rb = CarBody("Car", {0.0f, 5.0f, 0.0f}, c.mass);
        if (c.inertia.x > 0.0f) rb->SetInertiaTensor(c.inertia);
        // A high cap, so that clamping cannot make different spins look equal.
        rb->SetMaxAngularVelocity(50.0f);
        for (int i = 0; i < 60; ++i) {
            // a wheel spring at the front right, and air roll about the body axis
            const Vector3 wheel = rb->Position() + rb->Rotation() * Vector3{0.18f, 0.18f, 0.35f};
            // The point and direction follow the car's pose, which feeds each result into the next
            // step. A small difference between the cases would grow instead of staying hidden.
            rb->AddForceAtPosition(rb->Rotation() * Vector3{0.0f, 3.0f, 0.0f}, wheel,
                                   ForceMode::Acceleration);
            rb->AddRelativeTorque({0.5f, 0.0f, 2.0f}, ForceMode::Acceleration);
            Steps(1);
        }
        // The state is taken before the body is destroyed. The flush then removes the car at once,
        // as the next one is created in the same place.
        results.push_back(rb->Save());
        GameObject::Destroy(&rb->gameObject());
        SceneManager::FlushDestroyed();
    }
    for (size_t i = 1; i < results.size(); ++i) {
        ExpectBitEqual(results[i].position, results[0].position, "position");
        ExpectBitEqual(results[i].velocity, results[0].velocity, "velocity");
        ExpectBitEqual(results[i].angularVelocity, results[0].angularVelocity, "spin");
    }
    // Guards against an empty success: three cars that never turned would also be equal.
    EXPECT_GT(results[0].angularVelocity.Magnitude(), 1.0f);
}

TEST_F(RigidbodyTest, FirstStepOfAnAccelerationAtAPoint) {
    Physics::SetGravity(Vector3::Zero());
    Rigidbody* rb = CarBody("Car", {0.0f, 5.0f, 0.0f}, 3.0f);
    const Vector3 com = rb->WorldCenterOfMass();
    // The lever is measured from the centre of mass, which for this body is not the same point as
    // Position().
    const Vector3 at = com + Vector3{1.0f, 0.0f, 0.0f};
    rb->AddForceAtPosition({0.0f, 2.0f, 0.0f}, at, ForceMode::Acceleration);
    EXPECT_EQ(rb->Velocity(), Vector3::Zero()) << "nothing happens before the step";
    Steps(1);
    // 2 m/s² for 1/120 s gives about 0.0167 m/s, whatever the mass of 3.
    EXPECT_NEAR(rb->Velocity().y, 2.0f * Dt, 1e-7f);
    // r x a = (1,0,0) x (0,2,0) = (0,0,2) rad/s², no inertia involved
    EXPECT_NEAR(rb->AngularVelocity().z, 2.0f * Dt, 1e-7f);
    EXPECT_NEAR(rb->AngularVelocity().x, 0.0f, 1e-7f);
}

// The four modes differ in two choices: whether mass and inertia divide the input, and whether it
// acts over Dt or in full. Force does both, Acceleration uses just the time, Impulse just the
// mass, and VelocityChange neither. A push of 4 on mass 2 thus gives 4 / 2 / 120 = 0.0167 m/s as a
// Force but 2 m/s as an Impulse.
TEST_F(RigidbodyTest, ForceModesScaleByMassAndInertia) {
    Physics::SetGravity(Vector3::Zero());
    struct Case {
        ForceMode mode;
        float expectedVy;   // after one step, mass 2, force 4 up
        float expectedSpin; // after one step, inertia 0.5 about y, torque 1 about y
    } cases[] = {
        {ForceMode::Force, 4.0f / 2.0f * Dt, 1.0f / 0.5f * Dt},
        {ForceMode::Acceleration, 4.0f * Dt, 1.0f * Dt},
        {ForceMode::Impulse, 4.0f / 2.0f, 1.0f / 0.5f},
        {ForceMode::VelocityChange, 4.0f, 1.0f},
    };
    for (const Case& c : cases) {
        Rigidbody* rb = DynamicBox("Box", {0.0f, 10.0f, 0.0f}, {1, 1, 1}, 2.0f);
        rb->SetInertiaTensor({0.5f, 0.5f, 0.5f});
        // Keeps the cap well above the largest expected spin of 2 rad/s.
        rb->SetMaxAngularVelocity(100.0f);
        rb->AddForce({0.0f, 4.0f, 0.0f}, c.mode);
        rb->AddTorque({0.0f, 1.0f, 0.0f}, c.mode);
        // Even the two modes that act in full do not change the velocity until the step.
        EXPECT_EQ(rb->Velocity(), Vector3::Zero()) << "mode " << int(c.mode) << " waits for the step";
        Steps(1);
        EXPECT_NEAR(rb->Velocity().y, c.expectedVy, 1e-5f) << "mode " << int(c.mode);
        EXPECT_NEAR(rb->AngularVelocity().y, c.expectedSpin, 1e-5f) << "mode " << int(c.mode);
        GameObject::Destroy(&rb->gameObject());
        SceneManager::FlushDestroyed();
    }
}

TEST_F(RigidbodyTest, SpinCapHoldsAfterEveryStep) {
    Floor();
    Rigidbody* rb = CarBody("Car", {0.0f, 1.0f, 0.0f});
    rb->SetMaxAngularVelocity(5.5f);
    rb->SetAngularVelocity({0.0f, 40.0f, 0.0f});
    EXPECT_NEAR(rb->AngularVelocity().Magnitude(), 5.5f, 1e-5f) << "a write is clamped at once";
    for (int i = 0; i < 240; ++i) {
        // The torque adds about 0.39 rad/s per step, so the cap has to cut the spin again and
        // again.
        rb->AddRelativeTorque({38.0f, 12.0f, -25.0f}, ForceMode::Acceleration);
        // A kick every quarter of a second throws the car up, so that landings, and not torque
        // alone, also try to spin it beyond the cap.
        if (i % 30 == 0) rb->AddForce({2.0f, 6.0f, 0.0f}, ForceMode::VelocityChange);
        Steps(1);
        // The small allowance is for rounding in the scaled vector's length.
        ASSERT_LE(rb->AngularVelocity().Magnitude(), 5.5f + 1e-5f) << "step " << i;
    }
    rb->SetMaxAngularVelocity(2.0f);
    EXPECT_LE(rb->AngularVelocity().Magnitude(), 2.0f + 1e-5f) << "a lower cap applies at once";
}

TEST_F(RigidbodyTest, LocksHoldVelocitiesWrittenByCode) {
    using RC = RigidbodyConstraints;
    struct Case {
        RC locks;
        // The locks work per world axis on these writes: a locked component becomes 0 and the
        // others pass unchanged.
        Vector3 expectVel, expectSpin; // after writing (1, 2, 3) and (1, 2, 3)
    } cases[] = {
        {RC::FreezePositionY, {1, 0, 3}, {1, 2, 3}},
        {RC::FreezePositionX | RC::FreezePositionZ, {0, 2, 0}, {1, 2, 3}},
        {RC::FreezeRotationX | RC::FreezeRotationZ, {1, 2, 3}, {0, 2, 0}},
        {RC::FreezeAll, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Rigidbody* rb = DynamicBox("Box", {0.0f, 10.0f, 0.0f}, {1, 1, 1});
        rb->SetMaxAngularVelocity(100.0f);
        // The locks come before the writes, because this test is about filtering what is written.
        // Zeroing a velocity that is already there is checked with the frozen body below.
        rb->SetConstraints(c.locks);
        rb->SetVelocity({1, 2, 3});
        rb->SetAngularVelocity({1, 2, 3});
        EXPECT_EQ(rb->Velocity(), c.expectVel) << "locks " << uint32_t(c.locks);
        EXPECT_EQ(rb->AngularVelocity(), c.expectSpin) << "locks " << uint32_t(c.locks);
        const Vector3 p0 = rb->Position();
        Steps(30); // gravity pulls along -y
        const Vector3 d = rb->Position() - p0;
        // Exactly 0, not nearly: neither the written velocity nor 30 steps of gravity may leak
        // into a locked axis.
        if ((c.locks & RC::FreezePositionY) != RC::None) {
            EXPECT_EQ(d.y, 0.0f) << "locks " << uint32_t(c.locks);
        }
        if ((c.locks & RC::FreezePositionX) != RC::None) {
            EXPECT_EQ(d.x, 0.0f) << "locks " << uint32_t(c.locks);
        }
        GameObject::Destroy(&rb->gameObject());
        SceneManager::FlushDestroyed();
    }
}

TEST_F(RigidbodyTest, FrozenBodyStaysPutWhenStruck) {
    Rigidbody* frozen = DynamicBox("Frozen", {0.0f, 5.0f, 0.0f}, {1, 1, 1});
    // Gives the lock something to remove, so the zero below is not just the starting value.
    frozen->SetVelocity({0.0f, 0.0f, 3.0f});
    frozen->SetConstraints(RigidbodyConstraints::FreezeAll);
    EXPECT_EQ(frozen->Velocity(), Vector3::Zero()) << "freezing zeroes the velocity";
    Rigidbody* hammer = DynamicBox("Hammer", {-3.0f, 5.0f, 0.0f}, {1, 1, 1});
    // Without gravity the hammer stays at y = 5 and meets the frozen box squarely. The gap of 2 m
    // closes in 0.2 s, well within the 60 steps.
    hammer->SetUseGravity(false);
    hammer->SetVelocity({10.0f, 0.0f, 0.0f});
    const Rigidbody::State before = frozen->Save();
    Steps(60);
    // Exact equality, as a frozen body must not give way even slightly while the contact is
    // resolved.
    EXPECT_EQ(frozen->Position(), before.position);
    EXPECT_EQ(frozen->Rotation(), before.rotation);
    EXPECT_LT(hammer->Velocity().x, 0.0f) << "the hammer bounced off";
}

TEST_F(RigidbodyTest, DampingIsOneMinusDragTimesDtPerStep) {
    Physics::SetGravity(Vector3::Zero());
    Rigidbody* rb = DynamicSphere("Ball", {0, 10, 0}, 1.0f);
    rb->SetDrag(0.03f);
    rb->SetAngularDrag(0.2f);
    rb->SetVelocity({20.0f, 0.0f, 0.0f});
    rb->SetAngularVelocity({0.0f, 3.0f, 0.0f});
    // The expected values go through the same multiplication step by step, so they gather nearly
    // the same rounding as the body. After 120 steps, v is about 19.41 and w about 2.46.
    float v = 20.0f, w = 3.0f;
    for (int i = 0; i < 120; ++i) {
        Steps(1);
        v *= 1.0f - 0.03f * Dt;
        w *= 1.0f - 0.2f * Dt;
    }
    EXPECT_FLOAT_EQ(rb->Velocity().x, v);
    EXPECT_FLOAT_EQ(rb->AngularVelocity().y, w);
    // 500 / 120 is about 4.17, so the plain factor would be -3.17. It has to stop at 0.
    rb->SetDrag(500.0f); // d·dt > 1 stops the body instead of reversing it
    Steps(1);
    EXPECT_EQ(rb->Velocity().x, 0.0f);
}

// With unequal inertias, a free body spinning about a slanted axis would normally change its
// angular velocity over time. This simulation leaves that effect out, so the vector must be the
// same after two seconds.
TEST_F(RigidbodyTest, NoGyroscopicPrecession) {
    Physics::SetGravity(Vector3::Zero());
    Rigidbody* rb = CarBody("Car", {0, 5, 0});
    rb->SetMaxAngularVelocity(50.0f);
    const Vector3 spin{3.0f, 0.4f, 1.0f}; // not about a principal axis
    rb->SetAngularVelocity(spin);
    Steps(240);
    EXPECT_NEAR((rb->AngularVelocity() - spin).Magnitude(), 0.0f, 1e-5f);
}

TEST_F(RigidbodyTest, CentreOfMassApartFromTheOrigin) {
    Physics::SetGravity(Vector3::Zero());
    Rigidbody* rb = CarBody("Car", {2.0f, 5.0f, 0.0f});
    EXPECT_EQ(rb->Position(), (Vector3{2.0f, 5.0f, 0.0f}));
    // The centre of mass is 0.18 m above the body's origin, hence y = 5.18.
    EXPECT_NEAR((rb->WorldCenterOfMass() - Vector3{2.0f, 5.18f, 0.0f}).Magnitude(), 0.0f, 1e-6f);
    // The box about the centre of mass, 0.13 m below the box centre (parallel axes along y).
    const Vector3 s{0.68571424f, 0.30438226f, 1.5678672f};
    // 0.3105 is the height of the box's centre and 0.18 that of the centre of mass, so d is about
    // 0.1305. Its square is added for x and z but not for y, since a shift along y does not change
    // the distance to the y axis. For x that makes 0.2126 + 0.0170 = 0.2296, at mass 1.
    const float d = 0.31053957f - 0.18f;
    const Vector3 expected{(s.y * s.y + s.z * s.z) / 12.0f + d * d, (s.x * s.x + s.z * s.z) / 12.0f,
                           (s.x * s.x + s.y * s.y) / 12.0f + d * d};
    EXPECT_NEAR(rb->InertiaTensor().x, expected.x, 1e-5f);
    EXPECT_NEAR(rb->InertiaTensor().y, expected.y, 1e-5f);
    EXPECT_NEAR(rb->InertiaTensor().z, expected.z, 1e-5f);

    rb->SetAngularVelocity({4.0f, 0.0f, 0.0f});
    const Vector3 com = rb->WorldCenterOfMass();
    const Vector3 originVel = rb->GetPointVelocity(rb->Position());
    // A point moves with spin x lever: (4, 0, 0) x (0, -0.18, 0) is (0, 0, -0.72), so the origin
    // starts off at 0.72 m/s along -z.
    EXPECT_NEAR((originVel - Vector3::Cross({4.0f, 0.0f, 0.0f}, rb->Position() - com)).Magnitude(), 0.0f,
                1e-6f);
    Steps(100);
    EXPECT_NEAR((rb->WorldCenterOfMass() - com).Magnitude(), 0.0f, 1e-4f)
        << "it spins about its centre of mass";
    // 100 steps at 4 rad/s turn the car by about 3.33 rad, which carries the origin about 0.36 m
    // away on its circle of radius 0.18.
    EXPECT_GT((rb->Position() - Vector3{2.0f, 5.0f, 0.0f}).Magnitude(), 0.1f) << "so the origin moves";
}

TEST_F(RigidbodyTest, KinematicBodyIgnoresVelocityAndCarriesOthers) {
    Rigidbody* table = DynamicBox("Table", {0.0f, 2.0f, 0.0f}, {4, 1, 4});
    // Given while the body is still dynamic, so that the switch to kinematic has a velocity to
    // clear.
    table->SetVelocity({0.0f, 0.0f, 1.0f});
    table->SetKinematic(true);
    EXPECT_EQ(table->Velocity(), Vector3::Zero());
    table->SetVelocity({5.0f, 0.0f, 0.0f});
    // Must be dropped rather than kept for later: if it were still waiting when the table turns
    // dynamic, the table would shoot up instead of falling.
    table->AddForce({0.0f, 100.0f, 0.0f}, ForceMode::VelocityChange);
    EXPECT_EQ(table->Save().velocity, Vector3::Zero());
    Rigidbody* cup = DynamicBox("Cup", {0.0f, 3.0f, 0.0f}, {0.5f, 0.5f, 0.5f});
    // The cup drops from 3 until its lower side meets the table's top at 2.5, which puts its
    // centre at 2.75.
    Steps(240);
    EXPECT_EQ(table->Position(), (Vector3{0.0f, 2.0f, 0.0f}));
    EXPECT_NEAR(cup->Position().y, 2.75f, 0.02f) << "resting on the kinematic table";
    table->SetKinematic(false);
    Steps(60);
    // Half a second of free fall is about 1.06 m, which takes the table from 2 to roughly 0.94.
    EXPECT_LT(table->Position().y, 1.0f) << "dynamic again, it falls";
}

TEST_F(RigidbodyTest, SleepHoldsUntilSomethingWakesIt) {
    Rigidbody* rb = DynamicBox("Box", {0.0f, 10.0f, 0.0f}, {1, 1, 1});
    // Sleep has to clear this velocity, and waking later must not bring it back.
    rb->SetVelocity({1, 1, 1});
    rb->Sleep();
    EXPECT_TRUE(rb->IsSleeping());
    EXPECT_EQ(rb->Velocity(), Vector3::Zero());
    // In this second an awake body would fall more than 4 m; the position must not change at all.
    Steps(120);
    EXPECT_EQ(rb->Position(), (Vector3{0.0f, 10.0f, 0.0f}));
    rb->AddForce({0.0f, 1.0f, 0.0f});
    EXPECT_FALSE(rb->IsSleeping()) << "a force wakes it";
    rb->Sleep();
    // Its lower side is 1 m above the sleeper and it already moves at 5 m/s, so it lands within
    // 0.2 s and leaves time for both to move on.
    Rigidbody* falling = DynamicBox("Falling", {0.0f, 12.0f, 0.0f}, {1, 1, 1});
    falling->SetVelocity({0.0f, -5.0f, 0.0f});
    Steps(60);
    EXPECT_FALSE(rb->IsSleeping()) << "a body landing on it wakes it";
    EXPECT_LT(rb->Position().y, 10.0f);
}

TEST_F(RigidbodyTest, SaveLoadRoundTripIsExact) {
    Floor();
    Rigidbody* rb = CarBody("Car", {1.0f, 2.0f, 3.0f});
    rb->SetVelocity({3.0f, 1.0f, -2.0f});
    rb->SetAngularVelocity({0.5f, 1.5f, -0.7f});
    // An odd number of steps of falling and turning fills the state with values that are not
    // round, which makes the bit comparison worthwhile.
    Steps(37);
    rb->SetMaxAngularVelocity(12.0f);
    const Rigidbody::State a = rb->Save();
    rb->AddForce({0.0f, 50.0f, 0.0f}, ForceMode::VelocityChange); // pending: dropped by the load
    rb->Load(a);
    const Rigidbody::State b = rb->Save();
    ExpectBitEqual(a.position, b.position, "position");
    ExpectBitEqual(a.velocity, b.velocity, "velocity");
    ExpectBitEqual(a.angularVelocity, b.angularVelocity, "spin");
    EXPECT_EQ(a.rotation, b.rotation);
    EXPECT_EQ(a.maxAngularVelocity, b.maxAngularVelocity);
    EXPECT_EQ(a.asleep, b.asleep);
    EXPECT_EQ(a.kinematic, b.kinematic);
    EXPECT_EQ(a.constraints, b.constraints);
    Steps(1);
    // If the load had kept the waiting force, the upward speed would be near 50.
    EXPECT_LT(rb->Velocity().y, 5.0f) << "the pending kick was dropped";

    // k still carries the velocity of a, so the load must also apply the rule that a frozen,
    // sleeping, kinematic body has none.
    Rigidbody::State k = a;
    k.kinematic = true;
    k.asleep = true;
    k.constraints = RigidbodyConstraints::FreezeAll;
    rb->Load(k);
    const Rigidbody::State kb = rb->Save();
    EXPECT_TRUE(kb.kinematic);
    EXPECT_TRUE(kb.asleep);
    EXPECT_EQ(kb.constraints, RigidbodyConstraints::FreezeAll);
    EXPECT_EQ(kb.velocity, Vector3::Zero());
}

// A refused call warns once and leaves the old value in place. A quaternion of zeros is refused as
// well, because it has no length to normalise and describes no rotation.
TEST_F(RigidbodyTest, BadInputIsRefusedWithAWarning) {
    Rigidbody* rb = DynamicBox("Box", {0.0f, 10.0f, 0.0f}, {1, 1, 1});
    // Created after the body, so that just the four bad calls are counted.
    LogCapture log;
    const float nan = std::nanf("");
    rb->SetMass(-1.0f);
    rb->SetVelocity({nan, 0.0f, 0.0f});
    rb->AddForce({0.0f, nan, 0.0f});
    rb->SetRotation({0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(log.Count(LogLevel::Warning), 4);
    EXPECT_EQ(rb->Mass(), 1.0f);
    EXPECT_EQ(rb->Rotation(), Quaternion::Identity());
    // Stepping brings out a NaN that got in unnoticed, as it would spread to velocity and
    // position.
    Steps(10);
    EXPECT_TRUE(rb->Position().IsFinite());
    EXPECT_TRUE(rb->Velocity().IsFinite());
}

TEST_F(RigidbodyTest, InterpolatedPoseBlendsStepsAndSnapsOnTeleport) {
    Physics::SetGravity(Vector3::Zero());
    Rigidbody* rb = DynamicBox("Box", {0.0f, 10.0f, 0.0f}, {1, 1, 1});
    rb->SetInterpolation(RigidbodyInterpolation::Interpolate);
    rb->SetVelocity({12.0f, 0.0f, 0.0f});
    Steps(1);
    // The clock is set by hand. The blend is the time since the last fixed step divided by Dt,
    // here 0.5, between x = 0 and x = 0.1.
    Time::fixedTimeAsDouble = 1.0;
    Time::timeAsDouble = 1.0 + Dt * 0.5;
    EXPECT_NEAR(rb->InterpolatedPosition().x, 0.05f, 1e-5f) << "halfway through the 0.1 m step";
    rb->SetPosition({5.0f, 10.0f, 0.0f});
    // The earlier pose has to be replaced too: a blend from 0.1 to 5 would show the box at 2.55,
    // where it never was.
    EXPECT_EQ(rb->InterpolatedPosition(), (Vector3{5.0f, 10.0f, 0.0f})) << "a teleport snaps";
    rb->SetInterpolation(RigidbodyInterpolation::None);
    Steps(1);
    // The clock still stands halfway between steps, but without interpolation the current pose is
    // returned as it is.
    EXPECT_EQ(rb->InterpolatedPosition(), rb->Position());
}

TEST_F(RigidbodyTest, PoseWrittenThroughTheTransformIsPickedUp) {
    Physics::SetGravity(Vector3::Zero());
    Rigidbody* rb = DynamicBox("Box", {0.0f, 10.0f, 0.0f}, {1, 1, 1});
    rb->SetVelocity({1.0f, 0.0f, 0.0f});
    // Written to the Transform, not the body; the sync carries it over to the body and its
    // collider.
    rb->transform().SetPosition({20.0f, 1.0f, 0.0f});
    Physics::SyncTransforms();
    EXPECT_EQ(rb->Position(), (Vector3{20.0f, 1.0f, 0.0f}));
    EXPECT_TRUE(Physics::Raycast({20.0f, 5.0f, 0.0f}, Vector3::Down(), 10.0f)) << "queries see it at once";
    Steps(1);
    // 1 m/s moves it 1/120 m in one step, to about 20.0083.
    EXPECT_NEAR(rb->Position().x, 20.0f + Dt, 1e-5f) << "the velocity was kept";
    EXPECT_EQ(rb->transform().Position(), rb->Position()) << "the step writes the Transform";
}

TEST_F(RigidbodyTest, EngineFixedStepRunsThePhysicsUnlessSwitchedOff) {
    Rigidbody* rb = DynamicBox("Box", {0.0f, 10.0f, 0.0f}, {1, 1, 1});
    // Frames goes through the engine's own loop, which runs the physics under this switch, unlike
    // the direct Steps of the other tests.
    Physics::SetAutoSimulation(true);
    Frames(30); // 60 fixed steps
    const float fallen = 10.0f - rb->Position().y;
    // Half of 8.5 times 0.5 s squared is 1.0625 m. Falling in steps differs from the formula by
    // about 0.02 m, which the tolerance allows.
    EXPECT_NEAR(fallen, 0.5f * 8.5f * 0.25f, 0.05f);
    Physics::SetAutoSimulation(false);
    const Vector3 held = rb->Position();
    Frames(30);
    // Exact equality after 30 further frames shows that no step ran, though the body was in full
    // fall.
    EXPECT_EQ(rb->Position(), held);
}
