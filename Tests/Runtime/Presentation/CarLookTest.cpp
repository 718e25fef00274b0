/*
 * Puts small car models, built in code, on a car and checks what ends up there: which model shows,
 * which wheels the car drives, and what comes back when a model is refused. Model builds each
 * template with a displaced root, a raised chassis and stray colliders, and TestCatalogue files
 * them under the ids handed to CarLook::Apply. Tests that compare with the built-in body record it
 * before the first Apply, because Apply swaps the car's wheels and switches body parts off.
 * Destroyed objects are flushed before children are counted. The second fixture loads the game's
 * own arena instead and checks the cars and ball the match has dressed.
 */
#include "Runtime/Presentation/CarLook.h"

#include "Content/ArenaScene.h"
#include "Content/ContentRegistry.h"
#include "Content/GameStartup.h"
#include "Engine/Core/StartupHooks.h"
#include "Engine/Render/Renderer.h"
#include "Runtime/Match/Cosmetics.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GameSettings.h"
#include "Runtime/Presentation/BallLook.h"
#include "Tests/Runtime/Presentation/ArenaStart.h"
#include "Tests/Runtime/Presentation/LookWorld.h"

#include <optional>
#include <string_view>

namespace {
using GP = GamePhysics;

// Name and place are kept apart so that a template can put a wheel at a corner its name does not
// say. The anchor is an index into GP::WheelAnchors, in the same corner order as
// CarLook::WheelKeys.
struct WheelSpec {
    const char* name;
    /// the anchor the wheel sits at
    int anchor;
};
// Names and places agree here, so pairing by place gives the same result as pairing by name and
// nothing should be logged.
constexpr std::array<WheelSpec, 4> NamedRight = {
    {{"Wheel_FL", 0}, {"Wheel_FR", 1}, {"Wheel_BL", 2}, {"Wheel_BR", 3}}};
/// In the corner order of a car that calls +x its right side: "Wheel_FL" on the front -x place.
constexpr std::array<WheelSpec, 4> FrontSwapped = {
    {{"Wheel_FL", 1}, {"Wheel_FR", 0}, {"Wheel_BL", 2}, {"Wheel_BR", 3}}};
// Only the back pair is crossed. Corner 0 still gets the wheel named for it, which is why this
// model is expected to pair without a log line although corners 2 and 3 change hands.
constexpr std::array<WheelSpec, 4> RearSwapped = {
    {{"Wheel_FL", 0}, {"Wheel_FR", 1}, {"Wheel_BL", 3}, {"Wheel_BR", 2}}};

/// Where a stray collider of a template would stand in front of the car, car space (m).
constexpr Vector3 BumperAt{0.0f, 0.5f, 2.5f};
/// The template's chassis is raised; its wheels sit lower inside it, so that they land on the anchors
/// only if moving them under the car keeps their world pose.
constexpr Vector3 ChassisAt{0.0f, 0.1f, 0.0f};

using WatchedBox = Watched<BoxCollider>;

// Creates the part in its parent's scene. Passing false to SetParent keeps the local pose instead
// of the world pose, so the part takes on the parent's rotation and scale and local is read in the
// parent's space.
GameObject* Part(const std::string& name, Transform& parent, Vector3 local) {
    GameObject* go = GameObject::Create(name, parent.gameObject().GetScene());
    go->transform().SetParent(&parent, false);
    go->transform().SetLocalPosition(local);
    return go;
}

/// A car model: a body that draws (with a collider in front of it, and another on a switched-off
/// part), wheels under a raised chassis, and a boost anchor. The root's own pose and scale are what
/// a careless artist leaves behind.
std::shared_ptr<const Prefab> Model(const std::string& prefix, const std::array<WheelSpec, 4>& wheels,
                                    int wheelCount = 4) {
    // The builder captures its arguments by value, so it does not depend on the caller's strings
    // and arrays still being alive when the prefab runs it.
    return Prefab::Make(prefix, [prefix, wheels, wheelCount](Scene& scene) {
        GameObject* root = GameObject::Create(prefix, scene);
        // Apply has to reset this whole pose. If the scale of 2 stayed, a wheel would land twice
        // as far from the car's origin as its anchor, and the checks against GP::WheelAnchors
        // would fail.
        root->transform().SetLocalPosition({1, 2, 3});
        root->transform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
        root->transform().SetLocalScale({2, 2, 2});
        Transform& t = root->transform();
        GameObject* body = Part(prefix + "_Body", t, {});
        body->AddComponent<MeshRenderer>();
        GameObject* bumper = Part("Bumper", t, BumperAt);
        bumper->AddComponent<WatchedBox>()->SetSize({1, 1, 1});
        GameObject* hidden = Part("Hidden", t, {});
        hidden->AddComponent<WatchedBox>();
        // The part is off but still carries a collider. A search that includes inactive objects
        // finds it, so stripping only the active parts would not be enough to pass the collider
        // tests.
        hidden->SetActive(false);
        GameObject* chassis = Part("Chassis", t, ChassisAt);
        // A count below four takes the list from the front: with 2 the model gets Wheel_FL and
        // Wheel_FR only, so Wheel_BL is the first one missing.
        for (int i = 0; i < wheelCount; ++i) {
            const WheelSpec& w = wheels[static_cast<size_t>(i)];
            // Subtracting the chassis offset makes the two cancel out in the root's space. The
            // chassis adds 0.1 in y and the wheel's local y is 0.1 below the anchor's, so the sum
            // is the anchor itself. Moving the wheel to the car with its local position kept would
            // leave it 0.1 too low.
            GameObject* wheel = Part(prefix + "_" + w.name, chassis->transform(),
                                     GP::WheelAnchors[static_cast<size_t>(w.anchor)] - ChassisAt);
            wheel->transform().SetLocalRotation(Quaternion::Euler(0, 0, 90));
            wheel->AddComponent<MeshRenderer>();
            wheel->AddComponent<WatchedBox>();
        }
        Part("Boost_Anchor_Rear", t, {0, 0.3f, -0.85f});
        return root;
    });
}

// Counts the lines that contain part. A line adds one at most, however often the text occurs in
// it.
int Lines(const LogCapture& log, std::string_view part) {
    int n = 0;
    for (const auto& l : log.lines)
        n += l.text.find(part) != std::string::npos;
    return n;
}

// The first template is for Blue and the second for Orange. "good" uses a different prefix for
// each, so the name of the body part shows which one a car wears, while "blueonly" has a null
// second template and cannot be worn by Orange.
std::shared_ptr<Cosmetics> TestCatalogue() {
    auto c = std::make_shared<Cosmetics>();
    c->cars.push_back({"good", Model("good", NamedRight), Model("good_orange", NamedRight), "", ""});
    c->cars.push_back({"swapped", Model("swapped", FrontSwapped), Model("swapped", FrontSwapped), "", ""});
    c->cars.push_back({"rear", Model("rear", RearSwapped), Model("rear", RearSwapped), "", ""});
    c->cars.push_back({"blueonly", Model("blueonly", NamedRight), nullptr, "", ""});
    c->cars.push_back({"nobacks", Model("nobacks", NamedRight, 2), Model("nobacks", NamedRight, 2), "", ""});
    return c;
}

class CarLookTest : public LookWorld {
protected:
    void SetUp() override {
        LookWorld::SetUp();
        UseCatalogue(TestCatalogue);
    }

    /// The car's built-in state as it was built: the objects of its body and its wheels' local poses.
    struct BuiltIn {
        std::vector<GameObject*> body;
        std::array<Transform*, 4> wheels{};
        std::array<Vector3, 4> pos{};
        std::array<Quaternion, 4> rot{};
    };
    // Call this while the built-in body is showing, or it would record a model's wheels as the
    // car's own. The pointers are raw: a recorded part must not be touched after it has been
    // destroyed.
    static BuiltIn Record(CarController& car) {
        BuiltIn b;
        b.body = CarLook::ChildObjects(car.transform());
        for (size_t i = 0; i < 4; ++i) {
            b.wheels[i] = car.wheels[i].Get();
            b.pos[i] = b.wheels[i]->LocalPosition();
            b.rot[i] = b.wheels[i]->LocalRotation();
        }
        return b;
    }
    // Poses are compared exactly, without a tolerance, because the restored values should be the
    // captured ones and not the result of a calculation. Flush destroyed objects first, so that a
    // model waiting to be destroyed is not counted as a child.
    static void ExpectBuiltIn(CarController& car, const CarLook& look, const BuiltIn& b) {
        EXPECT_EQ(look.current, "");
        EXPECT_FALSE(look.look);
        EXPECT_TRUE(look.lookWheels.empty());
        EXPECT_FALSE(car.BoostAnchor);
        for (GameObject* part : b.body)
            EXPECT_TRUE(part->ActiveSelf()) << part->Name();
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(car.wheels[i].Get(), b.wheels[i]) << i;
            EXPECT_EQ(b.wheels[i]->LocalPosition(), b.pos[i]) << i;
            EXPECT_EQ(b.wheels[i]->LocalRotation(), b.rot[i]) << i;
        }
        EXPECT_EQ(Children(car, "LOOK_"), 0);
    }
    /// Direct children of the car whose name starts with prefix.
    static int Children(CarController& car, std::string_view prefix) {
        int n = 0;
        for (GameObject* g : CarLook::ChildObjects(car.transform()))
            n += g->Name().starts_with(prefix);
        return n;
    }
};
} // namespace

TEST_F(CarLookTest, AGoodModelAppliedTwiceShowsOnceWithItsWheelsAndBoostAnchor) {
    CarController* car = Car();
    const BuiltIn builtIn = Record(*car);
    CarLook* look = CarLook::On(*car);
    EXPECT_EQ(CarLook::On(*car), look) << "one look per car";
    LogCapture log;
    EXPECT_TRUE(look->Apply("good"));
    EXPECT_TRUE(look->Apply("good"));
    // The second Apply replaces the first model, and what it destroyed must be gone before the
    // counts below, which expect one LOOK_ child and four wheels rather than two sets.
    SceneManager::FlushDestroyed();

    EXPECT_EQ(look->current, "good");
    EXPECT_EQ(Children(*car, "LOOK_"), 1);
    ASSERT_TRUE(look->look);
    EXPECT_EQ(look->look->Name(), "LOOK_good");
    const Transform& model = look->look->transform();
    EXPECT_EQ(model.Parent(), &car->transform());
    EXPECT_EQ(model.LocalPosition(), Vector3::Zero());
    EXPECT_EQ(model.LocalRotation(), Quaternion::Identity());
    EXPECT_EQ(model.LocalScale(), Vector3::One());
    EXPECT_NE(model.Find("good_Body"), nullptr) << "a Blue car wears the blue template";

    ASSERT_EQ(look->lookWheels.size(), 4u);
    // Children looks at direct children only, so this also proves that the wheels have left the
    // chassis and hang on the car itself.
    EXPECT_EQ(Children(*car, "good_Wheel_"), 4) << "exactly the four wheels of the last model";
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Transform* w = look->lookWheels[i].Get();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Parent(), &car->transform());
        EXPECT_TRUE(w->gameObject().Name().ends_with(CarLook::WheelKeys[i]));
        EXPECT_LT((w->LocalPosition() - GP::WheelAnchors[i]).Magnitude(), 1e-5f) << "world pose kept";
        EXPECT_EQ(car->wheels[i].Get(), w) << "the car drives the model's wheels";
    }
    for (GameObject* part : builtIn.body)
        EXPECT_FALSE(part->ActiveSelf()) << part->Name();
    ASSERT_TRUE(car->BoostAnchor);
    EXPECT_EQ(car->BoostAnchor->gameObject().Name(), "Boost_Anchor_Rear");
    EXPECT_TRUE(car->BoostAnchor->IsChildOf(&model));

    // Two lines for two calls: applying the id that already shows is logged like any other change.
    EXPECT_EQ(Lines(log, "CARLOOK Blue -> good"), 2);
    EXPECT_EQ(Lines(log, "paired by place"), 0) << "names that match their places pair quietly";
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(CarLookTest, EachTeamWearsItsOwnTemplate) {
    CarController* blue = Car({3, 0.05f, 0}, 0, "Blue");
    CarController* orange = Car({-3, 0.05f, 0}, 0, "Orange");
    ASSERT_TRUE(CarLook::On(*blue)->Apply("good"));
    ASSERT_TRUE(CarLook::On(*orange)->Apply("good"));
    EXPECT_NE(CarLook::On(*blue)->look->transform().Find("good_Body"), nullptr);
    EXPECT_NE(CarLook::On(*orange)->look->transform().Find("good_orange_Body"), nullptr);

    // A model without an orange colouring shows on the Blue car only.
    EXPECT_TRUE(CarLook::On(*blue)->Apply("blueonly"));
    EXPECT_FALSE(CarLook::On(*orange)->Apply("blueonly"));
}

TEST_F(CarLookTest, EveryFailureRestoresTheBuiltInBody) {
    struct Row {
        const char* id;
        const char* team;
        /// the one error line expected, or none
        const char* error;
    };
    // The first four rows are refused without a word, and "Good" is among them because ids are
    // case-sensitive. Only the model that exists but lacks a wheel is reported, under the name of
    // the first missing corner.
    const Row rows[] = {
        {"", "Blue", nullptr},
        {"unknown", "Blue", nullptr},
        {"Good", "Blue", nullptr},
        {"blueonly", "Orange", nullptr},
        {"nobacks", "Blue", "CARLOOK nobacks: the model has no Wheel_BL, keeping C-01"},
    };
    for (const Row& r : rows)
        for (bool fromModel : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "'" << r.id << "' " << r.team << (fromModel ? " after a model" : ""));
            CarController* car = Car({0, 0.05f, 0}, 0, r.team);
            const BuiltIn builtIn = Record(*car);
            CarLook* look = CarLook::On(*car);
            if (fromModel) {
                ASSERT_TRUE(look->Apply("good"));
                // While the model shows, a built-in wheel is knocked out of place.
                builtIn.wheels[0]->SetLocalPosition({5, 5, 5});
                builtIn.wheels[0]->SetLocalRotation(Quaternion::Euler(30, 0, 0));
            }
            // Capture starts after the setup call, whose own "CARLOOK Blue -> good" line would
            // otherwise break the exact line counts below.
            LogCapture log;
            EXPECT_FALSE(look->Apply(r.id));
            SceneManager::FlushDestroyed();
            ExpectBuiltIn(*car, *look, builtIn);
            EXPECT_EQ(Children(*car, "good_Wheel_"), 0);
            EXPECT_EQ(Children(*car, "nobacks_Wheel_"), 0) << "the failed model's wheels are gone too";
            if (r.error) {
                ASSERT_EQ(log.lines.size(), 1u);
                EXPECT_EQ(log.lines[0].level, LogLevel::Error);
                EXPECT_EQ(log.lines[0].text, r.error);
            } else {
                // The streamed message is evaluated only when the check fails, which means there
                // is a line at index 0 to print.
                EXPECT_TRUE(log.lines.empty()) << log.lines[0].text;
            }
            GameObject::Destroy(&car->gameObject());
            SceneManager::FlushDestroyed();
        }
}

TEST_F(CarLookTest, AWheelDestroyedSinceTheCaptureIsSkipped) {
    CarController* car = Car();
    const BuiltIn builtIn = Record(*car);
    CarLook* look = CarLook::On(*car);
    ASSERT_TRUE(look->Apply("good"));
    // Corner 2 loses its built-in wheel while the model hides it. Going back must leave that
    // corner null and still restore the others, which the displaced wheel 0 shows.
    GameObject::Destroy(&builtIn.wheels[2]->gameObject());
    SceneManager::FlushDestroyed();
    builtIn.wheels[0]->SetLocalPosition({5, 5, 5});
    EXPECT_FALSE(look->Apply(""));
    EXPECT_EQ(car->wheels[2].Get(), nullptr);
    EXPECT_EQ(car->wheels[0].Get(), builtIn.wheels[0]);
    EXPECT_EQ(builtIn.wheels[0]->LocalPosition(), builtIn.pos[0]);
    EXPECT_TRUE(look->Apply("good")) << "and the models still go on";
}

TEST_F(CarLookTest, WheelsArePairedByPlaceWithOneLineForTheFirstCorner) {
    struct Row {
        const char* id;
        /// name endings of the wheels at corners 0..3 after pairing
        std::array<const char*, 4> atCorner;
        // A line is due only when corner 0 gets a wheel other than the one named for it. In
        // "swapped", Wheel_FR stands at anchor 0, so it is logged against corner Wheel_FL; in
        // "rear", corner 0 keeps Wheel_FL and the count is 0.
        int pairingLines;
    };
    const Row rows[] = {
        {"swapped", {"Wheel_FR", "Wheel_FL", "Wheel_BL", "Wheel_BR"}, 1},
        {"rear", {"Wheel_FL", "Wheel_FR", "Wheel_BR", "Wheel_BL"}, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        CarController* car = Car();
        LogCapture log;
        ASSERT_TRUE(CarLook::On(*car)->Apply(r.id));
        const CarLook& look = *CarLook::On(*car);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_TRUE(look.lookWheels[i]->gameObject().Name().ends_with(r.atCorner[i])) << i;
            EXPECT_LT((look.lookWheels[i]->LocalPosition() - GP::WheelAnchors[i]).Magnitude(), 1e-5f) << i;
            EXPECT_EQ(car->wheels[i].Get(), look.lookWheels[i].Get()) << i;
        }
        EXPECT_EQ(Lines(log, "paired by place"), r.pairingLines);
        if (r.pairingLines == 1) {
            EXPECT_EQ(
                Lines(log, "CARLOOK swapped: wheels paired by place (swapped_Wheel_FR -> corner Wheel_FL)"),
                1);
        }
        GameObject::Destroy(&car->gameObject());
        SceneManager::FlushDestroyed();
    }
}

TEST_F(CarLookTest, ATieGoesToTheWheelListedFirst) {
    GameObject* car = GameObject::Create("car", *scene);
    // Two wheels on the centre line at the front are as near to the front +x anchor as each other.
    const Vector3 frontMiddle{0.0f, GP::WheelAnchors[0].y, GP::WheelAnchors[0].z};
    auto wheel = [&](const char* name, Vector3 at) { return &Part(name, car->transform(), at)->transform(); };
    Transform* a = wheel("a", GP::WheelAnchors[3]);
    Transform* b = wheel("b", frontMiddle);
    Transform* c = wheel("c", frontMiddle);
    Transform* d = wheel("d", GP::WheelAnchors[2]);
    {
        LogCapture log;
        // Corner 0 finds b and c equally near and takes b, the earlier one. Corner 1 then gets c,
        // since b is used up, and d and a stand exactly on anchors 2 and 3. The line appears
        // because a was listed first but b took the first corner.
        EXPECT_EQ(CarLook::ByPlace({a, b, c, d}, "tie"), (std::array<Transform*, 4>{b, c, d, a}));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].text, "CARLOOK tie: wheels paired by place (b -> corner Wheel_FL)");
    }
    // The wheels stand where they did and only b and c trade places in the list, which is enough
    // to swap the two front corners.
    EXPECT_EQ(CarLook::ByPlace({a, c, b, d}, "tie"), (std::array<Transform*, 4>{c, b, d, a}));
    LogCapture log;
    // The list is already in corner order, so nothing is logged even though these names do not end
    // in any wheel key.
    EXPECT_EQ(CarLook::ByPlace({b, c, d, a}, "tie"), (std::array<Transform*, 4>{b, c, d, a}));
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(CarLookTest, TemplateCollidersNeverReachThePhysicsWorld) {
    Floor();
    CarController* car = Car();
    // The counter is static and shared by every WatchedBox, so wakes from earlier tests have to be
    // cleared before this Apply is measured.
    WatchedBox::wakes = 0;
    ASSERT_TRUE(CarLook::On(*car)->Apply("good"));
    EXPECT_EQ(WatchedBox::wakes, 0) << "a collider joins the world when it wakes: none of the model's did";
    Tick();
    SceneManager::FlushDestroyed();
    std::vector<Collider*> colliders;
    // Passing true includes inactive objects, so the collider on the switched-off Hidden part
    // would be counted as well if it had been left on the model.
    car->gameObject().GetComponentsInChildren(colliders, true);
    ASSERT_EQ(colliders.size(), 1u);
    EXPECT_EQ(colliders[0]->gameObject().Name(), car->gameObject().Name()) << "only the car's own box";

    // A ray down through where the template's bumper would stand meets the floor, not the bumper.
    const Vector3 above = car->transform().TransformPoint(BumperAt) + Vector3{0, 3, 0};
    RaycastHit hit;
    // The bumper box is 1 m high and centred 0.5 m above the car's origin, so a leftover one would
    // stop the ray about 1 m above the floor instead of letting it through to y = 0.
    ASSERT_TRUE(Physics::Raycast(above, Vector3::Down(), hit, 10.0f));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
    // The car rests on its own box as before.
    Ticks(60);
    EXPECT_NEAR(car->BodyPosition().x, 0.0f, 1e-3f);
    EXPECT_LT(car->BodyPosition().y, 0.2f);
}

TEST_F(CarLookTest, WithoutACarThereIsNothingToDress) {
    GameObject* thing = GameObject::Create("thing", *scene);
    // The component is added directly to an object that has no CarController. Unlike an unknown
    // id, which is refused silently, this case logs an error.
    CarLook* look = thing->AddComponent<CarLook>();
    LogCapture log;
    EXPECT_FALSE(look->Apply("good"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_FALSE(look->look);
}

namespace {
/// The arena as the game starts it: the content registered, the match rules wired to the looks.
class ArenaLooksTest : public EngineTest {
protected:
    // ArenaStart is held in an optional so that it is built after the engine's own set-up and
    // destroyed before the engine's tear-down, instead of living as long as the fixture object.
    void SetUp() override {
        EngineTest::SetUp();
        start.emplace();
    }
    void TearDown() override {
        start.reset();
        GameFlow::ResetStatics();
        GameSettings::Unload();
        EngineTest::TearDown();
    }
    std::optional<ArenaStart> start;
    TempDataDir data;
};
} // namespace

TEST_F(ArenaLooksTest, TheMatchDressesTheCarsAndTheBallAtArenaCreation) {
    // The choice has to be stored before the scene loads, because the cars are dressed while the
    // arena is created. It applies to the Blue car only: Orange is still expected to wear
    // "brisko".
    GameSettings::D().carId = "nasl";
    LogCapture log;
    SceneManager::LoadScene(ArenaScene::Name);
    Frames(1);
    const MatchManager* match = SceneManager::FindObjectOfType<MatchManager>();
    ASSERT_NE(match, nullptr);
    const auto cars = match->Cars();
    ASSERT_EQ(cars.size(), 2u);
    const std::array<const char*, 2> ids = {"nasl", "brisko"};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(cars[i]->team);
        const CarLook* look = cars[i]->gameObject().GetComponent<CarLook>();
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->current, ids[i]);
        // The car must drive the model's wheels and not the built-in ones, which the model has
        // replaced.
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(cars[i]->wheels[k].Get(), look->lookWheels[k].Get());
        EXPECT_TRUE(cars[i]->BoostAnchor);
        std::vector<Collider*> colliders;
        cars[i]->gameObject().GetComponentsInChildren(colliders, true);
        EXPECT_EQ(colliders.size(), 1u);
    }
    const BallLook* ball = SceneManager::FindObjectOfType<BallLook>();
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->current, "ball01");
    EXPECT_EQ(Lines(log, "CARLOOK Blue -> nasl"), 1);
    EXPECT_EQ(Lines(log, "CARLOOK Orange -> brisko"), 1);
    EXPECT_EQ(Lines(log, "BALLLOOK -> ball01"), 1);
    EXPECT_EQ(Lines(log, "paired by place"), 0) << "the game's own models name their wheels by place";
}
