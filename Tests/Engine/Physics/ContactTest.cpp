/*
 * Steps small physics scenes and checks which contact reports the objects in them hear, in what
 * order, and where the bodies end up. Recorder components append what they hear to the shared
 * list, stamped with the current step, and the tests filter that list by listener and partner to
 * compare it with an expected sequence. Both globals outlive a single test, so SetUp resets them,
 * and stepping has to go through Run to keep the stamp in line with the simulation. Other
 * components change the scene or throw inside a handler, to pin down how delivery carries on.
 */
#include "Tests/Engine/Physics/PhysicsFixture.h"

#include <stdexcept>

namespace {
struct Report {
    std::string self, other;
    std::string kind; // "enter", "stay", "exit", "trigger enter", ...
    int step;
    // Zero for trigger reports and for a collision without contact points, such as an exit; normal
    // and point then keep their default values.
    int points;
    Vector3 normal; // first point's normal
    Vector3 point;
    Vector3 relativeVelocity;
};
std::vector<Report> reports;
int currentStep = 0;

/// Writes every report it hears into reports.
class Recorder : public Component {
public:
    void OnCollisionEnter(const Collision& c) override { Note("enter", c); }
    void OnCollisionStay(const Collision& c) override { Note("stay", c); }
    void OnCollisionExit(const Collision& c) override { Note("exit", c); }
    void OnTriggerEnter(Collider& o) override { NoteTrigger("trigger enter", o); }
    void OnTriggerStay(Collider& o) override { NoteTrigger("trigger stay", o); }
    void OnTriggerExit(Collider& o) override { NoteTrigger("trigger exit", o); }

private:
    void Note(const char* kind, const Collision& c) {
        Report e{gameObject().Name(), c.gameObject()->Name(), kind, currentStep, c.ContactCount(), {}, {},
                 c.relativeVelocity};
        // An exit arrives without contact points, so the first one may be read only after this
        // check.
        if (c.ContactCount() > 0) {
            e.normal = c.GetContact(0).normal;
            e.point = c.GetContact(0).point;
        }
        reports.push_back(e);
    }
    void NoteTrigger(const char* kind, Collider& o) {
        reports.push_back({gameObject().Name(), o.gameObject().Name(), kind, currentStep, 0, {}, {}, {}});
    }
};

class ContactTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        // The list and the counter are globals: without this, reports of an earlier test would
        // match the same object names here.
        reports.clear();
        currentStep = 0;
    }
    // Raises the counter before simulating, so handlers called during the first step already stamp
    // 1. Calling Steps directly would leave the stamps behind.
    static void Run(int n) {
        for (int i = 0; i < n; ++i) {
            ++currentStep;
            Steps(1);
        }
    }
    // Filters by direction: Between("Box", "Wall") is what the box heard about the wall, not what
    // the wall heard about the box. The order of delivery is kept.
    static std::vector<Report> Between(const std::string& self, const std::string& other) {
        std::vector<Report> out;
        for (const Report& e : reports)
            if (e.self == self && e.other == other) out.push_back(e);
        return out;
    }
    /// "enter" once, then "stay" on consecutive steps, then "exit" once.
    static void ExpectEnterStayExit(const std::vector<Report>& seq, const std::string& prefix) {
        // Three is the shortest full sequence: enter, one stay, exit. A failed ASSERT only leaves
        // this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_GE(seq.size(), 3u);
        EXPECT_EQ(seq.front().kind, prefix + "enter");
        EXPECT_EQ(seq.back().kind, prefix + "exit");
        // Compares each stay with the report before it, so a skipped step and two reports in one
        // step both fail. An enter at step 40 must be followed by stays at 41, 42 and so on. The
        // step of the exit is not compared.
        for (size_t i = 1; i + 1 < seq.size(); ++i) {
            EXPECT_EQ(seq[i].kind, prefix + "stay") << "report " << i;
            EXPECT_EQ(seq[i].step, seq[i - 1].step + 1) << "a stay on every step";
        }
    }
};
} // namespace

TEST_F(ContactTest, BallBouncesLowerEachTimeAndComesToRest) {
    Floor()->gameObject().AddComponent<Recorder>();
    Rigidbody* ball = DynamicSphere("Ball", {0.0f, 10.0f, 0.0f}, 1.0f, 0.16666667f);
    ball->SetDrag(0.03f);
    ball->SetAngularDrag(0.2f);
    PhysicMaterial m;
    m.name = "Ball";
    m.bounciness = 0.55f;
    m.dynamicFriction = m.staticFriction = 0.35f;
    m.bounceCombine = PhysicMaterialCombine::Maximum;
    ball->gameObject().GetComponent<SphereCollider>()->SetMaterial(m);

    std::vector<float> apexes;
    float prev = ball->Position().y;
    bool rising = false;
    // Eight seconds at 120 steps per second. The first fall alone takes about 1.5 s under 8.5 m/s²
    // (the square root of 2 x 9 / 8.5), and the rest leaves time for the bounces to die out.
    for (int i = 0; i < 120 * 8; ++i) {
        Run(1);
        const float y = ball->Position().y;
        if (y > prev) rising = true;
        // The first sample lower than the one before marks the previous height as an apex. The
        // initial fall records none because rising is still false, and a ball at rest adds none
        // because its height no longer drops.
        if (rising && y < prev) {
            apexes.push_back(prev);
            rising = false;
        }
        prev = y;
    }
    // Dropped 9 m onto the floor: the first rebound reaches 1 + 9 x 0.55² m, a little less with drag.
    ASSERT_GE(apexes.size(), 3u);
    EXPECT_NEAR(apexes[0], 1.0f + 9.0f * 0.3025f, 0.15f);
    for (size_t i = 1; i < apexes.size(); ++i) {
        EXPECT_LT(apexes[i], apexes[i - 1]);
        // Heights are sampled once per step and the ratio divides by the previous rebound, so tiny
        // bounces would magnify small errors. Only rebounds from more than 0.2 m above the resting
        // height of 1 m are held to the ratio.
        if (apexes[i - 1] - 1.0f > 0.2f) {
            EXPECT_NEAR((apexes[i] - 1.0f) / (apexes[i - 1] - 1.0f), 0.3025f, 0.03f) << "bounce " << i;
        }
    }
    // Below 2 m/s a landing does not bounce: the ball lies still, and stays.
    EXPECT_NEAR(ball->Position().y, 1.0f, 1e-3f);
    EXPECT_LT(ball->Velocity().Magnitude(), 1e-4f);
    const Vector3 rest = ball->Position();
    Run(120 * 5);
    EXPECT_LT((ball->Position() - rest).Magnitude(), 1e-4f);
    EXPECT_NEAR(ball->Position().x, 0.0f, 1e-5f) << "a straight drop never wanders sideways";
}

TEST_F(ContactTest, BoxRestingOnTheFloorStaysPut) {
    Floor();
    Rigidbody* box = CarBody("Car", {0.0f, 0.0f, 0.0f});
    // The box's underside starts about 0.16 m above the floor (0.3105 - 0.3044 / 2), a fall of
    // roughly 0.2 s. Half a second lets it land before the reference state is saved.
    Run(60); // settle
    const Rigidbody::State start = box->Save();
    Run(1200);
    EXPECT_LT((box->Position() - start.position).Magnitude(), 1e-4f);
    EXPECT_LT(Quaternion::Angle(box->Rotation(), start.rotation), 0.01f);
    EXPECT_LT(box->Velocity().Magnitude(), 1e-3f);
}

TEST_F(ContactTest, BoxSlidingIntoAWallAndAway) {
    Floor();
    // Centre 5.5 and width 1 put the near face at x = 5. The box's leading face starts at 2.5 +
    // 0.5 = 3, so it slides 2 m before they meet.
    StaticBox("Wall", {5.5f, 2.0f, 0.0f}, {1.0f, 4.0f, 10.0f})->gameObject().AddComponent<Recorder>();
    Rigidbody* box = DynamicBox("Box", {2.5f, 0.5f, 0.0f}, {1, 1, 1});
    box->gameObject().AddComponent<Recorder>();
    box->SetVelocity({6.0f, 0.0f, 0.0f});
    Run(90); // reaches the wall face at x = 5 and rests against it while pushed
    for (int i = 0; i < 30; ++i) {
        // The force is applied again before each step to keep the box pressed against the wall,
        // which keeps the run of stays unbroken until the velocity is reversed.
        box->AddForce({20.0f, 0.0f, 0.0f}, ForceMode::Acceleration);
        Run(1);
    }
    box->SetVelocity({-4.0f, 0.0f, 0.0f});
    Run(30);

    const std::vector<Report> boxSide = Between("Box", "Wall");
    const std::vector<Report> wallSide = Between("Wall", "Box");
    ASSERT_NO_FATAL_FAILURE(ExpectEnterStayExit(boxSide, ""));
    ASSERT_NO_FATAL_FAILURE(ExpectEnterStayExit(wallSide, ""));
    ASSERT_EQ(boxSide.size(), wallSide.size()) << "both sides hear every report";
    // Stops before the last report: that is the exit, which has no points and therefore no normal
    // or position to compare.
    for (size_t i = 0; i + 1 < boxSide.size(); ++i) {
        EXPECT_GT(boxSide[i].points, 0);
        EXPECT_EQ(boxSide[i].points, wallSide[i].points);
        EXPECT_NEAR(boxSide[i].normal.x, -1.0f, 1e-3f) << "into the box, away from the wall";
        EXPECT_NEAR(wallSide[i].normal.x, 1.0f, 1e-3f) << "into the wall";
        EXPECT_NEAR(boxSide[i].point.x, 5.0f, 0.02f) << "on the wall face";
    }
    // The velocity is the other object's relative to the listener. The wall stands still and the
    // box moves towards +x, so the box hears a negative x. It set off at 6 m/s, and the lower
    // bound on speed leaves room for what sliding over the floor takes away.
    EXPECT_GT(boxSide.front().relativeVelocity.x, -6.5f);
    EXPECT_LT(boxSide.front().relativeVelocity.x, -3.0f) << "the wall approaches the box at its speed";
    EXPECT_EQ(boxSide.back().points, 0);
    // The floor contact began on the first step and lasted throughout.
    const std::vector<Report> floor = Between("Box", "Floor");
    ASSERT_FALSE(floor.empty());
    EXPECT_EQ(floor.front().kind, "enter");
    EXPECT_EQ(floor.front().step, 1);
    EXPECT_EQ(floor.back().step, currentStep);
    // One report per step: 90 + 30 + 30 = 150, with none missing or doubled while the box hits the
    // wall and leaves it.
    EXPECT_EQ(static_cast<int>(floor.size()), currentStep);
}

TEST_F(ContactTest, DeliverySortedByBodyId) {
    Floor()->gameObject().AddComponent<Recorder>();
    // The names are deliberately not alphabetical: the expected list follows the order of
    // creation, so sorting by name would fail. In each pair the floor, created first, hears first.
    for (const char* name : {"C", "A", "B"}) {
        static float x = -3.0f;
        DynamicBox(name, {x, 0.5f, 0.0f}, {1, 1, 1})->gameObject().AddComponent<Recorder>();
        x += 3.0f;
    }
    Run(3);
    std::vector<std::string> order;
    // Looks at the third step alone, when all three boxes already rest on the floor, so each pair
    // gives one report per side.
    for (const Report& e : reports)
        if (e.step == 3) order.push_back(e.self + ">" + e.other);
    const std::vector<std::string> expected = {"Floor>C", "C>Floor", "Floor>A",
                                               "A>Floor", "Floor>B", "B>Floor"};
    EXPECT_EQ(order, expected);
}

TEST_F(ContactTest, TriggerEnterThenStayEveryStepThenExit) {
    GameObject* pad = GameObject::Create("Pad");
    pad->transform().SetPosition({0.0f, 0.6f, 0.0f});
    auto* sphere = pad->AddComponent<SphereCollider>();
    sphere->SetRadius(1.1f);
    sphere->SetTrigger(true);
    pad->AddComponent<Recorder>();
    Rigidbody* car = DynamicBox("Car", {-4.0f, 0.6f, 0.0f}, {1, 0.3f, 1});
    // Nothing holds the car up in this scene; without gravity it crosses the pad in a straight
    // line at constant height.
    car->SetUseGravity(false);
    car->gameObject().AddComponent<Recorder>();
    car->SetVelocity({4.0f, 0.0f, 0.0f});
    // Two seconds at 4 m/s take the car from x = -4 to x = 4, well past the end of the overlap at
    // x = 1.6, so the exit is heard too.
    Run(240);

    const std::vector<Report> padSide = Between("Pad", "Car");
    ASSERT_NO_FATAL_FAILURE(ExpectEnterStayExit(padSide, "trigger "));
    ASSERT_NO_FATAL_FAILURE(ExpectEnterStayExit(Between("Car", "Pad"), "trigger "));
    // Overlapping while |x| < 1.1 + 0.5: 3.2 m at 4 m/s is 0.8 s, about 96 steps.
    EXPECT_NEAR(static_cast<int>(padSide.size()), 96, 3);
    EXPECT_NEAR(car->Velocity().x, 4.0f, 1e-5f) << "a trigger never pushes";
}

TEST_F(ContactTest, DisabledCollidersAndComponentsHearNothing) {
    GameObject* pad = GameObject::Create("Pad");
    auto* sphere = pad->AddComponent<SphereCollider>();
    sphere->SetRadius(2.0f);
    sphere->SetTrigger(true);
    auto* padRecorder = pad->AddComponent<Recorder>();
    Rigidbody* car = DynamicBox("Car", {0.0f, 0.0f, 0.0f}, {1, 1, 1});
    car->SetUseGravity(false);
    car->gameObject().AddComponent<Recorder>();

    // The objects overlap from the start, so the silence comes from the disabled collider and not
    // from distance.
    sphere->SetEnabled(false);
    Run(5);
    EXPECT_TRUE(reports.empty());
    sphere->SetEnabled(true);
    padRecorder->SetEnabled(false);
    Run(5);
    EXPECT_TRUE(Between("Pad", "Car").empty()) << "no dispatch to a disabled component";
    // The pad's collider still works while its recorder is off, so the car hears one enter and
    // four stays.
    EXPECT_EQ(Between("Car", "Pad").size(), 5u);
    sphere->SetEnabled(false);
    Run(1);
    EXPECT_EQ(Between("Car", "Pad").back().kind, "trigger exit") << "switching it off ends the overlap";
}

namespace {
/// On its first contact: turns its own body kinematic, switches off a collider and destroys an object.
class Saboteur : public Component {
public:
    GameObject* victim = nullptr;
    Collider* toDisable = nullptr;
    int heard = 0;
    void OnCollisionEnter(const Collision&) override {
        ++heard;
        // Later enters are only counted, so the changes below happen once.
        if (heard > 1) return;
        gameObject().GetComponent<Rigidbody>()->SetKinematic(true);
        if (toDisable) toDisable->SetEnabled(false);
        // Unlike toDisable, victim is not checked, so a test has to set it before the first
        // contact.
        GameObject::Destroy(victim);
    }
    void OnCollisionStay(const Collision&) override { ++heard; }
};
class Thrower : public Component {
public:
    void OnCollisionEnter(const Collision&) override { throw std::runtime_error("boom"); }
};
} // namespace

TEST_F(ContactTest, ChangesInsideAHandlerTakeEffectAfterDelivery) {
    Floor()->gameObject().AddComponent<Recorder>();
    Rigidbody* first = DynamicBox("First", {-3.0f, 0.5f, 0.0f}, {1, 1, 1});
    // First is created before the other boxes, so its handler runs while the reports for Victim
    // and Third are still to be delivered. That order is what makes the checks below meaningful.
    auto* saboteur = first->gameObject().AddComponent<Saboteur>();
    Rigidbody* victim = DynamicBox("Victim", {0.0f, 0.5f, 0.0f}, {1, 1, 1});
    victim->gameObject().AddComponent<Recorder>();
    victim->gameObject().AddComponent<Thrower>();
    Rigidbody* third = DynamicBox("Third", {3.0f, 0.5f, 0.0f}, {1, 1, 1});
    third->gameObject().AddComponent<Recorder>();
    // Set before the first step, because the boxes start exactly on the floor and the handler
    // fires in step 1.
    saboteur->victim = &victim->gameObject();
    saboteur->toDisable = third->gameObject().GetComponent<BoxCollider>();

    LogCapture log;
    Run(1);
    EXPECT_EQ(saboteur->heard, 1);
    EXPECT_TRUE(first->IsKinematic());
    // Delivery went on after the handler with the step's reports: the floor heard all three boxes, but
    // the destroyed victim's own components heard nothing.
    int floorHeard = 0;
    for (const Report& e : reports)
        floorHeard += e.self == "Floor";
    EXPECT_EQ(floorHeard, 3);
    EXPECT_TRUE(Between("Victim", "Floor").empty());
    // Third still hears its enter although its collider was switched off earlier in the same
    // delivery: the step's reports were already gathered.
    EXPECT_EQ(Between("Third", "Floor").size(), 1u);
    EXPECT_EQ(log.Count(LogLevel::Exception), 0) << "the destroyed thrower's turn never came";
    SceneManager::FlushDestroyed();
    Run(2);
    EXPECT_EQ(Between("Third", "Floor").back().kind, "exit") << "its collider is off from the next step on";
    const Vector3 firstPos = first->Position();
    Run(10);
    // Exact equality on purpose: a kinematic body that is given no motion must not drift by even a
    // rounding error.
    EXPECT_EQ(first->Position(), firstPos) << "kinematic from then on";
    EXPECT_GE(Between("Floor", "First").size(), 1u);
    EXPECT_EQ(Between("Floor", "First").back().kind, "exit")
        << "a kinematic box and a static floor do not touch";
}

TEST_F(ContactTest, AThrowingHandlerIsLoggedAndTheOthersStillHear) {
    Floor()->gameObject().AddComponent<Recorder>();
    Rigidbody* box = DynamicBox("Box", {0.0f, 0.5f, 0.0f}, {1, 1, 1});
    // Added ahead of the recorder on the same object, so the recorder's single report shows that a
    // throw does not cut off the components after it.
    box->gameObject().AddComponent<Thrower>();
    box->gameObject().AddComponent<Recorder>();
    LogCapture log;
    // Silences the console only for the step that is expected to log; the capture still counts the
    // exception.
    Log::SetConsole(false);
    Run(1);
    Log::SetConsole(true);
    EXPECT_EQ(log.Count(LogLevel::Exception), 1);
    EXPECT_EQ(Between("Box", "Floor").size(), 1u);
    EXPECT_EQ(Between("Floor", "Box").size(), 1u);
}

TEST_F(ContactTest, CollidersOnChildObjectsMoveWithTheirBody) {
    Floor()->gameObject().AddComponent<Recorder>();
    GameObject* go = GameObject::Create("Body");
    go->transform().SetPosition({0.0f, 3.0f, 0.0f});
    auto* rb = go->AddComponent<Rigidbody>();
    go->AddComponent<Recorder>();
    GameObject* foot = GameObject::Create("Foot");
    foot->transform().SetParent(&go->transform(), false);
    foot->transform().SetLocalPosition({0.0f, -1.0f, 0.0f});
    foot->AddComponent<BoxCollider>()->SetSize({1.0f, 0.5f, 1.0f});
    foot->AddComponent<Recorder>();
    // A trigger riding on the body hears the static floor too.
    GameObject* sensor = GameObject::Create("Sensor");
    sensor->transform().SetParent(&go->transform(), false);
    sensor->transform().SetLocalPosition({0.0f, -1.5f, 0.0f});
    auto* s = sensor->AddComponent<SphereCollider>();
    s->SetRadius(0.3f);
    // As a solid sphere it would reach 1.8 m below the body and hold it at that height. As a
    // trigger it sinks into the floor, and the box, reaching 1 + 0.25 m down, sets the resting
    // height of 1.25.
    s->SetTrigger(true);
    sensor->AddComponent<Recorder>();
    EXPECT_EQ(foot->GetComponent<BoxCollider>()->attachedRigidbody(), rb);
    Run(240);
    EXPECT_NEAR(rb->Position().y, 1.25f, 0.01f) << "resting on the child box, 1 m below the body";
    EXPECT_FALSE(Between("Foot", "Floor").empty());
    // The body's own object has no collider, so these reports can only come from its children.
    EXPECT_FALSE(Between("Body", "Floor").empty()) << "the body's object hears its colliders' contacts";
    EXPECT_FALSE(Between("Sensor", "Floor").empty());
    EXPECT_EQ(Between("Sensor", "Floor").back().kind, "trigger stay");
}
