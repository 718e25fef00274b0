#include "Engine/Physics/Collision.h"
#include "Tests/Engine/Physics/PhysicsFixture.h"

#include <bit>
#include <cmath>
#include <set>

namespace {
/// The ball's own kick when a car touches it: depends only on the two bodies, like the game's hit rule.
class Kicker : public Component {
public:
    std::set<std::string>* touched = nullptr;
    void OnCollisionEnter(const Collision& c) override { Kick(c); }
    void OnCollisionStay(const Collision& c) override { Kick(c); }

private:
    void Kick(const Collision& c) {
        if (touched) touched->insert(c.gameObject()->Name());
        if (!c.rigidbody) return;
        Rigidbody* self = gameObject().GetComponent<Rigidbody>();
        const Vector3 away = (self->Position() - c.rigidbody->Position()).Normalized();
        self->AddForce(away * 2.0f, ForceMode::VelocityChange);
    }
};

struct Touch {
    std::string self, other;
    int step;
};
int currentStep = 0;

/// Notes who touched whom and when, to be sure the run is rich in contacts.
class Toucher : public Component {
public:
    std::vector<Touch>* touches = nullptr;
    void OnCollisionEnter(const Collision& c) override { Note(c); }
    void OnCollisionStay(const Collision& c) override { Note(c); }

private:
    void Note(const Collision& c) {
        touches->push_back({gameObject().Name(), c.gameObject()->Name(), currentStep});
    }
};

/// Lifts what stays over it, every step, like a pad that acts while a car is inside.
class Lifter : public Component {
public:
    void OnTriggerStay(Collider& other) override {
        if (Rigidbody* rb = other.attachedRigidbody())
            rb->AddForce({0.0f, 9.0f, 0.0f}, ForceMode::Acceleration);
    }
};

bool BitEqual(Vector3 a, Vector3 b) {
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
           std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}
bool BitEqual(Quaternion a, Quaternion b) {
    return BitEqual(Vector3{a.x, a.y, a.z}, Vector3{b.x, b.y, b.z}) &&
           std::bit_cast<uint32_t>(a.w) == std::bit_cast<uint32_t>(b.w);
}

class DeterminismTest : public PhysicsTest {
protected:
    std::vector<Rigidbody*> bodies;
    std::set<std::string> touched;
    std::vector<Touch> touches;

    /// Whether a car touched something whose name starts with other, within the steps [from, to].
    bool CarTouched(const std::string& other, int from, int to) const {
        for (const Touch& t : touches)
            if (t.self.rfind("Car", 0) == 0 && t.other.rfind(other, 0) == 0 && t.step >= from && t.step <= to)
                return true;
        return false;
    }

    void Build() {
        Floor(30.0f);
        StaticBox("WallE", {16.0f, 20.0f, 0.0f}, {2.0f, 40.0f, 34.0f});
        StaticBox("WallW", {-16.0f, 20.0f, 0.0f}, {2.0f, 40.0f, 34.0f});
        StaticBox("WallN", {0.0f, 20.0f, 16.0f}, {34.0f, 40.0f, 2.0f});
        StaticBox("WallS", {0.0f, 20.0f, -16.0f}, {34.0f, 40.0f, 2.0f});
        // A curved ramp against the north wall, as a triangle mesh.
        std::vector<Vector3> v;
        std::vector<uint32_t> idx;
        const int n = 8;
        for (int i = 0; i <= n; ++i) {
            const float a = 1.5707963f * static_cast<float>(i) / n;
            const float z = 15.0f - 3.0f + 3.0f * std::sin(a), y = 3.0f - 3.0f * std::cos(a);
            v.push_back({-15.0f, y, z});
            v.push_back({15.0f, y, z});
        }
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
            idx.insert(idx.end(), {a, c, d, a, d, b});
        }
        GameObject* ramp = GameObject::Create("Ramp");
        ramp->AddComponent<MeshCollider>()->SetMesh(v, idx);
        GameObject* pad = GameObject::Create("Pad");
        pad->transform().SetPosition({-6.0f, 0.6f, -6.0f});
        auto* trigger = pad->AddComponent<SphereCollider>();
        trigger->SetRadius(2.0f);
        trigger->SetTrigger(true);
        pad->AddComponent<Lifter>();

        const Vector3 starts[] = {{-8, 0.2f, -8}, {8, 0.2f, -8}, {-5, 0.2f, 9}, {5, 0.2f, 9}};
        for (int i = 0; i < 4; ++i) {
            Rigidbody* car = CarBody("Car" + std::to_string(i), starts[i]);
            car->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
            car->SetMaxAngularVelocity(5.5f);
            car->gameObject().AddComponent<Toucher>()->touches = &touches;
            bodies.push_back(car);
        }
        Rigidbody* ball = DynamicSphere("Ball", {0.0f, 4.0f, 0.0f}, 1.0f, 0.16666667f);
        ball->SetDrag(0.03f);
        ball->SetAngularDrag(0.2f);
        ball->SetMaxAngularVelocity(12.0f);
        ball->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
        PhysicMaterial m;
        m.bounciness = 0.55f;
        m.dynamicFriction = 0.35f;
        m.bounceCombine = PhysicMaterialCombine::Maximum;
        ball->gameObject().GetComponent<SphereCollider>()->SetMaterial(m);
        ball->gameObject().AddComponent<Kicker>()->touched = &touched;
        bodies.push_back(ball);
    }

    /// Scripted driving: each car chases the ball, hops now and then and rolls in the air. Depends only on
    /// the step number and the bodies' states.
    void Drive(int step) {
        const Vector3 ball = bodies[4]->Position();
        for (int i = 0; i < 4; ++i) {
            Rigidbody* car = bodies[i];
            // The two northern cars drive up the ramp across the replayed step, else everyone chases the
            // ball.
            const bool ramp = i >= 2 && step < 320;
            const Vector3 target = ramp ? car->Position() + Vector3{0.0f, 0.0f, 10.0f} : ball;
            const Vector3 to = (target - car->Position()).Flat().Normalized();
            const Vector3 wheel = car->Position() + car->Rotation() * Vector3{0.18f, 0.18f, 0.35f};
            car->AddForce(to * (ramp ? 9.0f : 14.0f + 3.0f * i), ForceMode::Acceleration);
            car->AddForceAtPosition(car->Rotation() * Vector3{0.0f, 2.0f, 0.0f}, wheel,
                                    ForceMode::Acceleration);
            if ((step + 37 * i) % 150 == 0) car->AddForce({0.0f, 5.0f, 0.0f}, ForceMode::VelocityChange);
            if (car->Position().y > 1.5f) car->AddRelativeTorque({1.0f, 0.0f, 3.0f}, ForceMode::Acceleration);
            const Vector3 v = car->Velocity();
            if (v.Magnitude() > 25.0f) car->SetVelocity(v.Normalized() * 25.0f);
        }
    }

    std::vector<Rigidbody::State> SaveAll() const {
        std::vector<Rigidbody::State> out;
        for (const Rigidbody* rb : bodies)
            out.push_back(rb->Save());
        return out;
    }
};
} // namespace

TEST_F(DeterminismTest, ReplayFromASavedStepIsBitExact) {
    Build();
    std::vector<std::vector<Rigidbody::State>> run;
    run.push_back(SaveAll());
    for (currentStep = 1; currentStep <= 600; ++currentStep) {
        Drive(currentStep);
        Physics::Simulate(Dt);
        run.push_back(SaveAll());
    }
    // The run was rich in contacts, also across the step the replay starts from (meshes are where a
    // step would most easily remember the one before).
    EXPECT_TRUE(CarTouched("Car", 1, 600)) << "cars struck each other";
    EXPECT_TRUE(CarTouched("Wall", 1, 600)) << "cars struck a wall";
    EXPECT_TRUE(CarTouched("Ramp", 195, 205)) << "cars drove on the mesh";
    EXPECT_TRUE(CarTouched("Floor", 195, 205));
    EXPECT_FALSE(touched.empty()) << "the ball was hit";

    for (size_t i = 0; i < bodies.size(); ++i)
        bodies[i]->Load(run[200][i]);
    for (int step = 201; step <= 600; ++step) {
        Drive(step);
        Physics::Simulate(Dt);
        for (size_t i = 0; i < bodies.size(); ++i) {
            const Rigidbody::State s = bodies[i]->Save();
            const Rigidbody::State& r = run[step][i];
            ASSERT_TRUE(BitEqual(s.position, r.position) && BitEqual(s.rotation, r.rotation) &&
                        BitEqual(s.velocity, r.velocity) && BitEqual(s.angularVelocity, r.angularVelocity) &&
                        s.asleep == r.asleep)
                << "body " << i << " differs at step " << step << ": off by "
                << (s.position - r.position).Magnitude() << " m";
        }
    }
}
