#include "Runtime/Presentation/CarCamera.h"
#include "Content/GameStartup.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/QualitySettings.h"
#include "Engine/Render/RenderSettings.h"
#include "Runtime/Control/PlayerCarInput.h"
#include "Runtime/Match/GameEvents.h"
#include "Runtime/Match/GameSettings.h"
#include "Runtime/Match/PerfMode.h"
#include "Tests/Runtime/Match/CarWorld.h"

#include <cmath>

namespace {
/// A car standing still (nothing steps the world), the chase camera on its own object, no ball
/// unless a test adds one. Frames run on the test clock, so the camera sees real frame times.
class CarCameraTest : public CarWorld {
protected:
    void SetUp() override {
        CarWorld::SetUp();
        GameSettings::Unload();
        CarCamera::ResetShake();
        S().ballCamDefault = false;
    }
    void TearDown() override {
        CarCamera::ResetShake();
        GameSettings::Unload();
        // A settings save applies itself to the engine.
        Application::Reset();
        QualitySettings::Reset();
        RenderSettings::Reset();
        PerfMode::Reset();
        CarWorld::TearDown();
    }
    GameSettings::Data& S() { return GameSettings::D(); }

    /// The car at pos facing yaw, standing on flat ground, and a camera starting at start.
    void Build(Vector3 pos = {0, 0.05f, 0}, float yawDeg = 0, Vector3 start = {0, 5, -10}) {
        car = Car(pos, yawDeg);
        car->onSurface = true;
        GameObject* go = GameObject::Create("Main Camera", *scene);
        go->transform().SetPositionAndRotation(start, Quaternion::Identity());
        camera = go->AddComponent<Camera>();
        camera->aspect = 16.0f / 9.0f;
        chase = go->AddComponent<CarCamera>();
        chase->car = car;
    }
    Transform* AddBall(Vector3 at) {
        ball = Ball(at);
        chase->ball = &ball->transform();
        return chase->ball.Get();
    }
    Vector3 CamPos() const { return chase->transform().Position(); }
    Quaternion CamRot() const { return chase->transform().Rotation(); }
    /// Where the camera settles behind a car on the ground facing +z with a heading h.
    Vector3 Wanted(Vector3 h) const {
        return car->transform().Position() - h * CarCamera::Distance() + Vector3::Up() * CarCamera::Height();
    }
    /// Long enough at the slowest follow rate for the pose to settle.
    void Settle() { Frames(600); }

    CarController* car = nullptr;
    Camera* camera = nullptr;
    CarCamera* chase = nullptr;
    BallController* ball = nullptr;
    TempDataDir data;
};
} // namespace

TEST_F(CarCameraTest, VerticalFovFromTheHorizontalSetting) {
    struct Row {
        float horizontal, aspect, want;
    };
    const float floorAspect = 2.0f * std::atan(std::tan(55.0f * Mathf::Deg2Rad) / 0.1f) * Mathf::Rad2Deg;
    const Row rows[] = {
        {110, 1.6f, 83.5f},       {110, 16.0f / 9.0f, 77.6f}, {90, 1.0f, 90.0f},
        {110, 0.0f, floorAspect}, {110, -3, floorAspect},     {110, 0.05f, floorAspect},
        {400, 1.0f, 179.0f},      {-5, 1.0f, 1.0f},           {NAN, 1.0f, 179.0f},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(CarCamera::VerticalFov(r.horizontal, r.aspect), r.want, 0.1f)
            << r.horizontal << " at " << r.aspect;
    EXPECT_NEAR(floorAspect, 172.0f, 0.1f);

    // The late frame writes it into the camera, from the camera's own aspect.
    Build();
    camera->aspect = 1.6f;
    Frames(1);
    EXPECT_NEAR(camera->fieldOfView, 83.5f, 0.1f);
    S().fov = 90;
    camera->aspect = 1;
    Frames(1);
    EXPECT_NEAR(camera->fieldOfView, 90.0f, 1e-3f);
}

TEST_F(CarCameraTest, DistanceAndHeightWithTheCloseView) {
    struct Row {
        float distance, height;
        bool close;
        float wantDistance, wantHeight;
    };
    const Row rows[] = {
        {3.9f, 1.45f, false, 3.9f, 1.45f},
        {3.9f, 1.45f, true, 3.9f * 0.72f, 1.45f * 0.8f},
        {-2, -1, false, 0, 0}, // an impossible stored value never flips the camera in front
    };
    for (const Row& r : rows) {
        S().camDistance = r.distance;
        S().camHeight = r.height;
        S().closeCam = r.close;
        EXPECT_FLOAT_EQ(CarCamera::Distance(), r.wantDistance);
        EXPECT_FLOAT_EQ(CarCamera::Height(), r.wantHeight);
    }

    // The close view as the camera takes it: 0.72 of the distance behind, 0.8 of the height above.
    S() = GameSettings::Data{};
    S().ballCamDefault = false;
    S().closeCam = true;
    Build();
    Settle();
    EXPECT_LT(
        Vector3::Distance(CamPos(), car->transform().Position() + Vector3{0, 1.45f * 0.8f, -3.9f * 0.72f}),
        1e-3f);
}

TEST_F(CarCameraTest, ToggleViewFlipsStoresAndLogs) {
    LogCapture log;
    CarCamera::ToggleView();
    EXPECT_TRUE(S().closeCam);
    EXPECT_TRUE(GameSettings::Load().closeCam) << "stored";
    CarCamera::ToggleView();
    EXPECT_FALSE(GameSettings::Load().closeCam);
    std::vector<std::string> said;
    for (const LogCapture::Line& l : log.lines)
        if (l.text.rfind("CAMERA", 0) == 0) said.push_back(l.text);
    EXPECT_EQ(said, (std::vector<std::string>{"CAMERA view CLOSE", "CAMERA view NORMAL"}));
}

// Per frame the position closes 1 - exp(-F dt) of the gap and the rotation 1 - exp(-1.5 F dt),
// where F = 4 + 16 clamp01(stiffness).
TEST_F(CarCameraTest, FollowRatesFromTheStiffness) {
    struct Row {
        float stiffness, rate;
    };
    const Row rows[] = {{-1, 4}, {0, 4}, {0.375f, 10}, {1, 20}, {3, 20}, {NAN, 20}};
    const float dt = 1.0f / 30.0f;
    for (const Row& r : rows) {
        SceneManager::Shutdown();
        scene = &SceneManager::CreateScene("Test");
        S().camStiffness = r.stiffness;
        const Vector3 start{6, 5, -12};
        Build({0, 0.05f, 0}, 0, start);
        Frames(1, dt);
        const Vector3 want = Wanted(Vector3::Forward());
        const Vector3 expected = start + (want - start) * (1.0f - std::exp(-r.rate * dt));
        EXPECT_LT(Vector3::Distance(CamPos(), expected), 1e-4f) << r.stiffness;

        const Vector3 target = car->transform().Position() + Vector3{0, 0.6f, 4};
        const Quaternion aim = Quaternion::LookRotation(target - CamPos());
        const float share = 1.0f - std::exp(-1.5f * r.rate * dt);
        EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), CamRot()),
                    share * Quaternion::Angle(Quaternion::Identity(), aim), 0.05f)
            << r.stiffness;
    }
}

TEST_F(CarCameraTest, SettlesBehindAndAboveLookingAhead) {
    Build({3, 0.05f, -2}, 90); // facing +x
    Settle();
    EXPECT_LT(Vector3::Distance(CamPos(), Wanted(Vector3::Right())), 1e-3f);
    const Vector3 target = car->transform().Position() + Vector3{4, 0.6f, 0};
    EXPECT_GT(Vector3::Dot(CamRot() * Vector3::Forward(), (target - CamPos()).Normalized()), 0.9999f);
    EXPECT_GT((CamRot() * Vector3::Up()).y, 0.9f) << "upright";
    EXPECT_EQ(CarCamera::ShakeNow(), 0.0f);

    // In the air the heading follows the flat velocity, not the nose.
    car->onSurface = false;
    car->Body()->SetVelocity({0, 5, -8});
    Settle();
    EXPECT_LT(Vector3::Distance(CamPos(), Wanted(Vector3::Back())), 1e-3f);
}

TEST_F(CarCameraTest, BallCamSettingAndToggleCombineByXor) {
    struct Row {
        bool ballCam, toggled, haveBall;
        bool looksAtBall;
    };
    const Row rows[] = {
        {false, false, true, false}, {true, false, true, true},   {false, true, true, true},
        {true, true, true, false},   {true, false, false, false}, {true, true, false, false},
    };
    for (const Row& r : rows) {
        SceneManager::Shutdown();
        scene = &SceneManager::CreateScene("Test");
        S().ballCamDefault = r.ballCam;
        Build();
        auto* input = car->gameObject().AddComponent<PlayerCarInput>();
        if (r.haveBall) AddBall({10, 1, 0}); // to the car's right
        if (r.toggled) {
            Input::Devices().keyboard.Set(Key::C, true);
            Input::Update();
            Input::Devices().keyboard.Clear();
            Input::Update();
        }
        ASSERT_EQ(input->BallCamToggled(), r.toggled);
        Settle();
        EXPECT_EQ(chase->ballCam, r.ballCam) << "the toggle never changes the wish";
        const Vector3 want = Wanted(r.looksAtBall ? Vector3::Right() : Vector3::Forward());
        EXPECT_LT(Vector3::Distance(CamPos(), want), 1e-3f)
            << r.ballCam << r.toggled << r.haveBall << " at " << CamPos().x << " " << CamPos().z;
        if (r.looksAtBall) {
            const Vector3 lifted = car->transform().Position() + Vector3{0, 0.6f, 0};
            const Vector3 target = lifted + (ball->transform().Position() - lifted) * 0.35f;
            EXPECT_GT(Vector3::Dot(CamRot() * Vector3::Forward(), (target - CamPos()).Normalized()), 0.9999f);
        }
    }
}

TEST_F(CarCameraTest, KeepInsideStopsAtStaticGeometryOnly) {
    Build();
    // A wall whose near face is at z = -2; the wanted point lies 5 m back, through it.
    Wall({0, 2, -3}, {20, 4, 2});
    Physics::SyncTransforms();
    const Vector3 pivot{0, 1, 0};
    EXPECT_EQ(chase->KeepInside(pivot, {0, 1, -5}), (Vector3{0, 1, -5})) << "nothing draws: no sweep";
    Application::graphicsDeviceName = "test device";
    EXPECT_NEAR(chase->KeepInside(pivot, {0, 1, -5}).z, -1.6f, 0.01f);
    EXPECT_EQ(chase->KeepInside(pivot, {0, 1, -1}), (Vector3{0, 1, -1})) << "short of the wall";
    EXPECT_EQ(chase->KeepInside(pivot, {0, 1, 0.005f}), (Vector3{0, 1, 0.005f})) << "too short to cast";

    // A body (a car, the ball) or a trigger in the way never shortens it.
    GameObject* crate = GameObject::Create("Crate", *scene);
    crate->transform().SetPosition({0, 1, 3});
    crate->AddComponent<Rigidbody>()->SetKinematic(true);
    crate->AddComponent<BoxCollider>()->SetSize({2, 2, 1});
    GameObject* zone = Wall({0, 1, 6}, {4, 4, 1});
    zone->GetComponent<BoxCollider>()->SetTrigger(true);
    Physics::SyncTransforms();
    EXPECT_EQ(chase->KeepInside(pivot, {0, 1, 9}), (Vector3{0, 1, 9}));
}

// With a wall right behind the car the camera stays in front of it, shake included.
TEST_F(CarCameraTest, NeverBehindAWallBehindTheCar) {
    Application::graphicsDeviceName = "test device"; // the camera is seen
    Build({0, 0.05f, 0}, 0, {0, 2, 1});
    Wall({0, 5, -3}, {20, 10, 2}); // near face 2 m behind the car
    Physics::SyncTransforms();
    CarCamera::Shake(3, 4.5f);
    for (int i = 0; i < 240; ++i) {
        Frames(1);
        ASSERT_GT(CamPos().z, -2.0f + CarCamera::CamRadius - 0.02f) << "frame " << i;
    }
    EXPECT_GT(CarCamera::ShakeNow(), 0.0f);
    EXPECT_NEAR(CamPos().z, -1.6f, 0.05f) << "it does go back as far as it can";
}

// The shake on an injected clock: weaker ignored, equal restarts, strength f² amp, exactly 0 after.
TEST_F(CarCameraTest, ShakeStrengthAndWhichShakeWins) {
    Build();
    auto at = [&](float now) {
        Time::unscaledTime = now;
        Time::unscaledDeltaTime = 1.0f / 60.0f;
        chase->LateUpdate();
        return CarCamera::ShakeNow();
    };
    EXPECT_EQ(at(10.0f), 0.0f);
    Time::unscaledTime = 10.0f;
    CarCamera::Shake(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(at(10.0f), 1.0f) << "full strength only at the first instant";
    EXPECT_NEAR(at(10.25f), 0.5625f, 1e-5f);
    EXPECT_NEAR(at(10.5f), 0.25f, 1e-5f);

    CarCamera::Shake(0.49f, 3.0f); // remaining 0.5: weaker, ignored
    EXPECT_NEAR(at(10.5f), 0.25f, 1e-5f);
    CarCamera::Shake(0.5f, 2.0f); // equal: restarts
    EXPECT_NEAR(at(10.5f), 0.5f, 1e-5f);
    EXPECT_NEAR(at(11.5f), 0.125f, 1e-5f);
    EXPECT_EQ(at(12.5f), 0.0f) << "ended";
    EXPECT_EQ(at(12.6f), 0.0f);

    CarCamera::Shake(0.1f, 1.0f); // after the end any shake starts
    EXPECT_NEAR(at(12.6f), 0.1f, 1e-6f);
    CarCamera::SetShakeNow(0.7f);
    EXPECT_EQ(CarCamera::ShakeNow(), 0.7f);
    CarCamera::ResetShake();
    EXPECT_EQ(CarCamera::ShakeNow(), 0.0f);
    EXPECT_EQ(at(12.7f), 0.0f);
}

TEST_F(CarCameraTest, ShakeNeverAccumulatesIntoTheFollow) {
    Build();
    Settle();
    const Vector3 rest = CamPos();
    const Quaternion restRot = CamRot();
    CarCamera::Shake(1.0f, 0.1f);
    float moved = 0.0f;
    for (int i = 0; i < 6; ++i) {
        Frames(1);
        moved = std::max(moved, Vector3::Distance(CamPos(), rest));
    }
    EXPECT_GT(moved, 0.01f) << "the shake shows";
    EXPECT_EQ(CarCamera::ShakeNow(), 0.0f);
    EXPECT_LT(Vector3::Distance(CamPos(), rest), 1e-5f);
    EXPECT_LT(Quaternion::Angle(CamRot(), restRot), 0.01f);
}

// Degenerate headings: the nose straight up in the air at rest, the ball right above the car.
TEST_F(CarCameraTest, NoNanForACarPointingStraightUpOrABallOverhead) {
    Build({0, 20, 0}, 0, {0, 22, -4});
    car->onSurface = false;
    car->Body()->SetRotation(Quaternion::Euler(-90, 0, 0));
    ASSERT_GT(car->Forward().y, 0.999f);
    Settle();
    ASSERT_TRUE(CamPos().IsFinite());
    ASSERT_TRUE(CamRot().IsFinite());
    // On the vertical through the car, Height - Distance above it, looking up along the up hint.
    EXPECT_LT(Vector3::Distance(CamPos(), car->transform().Position() +
                                              Vector3::Up() * (CarCamera::Height() - CarCamera::Distance())),
              1e-3f);
    EXPECT_GT((CamRot() * Vector3::Forward()).y, 0.999f);

    // Ball straight above: no flat direction to it exists, so the camera uses the car's heading.
    SceneManager::Shutdown();
    scene = &SceneManager::CreateScene("Test");
    S().ballCamDefault = true;
    Build();
    AddBall(car->transform().Position() + Vector3{0.05f, 6, 0.05f});
    Settle();
    ASSERT_TRUE(CamPos().IsFinite());
    EXPECT_LT(Vector3::Distance(CamPos(), Wanted(Vector3::Forward())), 1e-3f);
}

TEST_F(CarCameraTest, WithoutACarNothingMovesAndRecenterRestartsTheFollow) {
    Build();
    chase->car.Reset();
    Frames(10);
    EXPECT_EQ(CamPos(), (Vector3{0, 5, -10}));
    EXPECT_EQ(CamRot(), Quaternion::Identity());

    chase->car = car;
    Settle();
    // Someone else moves the camera (the room screen); Recenter makes the follow start from there.
    const Vector3 moved{8, 9, 8};
    chase->transform().SetPosition(moved);
    chase->Recenter();
    const float dt = 1.0f / 60.0f;
    Frames(1, dt);
    const Vector3 want = Wanted(Vector3::Forward());
    EXPECT_LT(Vector3::Distance(CamPos(), moved + (want - moved) * (1.0f - std::exp(-10.0f * dt))), 1e-4f);
}

// A goal shakes the camera: full strength within 10 m, falling to a quarter at the wave's reach.
TEST_F(CarCameraTest, GoalShakesByCameraDistance) {
    struct Row {
        float distance, strength;
    };
    const Row rows[] = {{5, 1}, {10, 1}, {20, 0.625f}, {30, 0.25f}, {80, 0.25f}};
    GameStartup::Register(); // the game's wiring of the goal to the camera
    GoalBlast* blast = GameObject::Create("MATCH", *scene)->AddComponent<GoalBlast>();
    Build();
    Log::SetConsole(false);
    for (const Row& r : rows) {
        CarCamera::ResetShake();
        const Vector3 goal = CamPos() + Vector3{0, 0, r.distance};
        GameEvents::RaiseGoal("Blue", goal);
        // The late frame that reads it, before the camera has moved.
        Time::unscaledDeltaTime = 0.0f;
        chase->LateUpdate();
        EXPECT_NEAR(CarCamera::ShakeNow(), r.strength * blast->shakeNear, 1e-4f) << r.distance;
    }
    Log::SetConsole(true);
    GameEvents::Goal.Clear();
}
