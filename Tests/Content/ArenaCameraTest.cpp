/*
 * Loads the arena scene and checks that the chase camera is tied to the player's car and the ball,
 * that the keyboard moves the car with the camera behind it, and that both show in a rendered
 * picture. Each test has a MatchServices in place, which puts static game state back to a fresh
 * start, before LoadArena loads the scene. The driving and picture tests then run frames with W
 * held to get past the countdown.
 */
#include "Content/ArenaCamera.h"
#include "Content/ArenaScene.h"
#include "Content/ContentRegistry.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Physics/Physics.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/SceneRenderer.h"
#include "Runtime/Control/PlayerCarInput.h"
#include "Runtime/Match/BallController.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GameSettings.h"
#include "Runtime/Match/GameTime.h"
#include "Runtime/Match/Sim.h"
#include "Runtime/Presentation/CarCamera.h"
#include "Tests/Engine/Render/ScreenFixture.h"

namespace {
/// The game's services as a fresh start gives them, for one arena match, with a data folder of its own.
class MatchServices {
public:
    // Static state outlives a single test, so leftovers of an earlier match are cleared here as
    // well as in the destructor. GameTime::Apply follows its reset, so that it works from the
    // reset state.
    MatchServices() {
        Log::SetConsole(false);
        Sim::ResetStatics();
        GameTime::ResetStatics();
        GameTime::Apply();
        GameSettings::Unload();
        CarCamera::ResetShake();
        Physics::ResetSettings();
    }
    ~MatchServices() {
        GameFlow::ResetStatics();
        GameSettings::Unload();
        CarCamera::ResetShake();
        Log::SetConsole(true);
    }

private:
    // As a member it is made before the constructor's body and destroyed after the destructor's,
    // so the settings are unloaded while this object still exists.
    TempDataDir data;
};

struct Match {
    CarCamera* chase = nullptr;
    CarController* player = nullptr;
    BallController* ball = nullptr;
};

// A part that the scene lacks comes back as null; nothing fails here.
Match LoadArena() {
    ContentRegistry::Register();
    SceneManager::LoadScene(ArenaScene::Name);
    Match m;
    m.chase = SceneManager::FindObjectOfType<CarCamera>();
    if (GameObject* car = GameObject::Find("Car_Blue")) m.player = car->GetComponent<CarController>();
    m.ball = SceneManager::FindObjectOfType<BallController>();
    return m;
}

/// Holds W (drive) from the start, through the 3 s countdown, for seconds more.
void DriveThroughTheCountdown(float seconds) {
    Input::Devices().keyboard.Set(Key::W, true);
    // For 1.5 s of driving this is (3 + 1.5) * 60 = 270 frames. W is still down when the function
    // returns.
    for (int i = 0; i < static_cast<int>((3.0f + seconds) * 60.0f); ++i)
        FrameLoop::Frame(1.0 / 60.0);
}

class ArenaCameraTest : public EngineTest {
protected:
    MatchServices services;
};
} // namespace

TEST_F(ArenaCameraTest, TheArenaCameraFollowsThePlayersCarAndWatchesTheBall) {
    const Match m = LoadArena();
    ASSERT_NE(m.chase, nullptr);
    ASSERT_NE(m.player, nullptr);
    EXPECT_NE(m.chase->gameObject().GetComponent<Camera>(), nullptr) << "on the camera itself";
    EXPECT_EQ(m.chase->car.Get(), m.player);
    EXPECT_FALSE(m.player->useBot);
    EXPECT_EQ(m.chase->ball.Get(), &m.ball->transform());
    EXPECT_EQ(ArenaCamera::Rig(*SceneManager::ActiveScene()), m.chase) << "rigging twice adds nothing";
    EXPECT_EQ(SceneManager::FindObjectsOfType<CarCamera>().size(), 1u);
}

TEST_F(ArenaCameraTest, TheKeyboardDrivesThePlayersCarWithTheCameraBehindIt) {
    const Match m = LoadArena();
    ASSERT_NE(m.player, nullptr);
    EXPECT_EQ(m.player->Input(), m.player->gameObject().GetComponent<PlayerCarInput>());
    const Vector3 start = m.player->BodyPosition();
    DriveThroughTheCountdown(1.5f);
    const Vector3 now = m.player->BodyPosition();
    // Blue starts in the +z half facing -z.
    EXPECT_LT(now.z, start.z - 5.0f) << "W drove the car forward";
    const Transform& cam = m.chase->transform();
    EXPECT_GT(cam.Position().z, now.z + 1.0f) << "behind the car";
    EXPECT_GT(cam.Position().y, now.y + 0.5f) << "above it";
    EXPECT_LT(Vector3::Distance(cam.Position(), now), 6.0f);
    // For unit vectors 0.5 means an angle of 60 degrees, so the camera may look down at the car
    // but not turn away.
    EXPECT_GT(Vector3::Dot(cam.Forward(), m.player->Forward()), 0.5f) << "looking the way it drives";
}

// The first playable match as a person sees it: the player's car in the lower middle, the ball in view.
TEST_F(Screen, TheMatchIsSeenFromBehindThePlayersCar) {
    MatchServices services;
    const Match m = LoadArena();
    ASSERT_NE(m.player, nullptr);
    ASSERT_NE(m.ball, nullptr);
    DriveThroughTheCountdown(1.5f);
    Camera* cam = Camera::main();
    ASSERT_EQ(cam, m.chase->gameObject().GetComponent<Camera>());

    constexpr int W = 320, H = 180;
    SceneRenderer renderer(window->Device());
    Image with, noCar, noBall;
    ASSERT_TRUE(renderer.RenderToImage(*cam, W, H, with));
    Save(with, "match.png");
    // No frame runs between the three renders, so each later picture differs from the first only
    // by the object switched off. The car has to be back before the ball is hidden, or the second
    // comparison would count both.
    m.player->gameObject().SetActive(false);
    ASSERT_TRUE(renderer.RenderToImage(*cam, W, H, noCar));
    m.player->gameObject().SetActive(true);
    m.ball->gameObject().SetActive(false);
    ASSERT_TRUE(renderer.RenderToImage(*cam, W, H, noBall));

    const Changes car = Compare(with, noCar);
    // 57600 / 500 asks for more than 115 pixels. Their centre must lie within 32 pixels of column
    // 160 and between rows 90 and 162, counted from the top.
    EXPECT_GT(car.count, W * H / 500) << "the car is drawn, not a speck";
    EXPECT_NEAR(car.centreX, W / 2.0, W * 0.1) << "in the middle";
    EXPECT_GT(car.centreY, H * 0.5) << "in the lower part";
    EXPECT_LT(car.centreY, H * 0.9) << "in the lower part, not cut off";
    const Changes ball = Compare(with, noBall);
    EXPECT_GT(ball.count, 0) << "the ball is in view";
    const Vector3 ballOnScreen = cam->WorldToScreenPoint(m.ball->transform().Position());
    EXPECT_NEAR(ball.centreX, ballOnScreen.x, 4.0);
    // Screen points count y up from the bottom while image rows count down from the top, so a
    // point at y 120 belongs to row 180 - 120 = 60.
    EXPECT_NEAR(ball.centreY, H - ballOnScreen.y, 4.0);
}
